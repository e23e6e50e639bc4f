#!/usr/bin/env python3
"""Makes the metronome's two knocks in resources/ (or the folder given):

Click.wav  - the beat: a 25 ms wood-block knock.
Accent.wav - the first beat of a bar: a brighter, longer, fuller knock, so it stands out from the
             click by ear and by its spectrum (its modes lie about an octave and a fifth higher).

A wood block rings at a few inharmonic modes that die away within milliseconds; the strike itself is
a very short burst of noise. Both are summed, shaped by a fast attack, and scaled to a peak of -2 dBFS
so neither knock clips. Mono, 16-bit, 44 100 Hz. The same seeds give the same files every time.
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK = 10 ** (-2 / 20)

CLICK = dict(length=0.025,                       # seconds
             modes=[(1850.0, 1.00, 0.0040),      # (frequency Hz, level, decay time constant s)
                    (2960.0, 0.55, 0.0030),
                    (4420.0, 0.25, 0.0020)],
             strike=(0.35, 0.0008),              # noise level and decay
             seed=7)

ACCENT = dict(length=0.050,
              modes=[(3520.0, 1.00, 0.0110),
                     (5280.0, 0.70, 0.0080),
                     (7390.0, 0.40, 0.0050)],
              strike=(0.45, 0.0010),
              seed=11)


def samples(length, modes, strike, seed):
    rng = random.Random(seed)
    n = int(RATE * length)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(level * math.exp(-t / tau) * math.sin(2 * math.pi * f * t) for f, level, tau in modes)
        v += strike[0] * math.exp(-t / strike[1]) * (rng.random() * 2 - 1)
        v *= min(1.0, t / 0.0003)  # 0.3 ms attack, no step at the start
        out.append(v)
    fade = int(RATE * 0.002)       # the last 2 ms fade to exact silence
    for k in range(fade):
        out[n - 1 - k] *= k / fade
    peak = max(abs(v) for v in out)
    return [v / peak * PEAK for v in out]


def write(path, knock):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples(**knock)))


def main(folder):
    write(os.path.join(folder, "Click.wav"), CLICK)
    write(os.path.join(folder, "Accent.wav"), ACCENT)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources")
