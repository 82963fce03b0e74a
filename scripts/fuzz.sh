#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (in build-fuzz, or
# FUZZ_BUILD_DIR) and runs them all at once, each for FUZZ_SECONDS (default
# 20) from its seed corpus in tests/fuzz/corpus. Prints each target's run
# count; fails when any target reports a finding (a crash, a sanitizer
# report, a leak, a broken property), whose input is kept in
# <build>/findings/<target>/ and whose log in <build>/logs/<target>.log.
#
#   scripts/fuzz.sh                       every target, 20 s each
#   FUZZ_SECONDS=3600 scripts/fuzz.sh records minisign
#
# A target's corpus grows in <build>/corpus/<target> and is kept between
# runs; tests/fuzz/corpus holds only the small seed corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${FUZZ_SECONDS:-20}"
jobs="${JOBS:-$(nproc)}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is missing: run scripts/setup.sh" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_C_FLAGS="-O1 -gline-tables-only" -DCMAKE_CXX_FLAGS="-O1 -gline-tables-only" \
  -DCORVANE_FUZZ=ON -DCORVANE_BUILD_APP=OFF -DCORVANE_BUILD_TESTS=OFF >/dev/null
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
  targets=()
  for src in tests/fuzz/*_fuzz.cpp; do
    name="$(basename "$src" _fuzz.cpp)"
    targets+=("$name")
  done
fi
ninja -C "$build" -j "$jobs" "${targets[@]/#/fuzz_}"

build="$(cd "$build" && pwd)"
mkdir -p "$build/logs"
declare -A pids
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  findings="$build/findings/$name"
  mkdir -p "$corpus" "$findings"
  # Started inside the build folder, so that nothing a target writes beside
  # its findings lands in the source tree.
  (cd "$build" && \
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
    exec "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/corpus/$name") \
      >"$build/logs/$name.log" 2>&1 &
  pids[$name]=$!
done

status=0
for name in "${targets[@]}"; do
  if wait "${pids[$name]}"; then
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$name.log" | tail -1)"
    echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, no finding"
  else
    status=1
    echo "fuzz_$name: FINDING (log: $build/logs/$name.log, input in $build/findings/$name/)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$build/logs/$name.log" | head -5 || true
  fi
done
exit "$status"
