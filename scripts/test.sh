#!/usr/bin/env bash
# Runs every test: native tests (plain and under ASan+UBSan), the fuzz
# targets for a short time, the page's unit and browser tests, and the
# whole-program tests. Fails on any failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
status=0
step() { echo; echo "==> $*"; }

step "page build"
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent build)
fi

step "native build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build -j "$jobs"

step "native tests"
ctest --test-dir build -j "$jobs" --output-on-failure || status=1

step "native tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_APP=OFF >/dev/null
ninja -C build-asan -j "$jobs" corvane_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure || status=1

step "fuzz targets (libFuzzer, ${FUZZ_SECONDS:-20} s each, all at once)"
JOBS="$jobs" scripts/fuzz.sh || status=1

if [ -f ui/package.json ]; then
  step "page unit tests"
  (cd ui && npm test) || status=1
  step "page browser tests"
  (cd ui && npm run test:browser) || status=1
fi

if [ -x e2e/run ]; then
  step "whole-program tests"
  e2e/run || status=1
fi

echo
if [ "$status" -eq 0 ]; then echo "All test stages passed"; else echo "Some test stages FAILED"; fi
exit "$status"
