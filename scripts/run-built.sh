#!/usr/bin/env bash
# Runs a built program (BUILD_DIR, default build-run) against the stand-in
# service, which it starts on 127.0.0.1 and stops when the program ends.
# scripts/run.sh builds first and then comes here. Extra arguments go to the
# program.
#
# The run has a desktop folder of its own, RUN_DESKTOP (default
# BUILD_DIR/run-desktop; its XDG_DATA_HOME and XDG_CONFIG_HOME: the program's
# data, and the desktop's choice of programs for links). There the program is the handler of its
# corvane:// and brindlefox:// links, and the web browser is
# scripts/stand-in-browser.sh, which approves the stand-in's sign-in the way
# a user does in a real browser. So "Continue In Browser" signs in with no
# browser installed and as any user, the way it does after an install: the
# browser is sent to the callback link, the desktop opens that link with the
# program, and the running program takes it over from that second launch.
# It approves a connection of a connected app the same way.
#
# When the session bus has no Secret Service running, the run starts a
# keyring of its own (gnome-keyring, unlocked with a password of the run's
# own, kept in the desktop folder), so the sign-in outlives the run and no
# keyring prompt appears. scripts/quit.sh quits the program from any
# terminal: the run writes where its session bus is.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${BUILD_DIR:-$root/build-run}" && pwd)"
program="$build/corvane-desktop"
for tool in "$program" "$build/corvane-fake-service"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (scripts/run.sh does)" >&2; exit 1; }
done

# The desktop folder of the run. Links other than the stand-in's go to the
# browser of the desktop this script was started from.
desk="${RUN_DESKTOP:-$build/run-desktop}"
mkdir -p "$desk/data/applications" "$desk/config"
export CORVANE_RUN_OUTER_XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export CORVANE_RUN_OUTER_XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}"
sed -e "s|@CORVANE_EXEC@|$program|" -e "s|@CORVANE_APP_ID@|com.corvane.desktop|" \
  "$root/cmake/corvane-desktop.desktop.in" >"$desk/data/applications/com.corvane.desktop.desktop"
cat >"$desk/data/applications/corvane-run-browser.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Stand-in browser of scripts/run.sh
Exec=$root/scripts/stand-in-browser.sh %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;
ENTRY
cat >"$desk/config/mimeapps.list" <<LIST
[Default Applications]
x-scheme-handler/http=corvane-run-browser.desktop
x-scheme-handler/https=corvane-run-browser.desktop
x-scheme-handler/corvane=com.corvane.desktop.desktop
x-scheme-handler/brindlefox=com.corvane.desktop.desktop
LIST
export XDG_DATA_HOME="$desk/data" XDG_CONFIG_HOME="$desk/config"

# What the run started, ended with it.
service=""
keyring=""
keyring_runtime=""
cleanup() {
  [ -z "$service" ] || kill "$service" 2>/dev/null || true
  [ -z "$keyring" ] || kill "$keyring" 2>/dev/null || true
  [ -z "$keyring_runtime" ] || rm -rf "$keyring_runtime"
  rm -f "${log:-}" "$desk/session-bus"
}
trap cleanup EXIT

on_bus() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}

# The run's keyring, unless a Secret Service is already running (the
# user's own keyring on a desktop session). A bus that only could start one
# (as under dbus-run-session) would start gnome-keyring without a login
# keyring, and it asks for a password at the first sign-in.
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && ! on_bus org.freedesktop.secrets && command -v gnome-keyring-daemon >/dev/null; then
  password="$desk/keyring-password"
  if [ ! -s "$password" ]; then
    # A keyring left without its password could only be opened by a prompt;
    # it holds nothing but the stand-in's sign-in.
    rm -rf "$desk/data/keyrings"
    (umask 077; head -c 24 /dev/urandom | base64 >"$password")
  fi
  keyring_runtime="$(mktemp -d -t corvane-run-keyring.XXXXXX)"
  XDG_DATA_HOME="$desk/data" XDG_RUNTIME_DIR="$keyring_runtime" \
    gnome-keyring-daemon --foreground --unlock --components=secrets <"$password" >/dev/null 2>&1 &
  keyring=$!
  for _ in $(seq 100); do
    on_bus org.freedesktop.secrets && break
    sleep 0.05
  done
  on_bus org.freedesktop.secrets || echo "the run's keyring did not start; the sign-in lasts for this run only" >&2
fi

log="$(mktemp -t corvane-fake-service.XXXXXX)"
"$build/corvane-fake-service" >"$log" 2>&1 &
service=$!
for _ in $(seq 100); do
  url="$(sed -n 's/^listening //p' "$log" | head -n1)"
  [ -n "$url" ] && break
  sleep 0.05
done
if [ -z "${url:-}" ]; then
  echo "the stand-in service did not start:" >&2
  cat "$log" >&2
  exit 1
fi
echo "stand-in service at $url"

# Where scripts/quit.sh finds the program's menu: the run's session bus
# (under dbus-run-session no other terminal knows it).
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  printf '%s\n' "$DBUS_SESSION_BUS_ADDRESS" >"$desk/session-bus"
  echo "to quit: Quit in the tray menu, or scripts/quit.sh from any terminal"
else
  echo "to quit: Quit in the tray menu"
fi
status=0
DESKTOP_BF_BASE_URL="$url" "$program" "$@" || status=$?
exit "$status"
