#!/usr/bin/env bash
# Builds everything in the Release configuration and starts the desktop
# program logger (arguments go to it: a ".qdm" file to open).
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVX_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

exec build/release/qvxcwin/logger "$@"
