#!/bin/sh
# Runs one fuzz harness with libFuzzer for a number of seconds:
#   sh scripts/fuzz.sh NAME SECONDS      (NAME: a folder of fuzz/corpus, e.g. store, transfer, medline, find, ris)
# Builds the harness in build-fuzz/ with clang, AddressSanitizer and UBSan first (Debian
# packages clang and libclang-rt-dev; CI needs neither). The run starts from a copy of the
# seed corpus fuzz/corpus/NAME and keeps what it learns in build-fuzz/fuzz-work/NAME; an
# input that finds a fault is written to build-fuzz/fuzz-work/NAME-crash-*. Once the fault is
# fixed, copy that input into fuzz/corpus/NAME under a name that says what it was, so the
# corpus test keeps it fixed.
set -e
[ $# -eq 2 ] || { echo "usage: $0 NAME SECONDS" >&2; exit 2; }
name=$1
seconds=$2
cd "$(dirname "$0")/.."
root=$(pwd)
[ -d "fuzz/corpus/$name" ] || { echo "$0: no harness $name" >&2; exit 2; }
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVORN_FUZZ=ON -DVORN_TESTS=OFF -DVORN_BENCH=OFF
fi
cmake --build build-fuzz --target "${name}fuzz" --parallel 2
work=$root/build-fuzz/fuzz-work
mkdir -p "$work/$name"
home=$(mktemp -d "${TMPDIR:-/tmp}/vorn-fuzz-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
# Inputs up to 64 KB: a small data-file set with its index fits.
# The allocator options keep large record buffers from costing a page fault per byte.
HOME=$home TZ=UTC LC_ALL=C.UTF-8 \
  ASAN_OPTIONS=detect_leaks=0:max_malloc_fill_size=0:quarantine_size_mb=16:release_to_os_interval_ms=100000 \
  "build-fuzz/fuzz/${name}fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/$name-crash-" \
  "$work/$name" "fuzz/corpus/$name"
