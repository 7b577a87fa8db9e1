#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer)
# and the fuzz targets, replays and briefly runs every fuzz target, then runs
# the whole test suite; the desktop program's window tests share one Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh

jobs=$(nproc)
export TZ=Europe/Warsaw

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVX_SANITIZE=ON -DQVX_WERROR=ON >/dev/null
cmake --build build/test -j "$jobs"

# The window tests' display. -noreset: the display stays as it is when its
# last client leaves, instead of starting over while the next window test
# connects. FONTCONFIG_FILE: they see DejaVu alone, whatever else the
# machine has installed (the configuration is made when the build is
# configured).
xvfb=(xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset")

# ThreadSanitizer over the threaded tests only: the server library's, the
# channel layer's and the desktop program's (desktop_thread_tests, whose
# tests are registered as thread.*). Only those targets are built.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQVX_TSAN=ON -DQVX_WERROR=ON -DQVX_DESKTOP=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target server_tests comm_tests desktop_thread_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/server/server_tests
TSAN_OPTIONS=halt_on_error=1 build/tsan/common/comm/comm_tests
"${xvfb[@]}" ctest --test-dir build/tsan -R '^thread\.' -j "$jobs" --output-on-failure --timeout 300

if compgen -G "*/fuzz/*_fuzz.cpp" >/dev/null || compgen -G "*/*/fuzz/*_fuzz.cpp" >/dev/null; then
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQVX_FUZZ=ON -DQVX_TESTS=OFF -DQVX_DESKTOP=OFF -DQVX_FUZZ_SECONDS="${QVX_FUZZ_SECONDS:-10}" >/dev/null
  cmake --build build/fuzz -j "$jobs"
  ctest --test-dir build/fuzz -j "$jobs" --output-on-failure
fi

FONTCONFIG_FILE="$PWD/build/test/fonts.conf" "${xvfb[@]}" \
  ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 300
