#!/usr/bin/env python3
"""Orvanta and the peer metronome gtick side by side, both pressed the same way (xdotool clicks on
their Start buttons on one X display) and recorded the same way (parec from the test sink's monitor):

  reference      a click played by a fresh paplay into the sink: the server's and the recording's own
                 path, measured under the same load in the same run
  orvanta start  Start → first click, with the stream open (the last sound ended within 4 s)
  orvanta cold   Start → first click after more than 4 s of silence (the stream closed)
  gtick start    its Start → its first click

and every interval at 40/146/210 bpm for both. Times are from the press (just before xdotool is run)
to the sound's first sample in the recording, so they include the recording path; the table gives each
figure less the reference's median as well.

  measure-peer.py <load name> <rounds> <seconds per tempo>
  measure-peer.py twice <load name> <seconds>   (Orvanta alone, two recorders at once)
Needs DISPLAY with both programs' windows shown (see scripts/measure-peer.sh), PULSE_SERVER and
ORVANTA_TEST_SINK (scripts/audio-server.sh), and the click at resources/Click.wav.
"""
import array
import os
import statistics
import subprocess
import sys
import threading
import time

RATE = 44100
HERE = os.path.dirname(os.path.abspath(__file__))
CLICK = os.path.join(HERE, "..", "resources", "Click.wav")
SINK = os.environ.get("ORVANTA_TEST_SINK", "orvanta_test")

# Window-relative places of the controls (the windows' own layouts at their default sizes).
ORVANTA = {"start": (104, 468), "stop": (253, 468), "up": (110, 148), "down": (110, 160),
           "Largo": (120, 424), "Allegro": (120, 264), "Prestissimo": (120, 200)}
GTICK = {"start": (212, 254), "speed": (370, 109)}


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def window(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True).stdout
    ids = [w for w in out.split() if w]
    if not ids:
        sys.exit(f"measure-peer: no window named {name}")
    # The biggest is the main window (Qt and GTK add small helper windows).
    def area(w):
        geo = subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True, text=True).stdout
        for line in geo.splitlines():
            if "Geometry:" in line:
                x, y = line.split()[-1].split("x")
                return int(x) * int(y)
        return 0
    return max(ids, key=area)


def click(win, place):
    x, y = place
    xdo("mousemove", "--window", win, str(x), str(y), "click", "1")


