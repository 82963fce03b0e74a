#!/usr/bin/env bash
# Builds the page (when its sources changed) and the program, then runs it against the stand-in service
# (scripts/run-built.sh: the service on 127.0.0.1, a desktop folder of the
# run's own whose web browser completes the stand-in's sign-in). Extra
# arguments go to the program, e.g.
#   scripts/run.sh --vaultry-upload ~/notes.txt
# BUILD_DIR picks the build folder (default build-run), JOBS the build jobs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BUILD_DIR:-build-run}"
jobs="${JOBS:-4}"

# The page is built again only when a file it is built from (or an npm
# install) is newer than the last build's index.html; otherwise the program
# would be relinked with the same page on every run.
page_is_current() {
  local built=ui/dist/index.html
  [ -f "$built" ] || return 1
  [ ! ui/node_modules/.package-lock.json -nt "$built" ] || return 1
  # Folders count too: a file removed makes its folder newer.
  [ -z "$(find ui -mindepth 1 \( -path ui/node_modules -o -path ui/dist -o -path ui/test -o -path ui/test-results \) -prune \
          -o -newer "$built" -print -quit)" ]
}
if [ -f ui/package.json ] && ! page_is_current; then
  (cd ui && npm run --silent build)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_APP=ON >/dev/null
ninja -C "$build" -j "$jobs" corvane-desktop corvane-fake-service

BUILD_DIR="$build" exec scripts/run-built.sh "$@"
