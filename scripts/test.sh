#!/usr/bin/env bash
# Installs what is missing, builds Orvanta with its tests and benchmarks, and runs every test:
# the unit tests and the end-to-end tests (real program, real sound driver, a private PulseAudio, and the
# sound's again against a private PipeWire); the sound and tuner tests under ThreadSanitizer (build-tsan/);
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

# The sound's end-to-end tests again, against PipeWire's PulseAudio server (what most desktops run).
sound_e2e='^e2e_(sound|metronome|tunings|tuneup|tuner)$'
bash scripts/audio-server.sh stop
source scripts/audio-server.sh start pipewire
ctest --test-dir build --output-on-failure -R "$sound_e2e"
ctest --test-dir build --output-on-failure -R '^e2e_(metronome|practice)_feed$'
# Ableton Link with its reference peer LinkHut, each in a network namespace of its own (root).
bash scripts/link-test.sh build
bash scripts/audio-server.sh stop
source scripts/audio-server.sh start pulseaudio

# The sound tests under ThreadSanitizer: the mixer, the driver's thread and the interface thread share
# state; the tuner's input runs on libpulse's thread and closes on a thread of its own (e2e_tuner); the
# sound module is loaded on a thread of its own (tst_soundmodule) and the built modules are loaded
# (tst_featuremodule); `orvanta --listen` runs the input in the program. Only these are built with it, to
# keep the run short.
sound_tests='^(tst_mixer|tst_metronome|tst_soundmodule|tst_featuremodule|e2e_sound|e2e_metronome|e2e_tuner)$'
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TSAN=ON -DORVANTA_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target orvanta orvanta-sound tst_mixer tst_metronome tst_soundmodule tst_featuremodule e2e_sound e2e_metronome e2e_tuner
TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$PWD/tests/sanitizers/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -R "$sound_tests"
# `orvanta --metronome`: the driver's thread and the feed's beats, in the program itself.
cmake --build build-tsan -j"$jobs" --target e2e_metronome_feed
TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 suppressions=$PWD/tests/sanitizers/tsan.supp" \
  ctest --test-dir build-tsan --output-on-failure -R '^e2e_metronome_feed$'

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
