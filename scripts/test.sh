#!/bin/sh
# Installs what is missing, builds everything and runs every test, then builds the
# non-GUI code with AddressSanitizer and UndefinedBehaviorSanitizer and runs its tests.
# Both trees are built without full debug information: it would only slow the build.
set -e
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE=-O1
cmake --build build --parallel "$jobs"
# Checks with outside tools run only through scripts/outside-tools.sh.
(cd build && ctest --output-on-failure -j "$jobs" -LE outside)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
  -DVORN_SANITIZE=ON -DVORN_GUI=OFF -DVORN_BENCH=OFF
cmake --build build-asan --parallel "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs")
