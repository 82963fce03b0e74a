#!/usr/bin/env bash
# Quits the program of a scripts/run.sh session from any terminal, as "Quit"
# in its tray menu does (the page's last local-storage changes reach the
# disk first). The run writes where its session bus is into its desktop
# folder (RUN_DESKTOP, default BUILD_DIR/run-desktop, BUILD_DIR default
# build-run), so this works under dbus-run-session too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-run}"
desk="${RUN_DESKTOP:-$build/run-desktop}"
app_id=com.corvane.desktop

if [ -s "$desk/session-bus" ]; then
  DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$desk/session-bus")"
  export DBUS_SESSION_BUS_ADDRESS
elif [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  echo "no run of scripts/run.sh found (nothing in $desk/session-bus)" >&2
  exit 1
fi

# The menu's items with their ids, e.g. (2, {'label': <'Quit'>, ...}, ...).
layout="$(gdbus call --session --dest "$app_id" --object-path /MenuBar \
  --method com.canonical.dbusmenu.GetLayout -- 0 -1 '@as []' 2>/dev/null)" || {
  echo "the program is not running on this session bus" >&2
  exit 1
}
item="$(printf '%s' "$layout" | grep -o "([0-9]*, {[^}]*'label': <'_*Quit'>" | grep -o '^([0-9]*' | tr -d '(' | head -n1)"
[ -n "$item" ] || { echo "the program's menu has no Quit item" >&2; exit 1; }
gdbus call --session --dest "$app_id" --object-path /MenuBar \
  --method com.canonical.dbusmenu.Event -- "$item" clicked '<"">' 0 >/dev/null
