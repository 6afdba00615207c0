#!/bin/sh
# make bench: builds the program optimised (build-bench, Release, no sanitizers), makes the
# full-scale data set once, installs the peer tools when missing, and prints one table of
# timings, peak memory and targets (PASS/FAIL) from bench/bench.py.
#
#   BENCH_QUICK=1        smoke run: few timed runs per command
#   BENCH_DATA=DIR       where the data set and its derived directories live
#                        (default build-bench/bench-data)
#   BENCH_UPDATE_DOCS=1  also writes the table into docs/performance.md
#   BENCH_STRICT=1       exit status 1 when a target is missed
#   BENCH_SEED=N         the keyword cases drawn from the data with seed N (the table
#                        prints the seed of every run; without it each run draws anew)
set -e
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD="$ROOT/build-bench"
DATA="${BENCH_DATA:-$BUILD/bench-data}"
JOBS="$(nproc 2>/dev/null || echo 2)"

# Peers (ripgrep, sqlite3), hyperfine and GNU time from Debian, installed only when missing.
tools/setup.sh bench

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVELDOR_TESTS=OFF -DVELDOR_SANITIZE=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target veldor veldor-data bench-helper start-floor
cmake --build "$BUILD" -j "$JOBS" --target text_bench 2>/dev/null || echo "text_bench not built"

# The data set: all six databases at 100 data files of 100 records, deterministic, made
# by the data tool. It is made again (with everything derived from it) when the generator's
# source or its arguments change.
GENERATE="generate --db all --files 100 --seed 1"
stamp="$GENERATE $(cksum < tools/veldor_data/generate.cc)"
if [ ! -f "$DATA/full/.stamp" ] || [ "$(cat "$DATA/full/.stamp")" != "$stamp" ]; then
  # only what this script and bench.py make there: BENCH_DATA may name a directory in use
  rm -rf "$DATA"/full "$DATA"/full.tmp "$DATA"/indexed "$DATA"/building "$DATA"/rebuild \
         "$DATA"/scale-* "$DATA"/stale-indexes "$DATA"/movies.sqlite "$DATA"/work "$DATA"/keys \
         "$DATA"/*.sjis
  mkdir -p "$DATA"
  echo "generating the data set in $DATA/full"
  # shellcheck disable=SC2086
  "$BUILD/veldor-data" $GENERATE -o "$DATA/full.tmp"
  mv "$DATA/full.tmp" "$DATA/full"
  echo "$stamp" > "$DATA/full/.stamp"
fi

set -- --build "$BUILD" --root "$DATA" --results "$BUILD/bench-results.md"
[ "${BENCH_QUICK:-0}" = 1 ] && set -- "$@" --quick
[ -n "${BENCH_SEED:-}" ] && set -- "$@" --seed "$BENCH_SEED"
[ "${BENCH_UPDATE_DOCS:-0}" = 1 ] && set -- "$@" --docs "$ROOT/docs/performance.md"
status=0
python3 bench/bench.py "$@" > "$BUILD/bench-output.txt" || status=$?
cat "$BUILD/bench-output.txt"
[ "$status" = 0 ] || { echo "bench/bench.py failed (status $status)" >&2; exit "$status"; }
echo "table written to $BUILD/bench-results.md"
if [ "${BENCH_STRICT:-0}" = 1 ] && ! grep -q '^targets: all met' "$BUILD/bench-output.txt"; then
  exit 1
fi
