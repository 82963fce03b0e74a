#!/usr/bin/env bash
# Runs every test: native tests (plain and under ASan+UBSan), the fuzz
# targets for a short time, the page's unit and browser tests, and the
# whole-program tests. Fails on any failure. Ends with one table of the
# stages: what ran, how many passed, how long it took. Each stage's output
# is also kept in build/test-logs/<stage>.log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
jobs="${JOBS:-$(nproc)}"
logs="$root/build/test-logs"
mkdir -p "$logs"
status=0
rows=()

# The count of passed tests in a stage's log, by the runner's own summary
# line ("" when the stage has none).
passed_in() {
  local text
  text="$(sed 's/\x1b\[[0-9;]*m//g' "$1")"
  case "$2" in
    ctest) sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' <<<"$text" | tail -1 |
             awk '{ print $1 - $2 " of " $1 }' ;;
    fuzz) awk '/^fuzz_/ { n++ } /no finding$/ { ok++ } END { if (n) print ok + 0 " of " n " targets" }' <<<"$text" ;;
    vitest) sed -n 's/^ *Tests  *\(.*\)$/\1/p' <<<"$text" | tail -1 ;;
    playwright) grep -Eo '^ *[0-9]+ (passed|failed|flaky|skipped)' <<<"$text" | sed 's/^ *//' | paste -sd, - |
                  sed 's/,/, /g' ;;
    pytest) grep -Eo '[0-9]+ (passed|failed|errors?|skipped)' <<<"$(grep -E '^=+ .* in [0-9.]+s' <<<"$text" | tail -1)" |
              paste -sd, - | sed 's/,/, /g' ;;
  esac
}

# stage <name> <counter> <command...>: runs one stage, showing its output
# as it comes, and adds its row to the table.
stage() {
  local name="$1" counter="$2" log started result seconds
  shift 2
  log="$logs/$(tr ' /' '__' <<<"$name").log"
  echo
  echo "==> $name"
  started=$SECONDS
  set +e
  "$@" 2>&1 | tee "$log"
  result=${PIPESTATUS[0]}
  set -e
  seconds=$((SECONDS - started))
  [ "$result" -eq 0 ] || status=1
  rows+=("$(printf '%-52s %-6s %-28s %4d:%02d' "$name" "$([ "$result" -eq 0 ] && echo ok || echo FAILED)" \
    "$(passed_in "$log" "$counter")" $((seconds / 60)) $((seconds % 60)))")
  return 0
}

native_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && ninja -C build -j "$jobs"
}
asan_build() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_BUILD_APP=OFF >/dev/null &&
    ninja -C build-asan -j "$jobs" corvane_tests
}
asan_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$jobs" --output-on-failure
}

[ ! -f ui/package.json ] || stage "page build" none bash -c 'cd ui && npm run --silent build'
stage "native build" none native_build
stage "native tests" ctest ctest --test-dir build -j "$jobs" --output-on-failure
stage "native build under ASan and UBSan" none asan_build
stage "native tests under ASan and UBSan" ctest asan_tests
stage "fuzz targets (${FUZZ_SECONDS:-20} s each, all at once)" fuzz env JOBS="$jobs" scripts/fuzz.sh
if [ -f ui/package.json ]; then
  stage "page unit tests" vitest bash -c 'cd ui && npm test'
  stage "page browser tests" playwright bash -c 'cd ui && npm run test:browser'
fi
[ ! -x e2e/run ] || stage "whole-program tests" pytest e2e/run

echo
printf '%-52s %-6s %-28s %7s\n' "stage" "result" "passed" "time"
printf '%s\n' "${rows[@]}"
echo
if [ "$status" -eq 0 ]; then echo "All test stages passed"; else echo "Some test stages FAILED (logs in $logs)"; fi
exit "$status"
