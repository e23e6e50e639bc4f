#!/usr/bin/env python3
"""One run of the tuner's figures through a real PulseAudio source; bench/tuner-figures.sh starts the
server and calls this.

    tuner-figures.py SINK RUN NAME=BINARY [NAME=BINARY ...]

Every BINARY runs `--listen` at the same time, on the same sound: the default source is the monitor of
SINK, into which a sequence of steady tones is played (sine for every semitone E1 ... C7, square and
sawtooth for every third one, and 2 kHz of each; 0.7 s each, 0.35 s apart), after 8 s of silence.

The start of a note is taken on the source's own sample clock: a reference reader records the same
monitor (asking for fragments of 186 ms, longer than any feed's, so that it does not set how often the
server delivers) and notes the note's first sample; its moment is the sample's place on that clock,
anchored where the server delivered promptest (the least of arrival time less sample position over the
whole run). The first reading is the moment a feed's first line for the note reaches this script. So the
time between them holds all that the program adds: the wait for its input's fragments, the detector,
the needle and the printing.

For each binary it prints: the tones heard; the settled error (median of the readings from 0.3 s after
the start, cents, worst over the tones from 41 Hz); the tones with a wrongly named reading; readings a
second; the first reading after the note's start (median, 95th percentile and worst, per waveform); and
the CPU it used (% of one core, from /proc) while listening to the silence and to the tones.
"""
import ctypes
import math
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

RATE = 44100
TONE, GAP, SILENCE = 0.7, 0.35, 8.0
NAMES = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]


def note_frequency(n):
    return 440.0 * 2 ** ((n - 57) / 12)


def expected_name(f):
    n = round(12 * math.log2(f / 440)) + 57
    return NAMES[n % 12] + str(n // 12)


def tones():
    out = [("sine", note_frequency(n)) for n in range(16, 85)]
    out += [(w, note_frequency(n)) for w in ("square", "sawtooth") for n in range(16, 84, 3)]
    out += [(w, 2000.0) for w in ("sine", "square", "sawtooth")]
    return out


def render(sequence):
    out = bytearray()
    for wave, f in sequence:
        for i in range(int(TONE * RATE)):
            x = (f * i / RATE) % 1.0
            v = math.sin(2 * math.pi * x) if wave == "sine" else (1.0 if x < 0.5 else -1.0) if wave == "square" else 2 * x - 1
            out += struct.pack("<f", 0.4 * v)
        out += bytes(4 * int(GAP * RATE))
    return bytes(out)


class Reference(threading.Thread):
    """Records the monitor, asking for fragments of `fragment` samples; finds where each sound starts
    on the source's sample clock, and when the fragment holding that start arrived."""
    READ = 256

    class SampleSpec(ctypes.Structure):
        _fields_ = [("format", ctypes.c_int), ("rate", ctypes.c_uint32), ("channels", ctypes.c_uint8)]

    class Attr(ctypes.Structure):
        _fields_ = [(n, ctypes.c_uint32) for n in ("maxlength", "tlength", "prebuf", "minreq", "fragsize")]

    def __init__(self, source, fragment):
        super().__init__(daemon=True)
        self.fragment = fragment
        self.lib = ctypes.CDLL("libpulse-simple.so.0")
        self.lib.pa_simple_new.restype = ctypes.c_void_p
        self.lib.pa_simple_read.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t, ctypes.POINTER(ctypes.c_int)]
        sample_spec = Reference.SampleSpec(5, RATE, 1)  # PA_SAMPLE_FLOAT32LE, mono
        attr = Reference.Attr(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 4 * fragment)
        error = ctypes.c_int(0)
        self.stream = self.lib.pa_simple_new(None, b"tuner-figures", 2, source.encode(), b"reference",
                                             ctypes.byref(sample_spec), None, ctypes.byref(attr), ctypes.byref(error))
        if not self.stream:
            sys.exit("tuner-figures: cannot record %s (error %d)" % (source, error.value))
        self.starts = []  # sample index of each sound's first sample
        self.arrivals = []  # when the read holding it returned
        self.earliest = None  # the least (arrival - sample index / RATE) of any read: the source's clock
        self.running = True

    def run(self):
        buffer = (ctypes.c_float * self.READ)()
        error = ctypes.c_int(0)
        quiet = RATE  # samples since the last loud one
        position = 0
        while self.running:
            if self.lib.pa_simple_read(self.stream, buffer, ctypes.sizeof(buffer), ctypes.byref(error)) < 0:
                break
            arrived = time.monotonic()
            for i in range(self.READ):
                if abs(buffer[i]) > 0.01:
                    if quiet > 0.2 * RATE:
                        self.starts.append(position + i)
                        self.arrivals.append(arrived)
                    quiet = 0
                else:
                    quiet += 1
            position += self.READ
            clock = arrived - position / RATE
            self.earliest = clock if self.earliest is None else min(self.earliest, clock)

    def moment(self, sample):
        """When the source had `sample` at the soonest it ever delivered one."""
        return self.earliest + sample / RATE


