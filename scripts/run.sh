#!/usr/bin/env bash
# Builds the page and the program, starts the stand-in service on 127.0.0.1
# and starts the program against it (DESKTOP_BF_BASE_URL). The service stops
# when the program does. Extra arguments go to the program, e.g.
#   scripts/run.sh --vaultry-upload ~/notes.txt
# BUILD_DIR picks the build folder (default build-run).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD_DIR:-build-run}"
jobs="${JOBS:-4}"

if [ -f ui/package.json ]; then
  (cd ui && npm run --silent build)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_APP=ON >/dev/null
ninja -C "$build" -j "$jobs" corvane-desktop corvane-fake-service

log="$(mktemp -t corvane-fake-service.XXXXXX)"
"$build/corvane-fake-service" >"$log" 2>&1 &
service=$!
trap 'kill "$service" 2>/dev/null || true; rm -f "$log"' EXIT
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
DESKTOP_BF_BASE_URL="$url" "$build/corvane-desktop" "$@"
