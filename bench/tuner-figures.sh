#!/usr/bin/env bash
# The tuner's figures, measured through a real PulseAudio source.
#   bench/tuner-figures.sh [BUILD_DIR] [REPEATS]
# Starts a private audio server, makes its null sink's monitor the default input, runs `orvanta --listen`,
# and plays a sequence of steady tones into the sink: sine for every semitone C1 … C7, square and sawtooth
# for every third one, and 2 kHz. For each tone it reports the error of the settled reading (cents, median
# of the readings after the first 0.3 s), whether the note was named right, the readings per second, and
# the CPU the feed used while listening (% of one core). Repeats the whole run REPEATS times (default 2).
# Then it prints the comparison of aubio's methods on generated tones and rendered instruments
# (bench/tuner_methods; the time to the first reading there is exact, on the sample clock).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
repeats="${2:-2}"
export ORVANTA_AUDIO_STATE="${ORVANTA_AUDIO_STATE:-${TMPDIR:-/tmp}/orvanta-audio-figures-$$}"
# shellcheck source=../scripts/audio-server.sh
source "$here/scripts/audio-server.sh" start
trap 'bash "$here/scripts/audio-server.sh" stop' EXIT
pactl set-default-source "$ORVANTA_TEST_SINK.monitor"
work="$(mktemp -d)"
trap 'bash "$here/scripts/audio-server.sh" stop; rm -rf "$work"' EXIT

python3 - "$work/tones.raw" "$work/tones.txt" <<'PY'
import math, struct, sys
rate, tone, gap = 44100, 0.7, 0.35
tones = [("sine", n) for n in range(24, 85)]
tones += [(w, n) for w in ("square", "sawtooth") for n in range(28, 84, 3)]
tones += [(w, "2000") for w in ("sine", "square", "sawtooth")]
out = bytearray()
with open(sys.argv[2], "w") as listing:
    for wave, n in tones:
        f = float(n) if isinstance(n, str) else 440.0 * 2 ** ((n - 57) / 12)
        listing.write("%s %.4f\n" % (wave, f))
        for i in range(int(tone * rate)):
            x = (f * i / rate) % 1.0
            v = math.sin(2 * math.pi * x) if wave == "sine" else (1.0 if x < 0.5 else -1.0) if wave == "square" else 2 * x - 1
            out += struct.pack("<f", 0.4 * v)
        out += bytes(4 * int(gap * rate))
open(sys.argv[1], "wb").write(bytes(out))
PY

for run in $(seq 1 "$repeats"); do
  "$build/orvanta" --listen >"$work/feed.txt" 2>"$work/feed.err" &
  feed=$!
  for i in $(seq 1 50); do grep -q "Listening to" "$work/feed.err" 2>/dev/null && break; sleep 0.1; done
  cpu_before=$(awk '{print $14 + $15}' "/proc/$feed/stat")
  start=$(date +%s.%N)
  pacat --device="$ORVANTA_TEST_SINK" --rate=44100 --channels=1 --format=float32le --latency-msec=50 <"$work/tones.raw"
  sleep 0.5
  end=$(date +%s.%N)
  cpu_after=$(awk '{print $14 + $15}' "/proc/$feed/stat")
  kill "$feed"; wait "$feed" 2>/dev/null || true
  python3 - "$work/feed.txt" "$work/tones.txt" "$cpu_before" "$cpu_after" "$start" "$end" "$(getconf CLK_TCK)" "$run" <<'PY'
import math, statistics, sys
lines = [l.rstrip("\n").split("\t") for l in open(sys.argv[1]) if l.strip()]
tones = [l.split() for l in open(sys.argv[2])]
cpu = (float(sys.argv[4]) - float(sys.argv[3])) / float(sys.argv[7]) / (float(sys.argv[6]) - float(sys.argv[5])) * 100
names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
# Each tone lasts 0.7 s and is followed by 0.35 s of silence. The feed's clock starts before the first
# tone; the start is found as the offset that puts the most lines in the slot of a tone of their name
# (names only place the slots; the error and the name of each tone are then judged per slot).
slot = 1.05
def expected(f):
    n = round(12 * math.log2(f / 440)) + 57
    return names[n % 12] + str(n // 12)
want = [expected(float(f)) for _, f in tones]
parsed = [(float(t), name.split(" / ")[0], float(hz)) for t, name, hz, cents in lines]
def place(offset):
    groups = [[] for _ in tones]
    for t, name, hz in parsed:
        i = int((t - offset) // slot)
        if 0 <= i < len(groups) and t - offset - i * slot < 0.9:
            groups[i].append((t, name, hz))
    return groups
first = parsed[0][0]
best = max((first - 0.01 * k for k in range(0, 300)),
           key=lambda o: sum(1 for i, g in enumerate(place(o)) for _, name, _ in g if name == want[i]))
groups = place(best)
heard = sum(1 for g in groups if g)
print("run %s: %d tones played, %d heard; CPU %.2f %% of one core" % (sys.argv[8], len(tones), heard, cpu))
worst, wrong, rates = 0.0, 0, []
for (wave, f), g in zip(tones, groups):
    if not g:
        print("  %-8s %8s Hz: no reading" % (wave, f)); wrong += 1; continue
    f = float(f)
    n = round(12 * math.log2(f / 440)) + 57
    settled = [hz for t, name, hz in g if t - g[0][0] >= 0.3] or [g[-1][2]]
    err = 1200 * math.log2(statistics.median(settled) / f)
    bad = [name for t, name, hz in g if name != expected(f)]
    wrong += bool(bad)
    if f >= 41:
        worst = max(worst, abs(err))
    if len(g) > 1:
        rates.append((len(g) - 1) / (g[-1][0] - g[0][0]))
    if abs(err) > 0.5 or bad:
        print("  %-8s %8.2f Hz: error %+.2f cents, names %s" % (wave, f, err, sorted(set(x for _, x, _ in g))))
print("  worst settled error %.3f cents; tones with a wrong name: %d; readings/s median %.1f, lowest %.1f"
      % (worst, wrong, statistics.median(rates), min(rates)))
PY
done
echo
echo "aubio methods, offline (maxErr cents, wrong names, worst first reading, recordings named right, spread, noise/chord readings):"
if [ ! -f "$build/tuner-recordings/done" ]; then python3 "$here/scripts/make-tuner-recordings.py" "$build/tuner-recordings"; fi
TUNER_SIZES="${TUNER_SIZES:-4096/512}" "$build/bench/tuner_methods" "$build/tuner-recordings" ${TUNER_METHODS:-yinfast yin yinfft specacf mcomb fcomb schmitt}
