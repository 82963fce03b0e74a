"""A stand-in desktop portal offering org.freedesktop.portal.GlobalShortcuts
on the session bus. It answers CreateSession and BindShortcuts through
Request objects, as the real portal does, and prints what it was asked:
"session <handle>", "bind <id> <preferred trigger>". A line "activate" or
"deactivate" on its standard input emits Activated / Deactivated for the
bound shortcut. With "--refuse" it answers BindShortcuts with response 1
(the user declined).

    shortcuts_portal.py [--refuse]
"""
import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

XML = """<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="ListShortcuts"><arg type="o" direction="in"/><arg type="a{sv}" direction="in"/>
    <arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
  <signal name="Activated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
  <signal name="Deactivated"><arg type="o"/><arg type="s"/><arg type="t"/><arg type="a{sv}"/></signal>
</interface></node>"""

PATH = "/org/freedesktop/portal/desktop"
refuse = "--refuse" in sys.argv
state = {"conn": None, "session": None, "shortcut": None}


def request_path(sender, token):
    return "%s/request/%s/%s" % (PATH, sender.lstrip(":").replace(".", "_"), token)


def respond(conn, path, code, results):
    # The answer comes a moment after the call returns, as with the real portal.
    def send():
        conn.emit_signal(None, path, "org.freedesktop.portal.Request", "Response",
                         GLib.Variant("(ua{sv})", (code, results)))
        return False
    GLib.timeout_add(50, send)


def on_call(conn, sender, path, iface, method, params, invocation):
    if method == "CreateSession":
        options = params.unpack()[0]
        req = request_path(sender, options.get("handle_token", "t"))
        session = "%s/session/%s/%s" % (PATH, sender.lstrip(":").replace(".", "_"),
                                        options.get("session_handle_token", "s"))
        state["session"] = session
        print("session %s" % session, flush=True)
        invocation.return_value(GLib.Variant("(o)", (req,)))
        respond(conn, req, 0, {"session_handle": GLib.Variant("s", session)})
    elif method == "BindShortcuts":
        session, shortcuts, _parent, options = params.unpack()
        req = request_path(sender, options.get("handle_token", "t"))
        for sid, props in shortcuts:
            state["shortcut"] = sid
            print("bind %s %s" % (sid, props.get("preferred_trigger", "")), flush=True)
        invocation.return_value(GLib.Variant("(o)", (req,)))
        respond(conn, req, 1 if refuse else 0, {})
    else:
        invocation.return_error_literal(Gio.dbus_error_quark(), Gio.DBusError.NOT_SUPPORTED, "not here")


def on_get(conn, sender, path, iface, prop):
    return GLib.Variant("u", 1)


def on_bus(conn, name):
    state["conn"] = conn
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    conn.register_object(PATH, info.interfaces[0], on_call, on_get, None)


def on_name(conn, name):
    print("ready", flush=True)


def emit(signal):
    conn = state["conn"]
    if conn and state["session"] and state["shortcut"]:
        conn.emit_signal(None, PATH, "org.freedesktop.portal.GlobalShortcuts", signal,
                         GLib.Variant("(osta{sv})", (state["session"], state["shortcut"], 0, {})))
    return False


def read_commands():
    for line in sys.stdin:
        word = line.strip()
        if word in ("activate", "deactivate"):
            GLib.idle_add(emit, "Activated" if word == "activate" else "Deactivated")


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.portal.Desktop", Gio.BusNameOwnerFlags.NONE, on_bus,
                 on_name, None)
threading.Thread(target=read_commands, daemon=True).start()
GLib.MainLoop().run()
