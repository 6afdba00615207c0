#!/bin/sh
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS (default 60) from its
# seed corpus. New inputs that libFuzzer finds go to a scratch corpus, not the committed
# one; a crash input is copied into regressions/<target>/, where the test build replays
# it from then on. Prints executions and findings per target; exits 1 on any finding.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-60}
TARGETS=${FUZZ_TARGETS:-"data_file search text memo index input"}
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELDOR_FUZZ=ON -DVELDOR_TESTS=OFF >/dev/null || exit 1
for t in $TARGETS; do set -- "$@" "${t}_fuzz"; done
cmake --build "$BUILD" -j "$JOBS" --target "$@" >/dev/null || exit 1

WORK=$(mktemp -d /tmp/veldor-fuzz-run-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
total=0
printf '%-10s %12s %9s\n' target executions findings
for t in $TARGETS; do
  mkdir -p "$WORK/$t/corpus" "$WORK/$t/crashes"
  cp "$HERE/corpus/$t/"* "$WORK/$t/corpus/" 2>/dev/null
  "$BUILD/fuzz/${t}_fuzz" -max_total_time="$SECONDS_EACH" -max_len=70000 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$WORK/$t/crashes/" \
    "$WORK/$t/corpus" >"$WORK/$t/log" 2>&1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$WORK/$t/log" | tail -1)
  found=$(ls "$WORK/$t/crashes" | wc -l)
  if [ "$found" -gt 0 ]; then
    mkdir -p "$HERE/regressions/$t"
    cp "$WORK/$t/crashes/"* "$HERE/regressions/$t/"
    grep -m 3 -E 'ERROR|runtime error|SUMMARY' "$WORK/$t/log" | sed 's/^/    /'
  fi
  printf '%-10s %12s %9s\n' "$t" "${runs:-?}" "$found"
  total=$((total + found))
done
echo "findings: $total (kept in tests/fuzz/regressions/)"
[ "$total" -eq 0 ]
