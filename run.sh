#!/usr/bin/env bash
# Builds everything in the Release configuration and starts the desktop
# program when it is there.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQVX_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"

if [ -x build/release/qvxcwin/logger ]; then
  exec build/release/qvxcwin/logger "$@"
fi
echo "Built the server library, the client library, the log-data library and the simulators in build/release. The desktop program 'logger' is not there yet."