class Take:
    """A recording of the sink's monitor with a clock: now() is ms since the first data came, on the
    same scale as a sample's place in the recording divided by 44.1 (as the program's own tests do)."""

    def start(self):
        self.data = bytearray()
        self.proc = subprocess.Popen(["parec", f"--device={SINK}.monitor", "--format=float32le", f"--rate={RATE}",
                                      "--channels=1", "--latency-msec=20"], stdout=subprocess.PIPE)
        self.first = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        if not self.first.wait(5):
            sys.exit("measure-peer: the sink cannot be recorded")

    def _read(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            if not self.data:
                self.t0 = time.monotonic()
                self.first.set()
            self.data += chunk

    def now(self):
        return (time.monotonic() - self.t0) * 1000.0

    def stop(self):
        time.sleep(0.3)
        self.proc.terminate()
        self.proc.wait()
        self.reader.join()
        samples = array.array("f")
        samples.frombytes(bytes(self.data[: len(self.data) // 4 * 4]))
        return samples


def onsets(samples, threshold=0.1, gap=2000):
    """Where a sound begins after at least `gap` samples below the threshold."""
    out, quiet = [], gap
    for i, x in enumerate(samples):
        if x > threshold or x < -threshold:
            if quiet >= gap:
                out.append(i)
            quiet = 0
        else:
            quiet += 1
    return out


def first_after(samples, ms):
    for o in onsets(samples):
        if o / (RATE / 1000) >= ms:
            return o / (RATE / 1000) - ms
    return None


def reference():
    take = Take()
    take.start()
    time.sleep(0.3)
    at = take.now()
    subprocess.run(["paplay", f"--device={SINK}", "--latency-msec=10", CLICK])
    return first_after(take.stop(), at)


def press_and_hear(win, start, stop, after=0.4):
    take = Take()
    take.start()
    time.sleep(0.3)
    at = take.now()
    click(win, start)
    time.sleep(after)
    click(win, stop)
    return first_after(take.stop(), at)


def orvanta_tempo(win, bpm):
    if bpm <= 60:
        click(win, ORVANTA["Largo"])
        for _ in range(50 - bpm):
            click(win, ORVANTA["down"])
    elif bpm >= 203:
        click(win, ORVANTA["Prestissimo"])
        for _ in range(bpm - 206):
            click(win, ORVANTA["up"])
    else:
        click(win, ORVANTA["Allegro"])
        for _ in range(bpm - 146):
            click(win, ORVANTA["up"])


def gtick_tempo(win, bpm):
    x, y = GTICK["speed"]
    # The field takes the keys once its window has the focus (a click on Orvanta takes it).
    xdo("windowfocus", "--sync", win)
    xdo("mousemove", "--window", win, str(x), str(y), "click", "--repeat", "3", "1")
    xdo("type", str(bpm))
    xdo("key", "Tab")


def intervals(win, start, stop, seconds):
    take = Take()
    take.start()
    time.sleep(0.3)
    click(win, start)
    time.sleep(seconds)
    click(win, stop)
    found = onsets(take.stop())
    return [b - a for a, b in zip(found, found[1:])]


def underruns(stream):
    """How often the test server has logged the stream named `stream` running dry."""
    try:
        with open(os.environ["ORVANTA_AUDIO_LOG"], errors="replace") as log:
            return sum(f"Underrun on '{stream}'" in line for line in log)
    except (KeyError, OSError):
        return -1


def recorded_twice(load, seconds):
    """Orvanta at 146 bpm recorded by two recorders at once: a gap in one recording only is the
    recording's; a gap in both, the stream's (or the server's), with the server's underrun counts."""
    orvanta = window("^Orvanta$")
    orvanta_tempo(orvanta, 146)
    period = 410 * RATE / 1000
    takes = [Take(), Take()]
    for take in takes:
        take.start()
    before = underruns("Orvanta"), underruns("pacat")
    time.sleep(0.3)
    click(orvanta, ORVANTA["start"])
    time.sleep(seconds)
    click(orvanta, ORVANTA["stop"])
    after = underruns("Orvanta"), underruns("pacat")
    print(f"recorded twice ({load}, {seconds:g} s at 146 bpm): underruns logged by the server:"
          f" Orvanta {after[0] - before[0]}, keep-alive {after[1] - before[1]}")
    for n, take in enumerate(takes, 1):
        found = onsets(take.stop())
        iv = [b - a for a, b in zip(found, found[1:])]
        wrong = [f"#{i + 1}: {v} ({v / period:.2f} periods, at {found[i] / RATE:.2f} s)"
                 for i, v in enumerate(iv) if abs(v - period) > 1]
        print(f"  recorder {n}: {len(iv)} intervals, {len(wrong)} inexact {' '.join(wrong)}")
    sys.stdout.flush()


def main():
    if sys.argv[1] == "twice":
        recorded_twice(sys.argv[2], float(sys.argv[3]))
        return
    load, rounds, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    orvanta, gtick = window("^Orvanta$"), window("^GTick")
    figures = {}

    def add(name, value):
        if value is not None:
            figures.setdefault(name, []).append(value)

    for _ in range(rounds):
        add("reference", reference())
        time.sleep(5)  # more than the 4 s after which Orvanta closes its stream
        add("orvanta cold", press_and_hear(orvanta, ORVANTA["start"], ORVANTA["stop"]))
        time.sleep(0.5)
        add("orvanta start", press_and_hear(orvanta, ORVANTA["start"], ORVANTA["stop"]))
        time.sleep(0.5)
        add("gtick start", press_and_hear(gtick, GTICK["start"], GTICK["start"]))
        time.sleep(0.5)

    ref = statistics.median(figures.get("reference", [0]))
    print(f"press → first click ({load}, {rounds} rounds; ms from the press to the sound in the recording)")
    print(f"  {'figure':<14} {'n':>3} {'min_ms':>7} {'median':>7} {'max_ms':>7} {'median-ref':>10} {'max-ref':>8}")
    for name, v in figures.items():
        print(f"  {name:<14} {len(v):3d} {min(v):7.1f} {statistics.median(v):7.1f} {max(v):7.1f}"
              f" {statistics.median(v) - ref:10.1f} {max(v) - ref:8.1f}")

    print(f"intervals ({load}, {seconds:g} s per tempo; exact = within one sample of the period)")
    print(f"  {'program':<8} {'bpm':>4} {'n':>4} {'inexact':>7} {'>10ms':>6} {'worst_smp':>9} {'first_off':>9}")
    for bpm in (40, 146, 210):
        orvanta_tempo(orvanta, bpm)
        gtick_tempo(gtick, bpm)
        # Orvanta's period is whole milliseconds (60000 ÷ bpm, the fraction dropped); gtick's is not.
        for name, win, start, stop, period in (
                ("orvanta", orvanta, ORVANTA["start"], ORVANTA["stop"], (60000 // bpm) * RATE / 1000),
                ("gtick", gtick, GTICK["start"], GTICK["start"], 60 * RATE / bpm)):
            iv = intervals(win, start, stop, seconds)
            off = [abs(i - period) for i in iv]
            print(f"  {name:<8} {bpm:4d} {len(iv):4d} {sum(o > 1 for o in off):7d}"
                  f" {sum(o > RATE / 100 for o in off):6d} {max(off, default=0):9.1f}"
                  f" {(off[0] if off else 0):9.1f}")
    sys.stdout.flush()


if __name__ == "__main__":
    main()
