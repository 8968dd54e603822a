#!/bin/sh
# Runs the record store's timed programs one after another and prints each figure that has
# a target beside it: storing, editing, opening, index lookups, sorting, finding, the look
# through an import file, importing and peak memory, 30,000 records each. Builds them in
# the normal build tree first (build/bench/; configured when it is not yet).
set -e
cd "$(dirname "$0")/.."
[ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target benchmarks
bench=build/bench
for program in bench_database bench_indexfile bench_sort bench_find bench_codecheck bench_import; do
    if [ ! -x "$bench/$program" ]; then
        echo "$bench/$program is missing: the build made no such program" >&2
        exit 1
    fi
done
export QT_QPA_PLATFORM=offscreen
echo "== $(date -u '+%Y-%m-%d %H:%M') on $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for program in bench_database bench_indexfile bench_sort bench_find bench_codecheck bench_import; do
    "$bench/$program" 2>/dev/null | grep -iE 'target|^import:'
done
