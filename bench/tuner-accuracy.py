#!/usr/bin/env python3
"""The tuner's accuracy offline, side by side with aubio's own `aubiopitch` on the same sound files.

    bench/tuner-accuracy.py BUILD_DIR [WORK_DIR]

Writes generated tones to WORK_DIR (default: BUILD_DIR/tuner-accuracy), 32-bit float WAV at 44 100 Hz:
steady sine, sawtooth and square tones B0 ... C7 (every semitone for the sine, every third for the
others; 1.5 s after 0.3 s of silence, each 17 cents sharp of its note so that no rounding hides an
error), some of them again with white noise at 20 dB SNR, white noise alone, sine tones with +-10 cents
of vibrato at 5 Hz, and a plucked-string-like decaying tone whose second harmonic is three times its
first; and a sine held 1 s, then turned up 30 cents a second for 2 s as a peg is, clean and with noise
(how far the needle is behind the tone while it turns, and its spread while held before).
Fixed random seeds: the same files every run.

Runs BUILD_DIR/bench/tuner_file (the tuner's detector and needle, fed as the input feeds them) and
`aubiopitch` (Debian aubio-tools; its default yinfft with 2048/256 samples, and with 8192/512) on each,
and prints per group: the settled error (the median of the readings from 0.6 s after the start to the
end of the tone, in cents; worst and mean |error| over the group), how far the readings spread there
(the largest max - min, cents), readings with a wrong note name, and for Orvanta the first reading after
the note's start on the sample clock (median and worst). Then the same for the rendered instruments
(scripts/make-tuner-recordings.py, rendered into BUILD_DIR/tuner-recordings when missing): the share of
readings with the right note name.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys

RATE = 44100
LEAD, TONE, TAIL = 0.3, 1.5, 0.2
SETTLED = 0.6
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def note_frequency(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


def write_wav(path, samples):
    data = struct.pack("<%df" % len(samples), *samples)
    header = b"RIFF" + struct.pack("<I", 4 + 26 + 8 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHHH", 18, 3, 1, RATE, 4 * RATE, 4, 32, 0)
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", len(data)) + data)


def wave_value(wave, phase):
    x = phase % 1.0
    if wave == "sine":
        return math.sin(2 * math.pi * x)
    if wave == "square":
        return 1.0 if x < 0.5 else -1.0
    return 2 * x - 1


def steady(wave, f, lead, snr_db=None, seed=0):
    out = [0.0] * lead
    n = int(TONE * RATE)
    tone = [0.5 * wave_value(wave, f * i / RATE) for i in range(n)]
    if snr_db is not None:
        power = sum(x * x for x in tone) / n
        sigma = math.sqrt(power / 10 ** (snr_db / 10))
        rnd = random.Random(seed)
        tone = [x + rnd.gauss(0, sigma) for x in tone]
        out = [rnd.gauss(0, sigma) for _ in range(lead)]  # the noise is there before the note too
        return out + tone + [rnd.gauss(0, sigma) for _ in range(int(TAIL * RATE))]
    return out + tone + [0.0] * int(TAIL * RATE)


def vibrato(f, lead, seconds=3.0):
    out = [0.0] * lead
    phase = 0.0
    for i in range(int(seconds * RATE)):
        t = i / RATE
        phase += f * 2 ** (10 * math.sin(2 * math.pi * 5 * t) / 1200) / RATE
        out.append(0.5 * math.sin(2 * math.pi * phase))
    return out + [0.0] * int(TAIL * RATE)


def glide(f, lead, snr_db=None, seed=0):
    """Held 1 s, then turned up at 30 cents a second for 2 s (a peg), then held 1 s."""
    out = [0.0] * lead
    phase = 0.0
    for i in range(4 * RATE):
        t = i / RATE
        phase += f * 2 ** (min(max(t - 1, 0), 2) * 30 / 1200) / RATE
        out.append(0.5 * math.sin(2 * math.pi * phase))
    if snr_db is not None:
        rnd = random.Random(seed)
        sigma = math.sqrt(0.125 / 10 ** (snr_db / 10))
        out = [x + rnd.gauss(0, sigma) for x in out]
    return out + [0.0] * int(TAIL * RATE)


def glide_cents(t):
    return min(max(t - 1, 0), 2) * 30


def pluck(f, lead, seconds=3.0):
    out = [0.0] * lead
    for i in range(int(seconds * RATE)):
        t = i / RATE
        out.append(math.exp(-t / 1.2) * (0.15 * math.sin(2 * math.pi * f * t) + 0.45 * math.sin(4 * math.pi * f * t)
                                         + 0.1 * math.sin(6 * math.pi * f * t) + 0.05 * math.sin(8 * math.pi * f * t)))
    return out + [0.0] * int(TAIL * RATE)


def cents(f, g):
    return 1200 * math.log2(f / g)


def note_of(f):
    return round(12 * math.log2(f / 440)) + 69


def orvanta(build, paths):
    """{path: [(time, shown Hz)]}, from one run of tuner_file over all the files."""
    out = subprocess.run([os.path.join(build, "bench", "tuner_file")] + paths, check=True, capture_output=True, text=True).stdout
    readings, current = {}, None
    for line in out.splitlines():
        if line.startswith("# "):
            current = line[2:]
            readings[current] = []
        else:
            t, shown, _raw, _us = line.split("\t")
            readings[current].append((float(t), float(shown)))
    if len(paths) == 1:
        readings = {paths[0]: readings.get(None, [])}
    return readings


def aubio(path, buf, hop):
    out = subprocess.run(["aubiopitch", "-i", path, "-B", str(buf), "-H", str(hop)], check=True,
                         capture_output=True, text=True).stdout
    # aubio stamps a reading with the start of its hop; the window it saw ends a hop later.
    return [(float(t) + hop / RATE, float(f)) for t, f in (line.split() for line in out.splitlines())]


def settled(readings, start, end):
    return [f for t, f in readings if start + SETTLED <= t <= end and f > 0]


def stdev(values):
    if len(values) < 2:
        return 0.0
    mean = sum(values) / len(values)
    return math.sqrt(sum((v - mean) ** 2 for v in values) / (len(values) - 1))


def median(values):
    values = sorted(values)
    n = len(values)
    return (values[n // 2] + values[(n - 1) // 2]) / 2 if n else float("nan")


def main():
    build = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else os.path.join(build, "tuner-accuracy")
    os.makedirs(work, exist_ok=True)
    if not shutil.which("aubiopitch"):
        sys.exit("tuner-accuracy: aubiopitch is missing (apt-get install aubio-tools)")
    cases = []  # (group, path, kind, frequency, start, end)
    for midi in range(23, 97):
        for wave in ("sine", "sawtooth", "square"):
            if wave != "sine" and (midi - 23) % 3:
                continue
            f = note_frequency(midi) * 2 ** (17 / 1200)
            lead = int(LEAD * RATE) + (midi % 7) * 73
            cases.append(("%s%s" % (wave, " B0" if midi == 23 else ""), "%s-%d.wav" % (wave, midi), "steady", f, lead, lambda w=wave, f=f, l=lead: steady(w, f, l)))
            if (midi - 23) % 6 == 0:
                cases.append(("%s + noise 20 dB" % wave, "%s-noise-%d.wav" % (wave, midi), "steady", f, lead,
                              lambda w=wave, f=f, l=lead, s=midi: steady(w, f, l, 20, s)))
    rnd = random.Random(5)
    noise = [rnd.gauss(0, 0.2) for _ in range(2 * RATE)]
    cases.append(("noise alone", "noise.wav", "noise", 0, 0, lambda: noise))
    for midi in (28, 40, 45, 57, 69, 81):
        f = note_frequency(midi)
        lead = int(LEAD * RATE)
        cases.append(("vibrato +-10 c 5 Hz", "vibrato-%d.wav" % midi, "vibrato", f, lead, lambda f=f, l=lead: vibrato(f, l)))
        cases.append(("pluck, 2nd harmonic 3x", "pluck-%d.wav" % midi, "pluck", f, lead, lambda f=f, l=lead: pluck(f, l)))
    for midi in (33, 45, 57, 69):
        f = note_frequency(midi)
        lead = int(LEAD * RATE)
        cases.append(("peg turned 30 c/s", "glide-%d.wav" % midi, "glide", f, lead, lambda f=f, l=lead: glide(f, l)))
        cases.append(("peg turned, noise 20 dB", "glide-noise-%d.wav" % midi, "glide", f, lead, lambda f=f, l=lead, s=midi: glide(f, l, 20, s)))
    for _group, name, _kind, _f, _lead, make in cases:
        path = os.path.join(work, name)
        if not os.path.exists(path):
            write_wav(path, make())
    paths = [os.path.join(work, c[1]) for c in cases]
    ours = orvanta(build, paths)
    readers = [("orvanta", lambda p: ours[p]), ("aubio 2048", lambda p: aubio(p, 2048, 256)),
               ("aubio 8192", lambda p: aubio(p, 8192, 512))]
    results = {}  # (reader, group) -> list of (error, spread, wrong, first, shown, readings)
    for reader, read in readers:
        for group, name, kind, f, lead, _make in cases:
            path = os.path.join(work, name)
            readings = read(path)
            start = lead / RATE
            end = start + (TONE if kind == "steady" else 3.0)
            row = results.setdefault((reader, group), [])
            if kind == "noise":
                row.append((0, 0, sum(1 for _, g in readings if g > 0), None, 0, len(readings)))
                continue
            if kind == "glide":
                # While the peg turns (after the first 0.2 s of it): how far the needle is behind, and
                # how far it strays around where it should be; while held before: its spread.
                behind = [glide_cents(t - start) - cents(g, f) for t, g in readings if start + 1.2 <= t <= start + 3 and g > 0]
                held = [cents(g, f) for t, g in readings if start + 0.5 <= t <= start + 1 and g > 0]
                mean = sum(behind) / len(behind)
                row.append((mean, math.sqrt(sum((b - mean) ** 2 for b in behind) / len(behind)), 0, None,
                            stdev(held), len(readings)))
                continue
            values = settled(readings, start, end)
            during = [g for t, g in readings if start <= t <= end + 0.05 and g > 0]
            wrong = sum(1 for g in during if note_of(g) != note_of(f))
            first = next((t - start for t, g in readings if t >= start and g > 0), None)
            if kind == "vibrato":
                right = [cents(g, f) for g in values if abs(cents(g, f)) < 50]
                error = sum(right) / len(right) if right else float("nan")
            else:
                right = [g for g in values if note_of(g) == note_of(f)]
                error = cents(median(right), f) if right else float("nan")
            spread = stdev([cents(g, f) for g in right]) if kind == "steady" and right else 0
            row.append((error, spread, wrong, first, len(during), len(readings)))
    print("%-26s %-11s %9s %9s %9s %7s %10s %12s" % ("tones", "reader", "worst c", "mean |c|", "sd c", "wrong", "no value", "first ms"))
    for group in dict.fromkeys(c[0] for c in cases):
        for reader, _ in readers:
            row = results[(reader, group)]
            if group == "noise alone":
                print("%-26s %-11s %d readings named a note (of %d)" % (group, reader, row[0][2], row[0][5]))
                continue
            if group.startswith("peg"):
                print("%-26s %-11s behind by %.2f c (worst %.2f), sd around that %.2f c; held before it: sd %.3f c" % (
                    group, reader, sum(r[0] for r in row) / len(row), max(r[0] for r in row),
                    max(r[1] for r in row), max(r[4] for r in row)))
                continue
            errors = [abs(r[0]) for r in row if not math.isnan(r[0])]
            firsts = [1000 * r[3] for r in row if r[3] is not None]
            print("%-26s %-11s %9.3f %9.3f %9.2f %7d %10d %12s" % (
                group, reader, max(errors) if errors else float("nan"), sum(errors) / len(errors) if errors else float("nan"),
                max(r[1] for r in row), sum(r[2] for r in row), sum(1 for r in row if math.isnan(r[0])),
                ("%.0f / %.0f" % (median(firsts), max(firsts))) if firsts and reader == "orvanta" else ""))
    # The first reading after a clean steady tone's start, on the sample clock (the end of the hop that
    # showed it; the input's fragments add their own wait, which bench/tuner-figures.sh measures).
    firsts = {}
    for group, name, kind, f, lead, _make in cases:
        if kind != "steady" or "noise" in group:
            continue
        first = next((t - lead / RATE for t, g in ours[os.path.join(work, name)] if t >= lead / RATE and g > 0), None)
        band = "B0" if note_of(f) == 23 else "above E2" if note_of(f) > 40 else "B0 < f <= E2"
        firsts.setdefault(band, []).append(1000 * first if first is not None else float("inf"))
    for band in ("above E2", "B0 < f <= E2", "B0"):
        values = firsts.get(band, [])
        if values:
            print("orvanta first reading, %-13s median %.0f ms, 95%% %.0f ms, worst %.0f ms (%d tones)" % (
                band + ":", median(values), sorted(values)[int(0.95 * (len(values) - 1))], max(values), len(values)))
    # Rendered instruments.
    recordings = os.path.join(build, "tuner-recordings")
    if not os.path.exists(os.path.join(recordings, "done")):
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "..", "scripts", "make-tuner-recordings.py"), recordings], check=True)
        open(os.path.join(recordings, "done"), "w").close()
    files = sorted(f for f in os.listdir(recordings) if f.endswith(".wav") and not f.startswith("chord"))
    ours = orvanta(build, [os.path.join(recordings, f) for f in files])
    print()
    print("%-22s %22s %22s %22s" % ("recording (readings)", "orvanta right / shown", "aubio 2048 right/all", "aubio 8192 right/all"))
    totals = {}
    for name in files:
        midi = int(name.rsplit("-", 1)[1].split(".")[0])
        path = os.path.join(recordings, name)
        line = "%-22s" % name[:-4]
        for reader, read in readers:
            readings = [(t, g) for t, g in read(path) if g > 0]
            right = sum(1 for _, g in readings if note_of(g) == midi)
            total = totals.setdefault(reader, [0, 0])
            total[0] += right
            total[1] += len(readings)
            line += " %14s %6.1f%%" % ("%d/%d" % (right, len(readings)), 100 * right / max(1, len(readings)))
        print(line)
    print("%-22s" % "all" + "".join(" %14s %6.1f%%" % ("%d/%d" % tuple(totals[r]), 100 * totals[r][0] / max(1, totals[r][1]))
                                    for r, _ in readers))


if __name__ == "__main__":
    main()
