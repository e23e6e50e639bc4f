#!/usr/bin/env bash
# Installs what is missing, builds Orvanta with its tests and benchmarks, and runs every test:
# the unit tests and the end-to-end tests (real program, real audio engine, a private PulseAudio).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

source scripts/audio-server.sh start
trap 'bash scripts/audio-server.sh stop' EXIT

# Unit tests in parallel; the end-to-end tests one at a time, so their recordings are not starved.
ctest --test-dir build --output-on-failure -j"$jobs" -L unit
ctest --test-dir build --output-on-failure -L e2e
