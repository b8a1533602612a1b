#!/usr/bin/env bash
# Sets up, builds and starts the game; arguments go on to zindrel.bin.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/zindrel.bin "$@"
