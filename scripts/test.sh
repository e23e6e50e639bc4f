#!/usr/bin/env bash
# Installs what is missing, builds Orvanta with its tests and benchmarks, and runs every test:
# the unit tests and the end-to-end tests (real program, real audio engine, a private PulseAudio);
# then each fuzz target for a bounded number of runs, and the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test

jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

source scripts/audio-server.sh start
trap 'bash scripts/audio-server.sh stop' EXIT

# Unit tests in parallel; the end-to-end tests one at a time, so their recordings are not starved.
ctest --test-dir build --output-on-failure -j"$jobs" -L unit
ctest --test-dir build --output-on-failure -L e2e

# The Debian package: metadata validated, built, installed with apt, started, purged.
bash scripts/test-package.sh build

# Every reader of outside input, fuzzed briefly, so a regression is caught here; scripts/fuzz.sh <seconds>
# runs them for longer.
bash scripts/fuzz.sh --runs 20000

# The whole suite again under the sanitizers. Leaks of the system's own libraries are listed in
# tests/sanitizers/lsan.supp; anything else fails the test that shows it.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/lsan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit
ctest --test-dir build-asan --output-on-failure -L e2e
