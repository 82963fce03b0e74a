"""A small window that drags the files named on its command line (as a
text/uri-list) wherever the pointer drops them. For the file-drop test.

    drag_source.py <x> <y> <path>...
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

x, y, paths = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
uris = [GLib.filename_to_uri(p, None) for p in paths]

win = Gtk.Window(title="e2e-drag-source")
win.set_decorated(False)
win.move(x, y)
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag me"))
box.set_size_request(120, 80)
win.add(box)
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
box.drag_source_add_uri_targets()


def on_get(widget, context, data, info, time):
    data.set_uris(uris)


box.connect("drag-data-get", on_get)
win.connect("destroy", Gtk.main_quit)
win.show_all()
print("ready", flush=True)
Gtk.main()
