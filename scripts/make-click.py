#!/usr/bin/env python3
"""Makes resources/Click.wav, the metronome's click: a 25 ms wood-block knock.

A wood block rings at a few inharmonic modes that die away within milliseconds; the strike itself is
a very short burst of noise. Both are summed, shaped by a fast attack, and scaled to a peak of -2 dBFS
so the click never clips. Mono, 16-bit, 44 100 Hz. The same seed gives the same file every time.
"""
import math
import random
import struct
import sys
import wave

RATE = 44100
LENGTH = 0.025                     # seconds
MODES = [(1850.0, 1.00, 0.0040),   # (frequency Hz, level, decay time constant s)
         (2960.0, 0.55, 0.0030),
         (4420.0, 0.25, 0.0020)]
STRIKE = (0.35, 0.0008)            # noise level and decay
PEAK = 10 ** (-2 / 20)


def samples():
    rng = random.Random(7)
    n = int(RATE * LENGTH)
    out = []
    for i in range(n):
        t = i / RATE
        v = sum(level * math.exp(-t / tau) * math.sin(2 * math.pi * f * t) for f, level, tau in MODES)
        v += STRIKE[0] * math.exp(-t / STRIKE[1]) * (rng.random() * 2 - 1)
        v *= min(1.0, t / 0.0003)  # 0.3 ms attack, no step at the start
        out.append(v)
    fade = int(RATE * 0.002)       # the last 2 ms fade to exact silence
    for k in range(fade):
        out[n - 1 - k] *= k / fade
    peak = max(abs(v) for v in out)
    return [v / peak * PEAK for v in out]


def main(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in samples()))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/Click.wav")
