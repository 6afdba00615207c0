#!/bin/sh
# Builds the benchmarks optimised, without sanitizers, and runs them.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELDOR_TESTS=OFF -DVELDOR_SANITIZE=OFF
cmake --build build-bench -j "$(nproc 2>/dev/null || echo 2)" --target text_bench
exec ./build-bench/text_bench "$@"
