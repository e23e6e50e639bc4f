#!/usr/bin/env bash
# The tuner's figures, measured through a real PulseAudio source.
#   bench/tuner-figures.sh [BUILD_DIR] [REPEATS]
# Starts a private audio server, makes its null sink's monitor the default input, runs `orvanta --listen`
# on 8 s of silence and then on a sequence of steady tones played into the sink (bench/tuner-figures.py
# says which, and how the note's start and the first reading are taken). For each run it reports the
# settled error, the notes named wrong, the readings per second, the first reading after each note's
# start, and the CPU the feed used on the silence and on the tones (% of one core).
# TUNER_COMPARE=/path/to/an/older/orvanta listens beside it, on the same sound at the same time, and is
# reported the same way. Repeats the whole run REPEATS times (default 2).
# Then it prints the comparison of aubio's methods on generated tones and rendered instruments
# (bench/tuner_methods; the time to the first reading there is exact, on the sample clock), and the
# accuracy offline beside `aubiopitch` on the same files (bench/tuner-accuracy.py: steady tones B0 … C7
# clean and in noise, noise alone, vibrato, a plucked string, a turned peg, rendered instruments).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
repeats="${2:-2}"
export ORVANTA_AUDIO_STATE="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-audio-figures-$$}"
# shellcheck source=../scripts/audio-server.sh
source "$here/scripts/audio-server.sh" start
trap 'bash "$here/scripts/audio-server.sh" stop' EXIT
pactl set-default-source "$ORVANTA_TEST_SINK.monitor"

feeds=("new=$build/orvanta")
if [ -n "${TUNER_COMPARE:-}" ]; then feeds+=("old=$TUNER_COMPARE"); fi
for run in $(seq 1 "$repeats"); do
  python3 "$here/bench/tuner-figures.py" "$ORVANTA_TEST_SINK" "$run" "${feeds[@]}"
done
echo
echo "aubio methods, offline (maxErr cents, wrong names, worst first reading, recordings named right, spread, noise/chord readings):"
if [ ! -f "$build/tuner-recordings/done" ]; then python3 "$here/scripts/make-tuner-recordings.py" "$build/tuner-recordings"; fi
TUNER_SIZES="${TUNER_SIZES:-4096/512}" "$build/bench/tuner_methods" "$build/tuner-recordings" ${TUNER_METHODS:-yinfast yin yinfft specacf mcomb fcomb schmitt}
echo
echo "accuracy offline, beside aubiopitch (bench/tuner-accuracy.py):"
python3 "$here/bench/tuner-accuracy.py" "$build"
