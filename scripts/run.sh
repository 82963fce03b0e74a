#!/usr/bin/env bash
# Builds the page and the program, then runs it against the stand-in service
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

if [ -f ui/package.json ]; then
  (cd ui && npm run --silent build)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_BUILD_APP=ON >/dev/null
ninja -C "$build" -j "$jobs" corvane-desktop corvane-fake-service

BUILD_DIR="$build" exec scripts/run-built.sh "$@"