class Feed:
    """`BINARY --listen`, its lines timestamped as they arrive."""

    def __init__(self, name, binary):
        self.name = name
        self.process = subprocess.Popen([binary, "--listen"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = []  # (arrival, feed time, note, Hz)
        self.listening = threading.Event()
        threading.Thread(target=self.read_lines, daemon=True).start()
        threading.Thread(target=self.read_errors, daemon=True).start()

    def read_lines(self):
        for raw in self.process.stdout:
            arrived = time.monotonic()
            fields = raw.decode().rstrip("\n").split("\t")
            self.lines.append((arrived, float(fields[0]), fields[1].split(" / ")[0], float(fields[2])))

    def read_errors(self):
        for raw in self.process.stderr:
            if b"Listening to" in raw:
                self.listening.set()

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def main():
    sink, run = sys.argv[1], sys.argv[2]
    binaries = [arg.split("=", 1) for arg in sys.argv[3:]]
    sequence = tones()
    with tempfile.NamedTemporaryFile(suffix=".raw") as raw:
        raw.write(render(sequence))
        raw.flush()
        # The clock (long fragments), and a reader that asks for what the program's input asks
        # (512 samples) and only looks at the level: how soon any reader of that kind can know.
        reference = Reference(sink + ".monitor", 8192)
        reference.start()
        level = Reference(sink + ".monitor", 512)
        level.start()
        feeds = [Feed(name, binary) for name, binary in binaries]
        for feed in feeds:
            if not feed.listening.wait(10):
                sys.exit("tuner-figures: %s is not listening" % feed.name)
        time.sleep(1)
        before = [feed.cpu_seconds() for feed in feeds]
        time.sleep(SILENCE)
        quiet_cpu = [(feed.cpu_seconds() - b) / SILENCE * 100 for feed, b in zip(feeds, before)]
        for reader in (reference, level):
            reader.starts.clear()
            reader.arrivals.clear()
        before = [feed.cpu_seconds() for feed in feeds]
        began = time.monotonic()
        subprocess.run(["pacat", "--device=" + sink, "--rate=%d" % RATE, "--channels=1", "--format=float32le",
                        "--latency-msec=50", raw.name], check=True)
        time.sleep(0.5)
        span = time.monotonic() - began
        tone_cpu = [(feed.cpu_seconds() - b) / span * 100 for feed, b in zip(feeds, before)]
        for feed in feeds:
            feed.stop()
        reference.running = False
        level.running = False

    # Each tone's start is the one heard nearest to where the sequence puts it after the last tone
    # found (a busy server may stretch the sequence by a dropout).
    heard = [reference.moment(sample) for sample in reference.starts]
    starts = [None] * len(sequence)
    anchor, anchored = (heard[0], 0) if heard else (0, 0)
    for t in heard:
        i = anchored + round((t - anchor) / (TONE + GAP))
        if 0 <= i < len(starts) and starts[i] is None and abs(t - anchor - (i - anchored) * (TONE + GAP)) < 0.3:
            starts[i] = t
            anchor, anchored = t, i
    print("run %s: %d tones played, %d starts heard by the reference reader, %d where expected"
          % (run, len(sequence), len(heard), sum(s is not None for s in starts)))
    for t in heard:
        if t not in starts:
            print("  a sound started off the sequence, %.3f s after the first tone" % (t - heard[0]))
    sequence = [tone for tone, start in zip(sequence, starts) if start is not None]
    starts = [start for start in starts if start is not None]
    seen = [next((a for a in level.arrivals if start - 0.05 < a < start + 0.3), None) for start in starts]
    seen = [1000 * (a - start) for a, start in zip(seen, starts) if a is not None]
    if seen:
        print("  a level reader with 512-sample fragments knows of a start (ms after it): median %.0f, 95%% %.0f, "
              "worst %.0f" % (statistics.median(seen), percentile(seen, 95), max(seen)))
    for feed, quiet, busy in zip(feeds, quiet_cpu, tone_cpu):
        worst, wrong, rates, firsts, missing, above = 0.0, [], [], {}, [], []
        for (wave, f), start in zip(sequence, starts):
            g = [line for line in feed.lines if start <= line[0] < start + TONE + 0.15]
            if not g:
                missing.append("%s %.1f" % (wave, f))
                continue
            firsts.setdefault(wave, []).append(1000 * (g[0][0] - start))
            if f > 83:
                above.append(1000 * (g[0][0] - start))
            settled = [hz for arrived, _, _, hz in g if arrived - start >= 0.3] or [g[-1][3]]
            err = 1200 * math.log2(statistics.median(settled) / f)
            if f >= 41:
                worst = max(worst, abs(err))
            if any(name != expected_name(f) for _, _, name, _ in g):
                wrong.append("%s %.1f: %s" % (wave, f, sorted(set(name for _, _, name, _ in g))))
            if len(g) > 1:
                rates.append((len(g) - 1) / (g[-1][1] - g[0][1]))
        print("  %-4s CPU %.2f %% of one core on the tones, %.2f %% on silence; settled error worst %.3f cents; "
              "wrong names %d; readings/s median %.1f, lowest %.1f"
              % (feed.name, busy, quiet, worst, len(wrong), statistics.median(rates) if rates else 0,
                 min(rates) if rates else 0))
        for w in wrong + ["no reading: " + m for m in missing]:
            print("       " + w)
        every = [ms for values in firsts.values() for ms in values]
        line = "       first reading (ms after the start): all median %.0f, 95%% %.0f, worst %.0f" % (
            statistics.median(every), percentile(every, 95), max(every))
        for wave in ("sine", "square", "sawtooth"):
            if wave in firsts:
                line += "; %s worst %.0f" % (wave, max(firsts[wave]))
        if above:
            line += "; above E2 median %.0f, worst %.0f" % (statistics.median(above), max(above))
        print(line)
        slow = [(ms, wave, f) for (wave, f), start in zip(sequence, starts)
                for ms in [next((1000 * (l[0] - start) for l in feed.lines if start <= l[0] < start + TONE + 0.15), None)]
                if ms is not None and ms > float(os.environ.get("TUNER_SLOW_MS", "100"))]
        if slow:
            print("       over %s ms: " % os.environ.get("TUNER_SLOW_MS", "100") + ", ".join("%s %.1f Hz %.0f ms" % (w, f, ms) for ms, w, f in slow))


if __name__ == "__main__":
    main()
