#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build --target orvanta -j"$(nproc)"
exec ./build/orvanta
