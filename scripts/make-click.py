#!/usr/bin/env python3
"""Makes the metronome's click sounds in resources/ (or the folder given), each a beat's sound and
its accent variant (played on accented and strong beats):

Click.wav, Accent.wav           - the wood block, the sound the metronome has always had: a 25 ms
                                  knock, and a brighter, longer, fuller one (its modes lie about an
                                  octave and a fifth higher).
Rim.wav, RimAccent.wav          - a side-stick click on a snare's rim, and a rimshot (stick on rim and
                                  head at once: the crack with the drum's body under it).
Clave.wav, ClaveAccent.wav      - two hardwood sticks: an almost pure ringing tone, the accent higher.
HiHat.wav, HiHatAccent.wav      - a closed hi-hat's tick of bright metallic noise; the accent a little
                                  looser and longer.
Beep.wav, BeepAccent.wav        - an electronic metronome's sine beep, the accent a fifth higher.

A struck wooden or metal body rings at a few inharmonic modes that die away within milliseconds; the
strike itself is a very short burst of noise. Both are summed, shaped by a fast attack, and scaled to
a peak of -2 dBFS so no sound clips. Every sound is at most 60 ms, ends in exact silence, and is mono,
16-bit, 44 100 Hz. The same seeds give the same files every time.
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


# The other sounds: modes and a strike as the wood block's, and what sets each apart: a band of
# metallic noise (the hi-hat), a drum's low body under the strike (the rimshot), a steady tone (the beep).
RIM = dict(length=0.040,
           modes=[(1720.0, 1.00, 0.0035),         # the rim's ring, short and hard
                  (3410.0, 0.60, 0.0025),
                  (5230.0, 0.35, 0.0018)],
           strike=(0.90, 0.0012),                 # the stick's crack: most of the sound
           bright=1,
           seed=21)

RIM_ACCENT = dict(length=0.060,
                  modes=[(1720.0, 0.80, 0.0040),
                         (3410.0, 0.50, 0.0030),
                         (190.0, 0.90, 0.0160),   # the drum head under the rim
                         (330.0, 0.45, 0.0110)],
                  strike=(1.20, 0.0020),
                  bright=1,
                  seed=23)

CLAVE = dict(length=0.045,
             modes=[(2490.0, 1.00, 0.0120),       # one clear ringing tone
                    (6860.0, 0.08, 0.0030)],
             strike=(0.10, 0.0004),
             seed=31)

CLAVE_ACCENT = dict(length=0.060,
                    modes=[(3140.0, 1.00, 0.0160),  # about four semitones higher, and longer
                           (8650.0, 0.08, 0.0040)],
                    strike=(0.12, 0.0005),
                    seed=37)

HIHAT = dict(length=0.035,
             modes=[(6130.0, 0.20, 0.0050),       # a little of the cymbal's metal in the noise
                    (8210.0, 0.15, 0.0040),
                    (10570.0, 0.12, 0.0030)],
             strike=(1.00, 0.0060),
             bright=2,                            # the noise's low part filtered away
             seed=41)

HIHAT_ACCENT = dict(length=0.060,
                    modes=[(6130.0, 0.25, 0.0090),
                           (8210.0, 0.20, 0.0070),
                           (10570.0, 0.15, 0.0050)],
                    strike=(1.00, 0.0130),
                    bright=2,
                    seed=43)

BEEP = dict(length=0.030, frequency=1000.0)
BEEP_ACCENT = dict(length=0.040, frequency=1500.0)


def struck(length, modes, strike, seed, bright=0):
    """Modes and a noise strike as samples() makes them; the noise made brighter by taking the
    difference of successive values `bright` times (each lifts its spectrum by 6 dB an octave)."""
    rng = random.Random(seed)
    n = int(RATE * length)
    out = []
    last = [0.0] * (bright + 1)
    for i in range(n):
        t = i / RATE
        v = sum(level * math.exp(-t / tau) * math.sin(2 * math.pi * f * t) for f, level, tau in modes)
        noise = rng.random() * 2 - 1
        for order in range(bright):
            noise, last[order] = (noise - last[order]) / 2, noise
        v += strike[0] * math.exp(-t / strike[1]) * noise
        v *= min(1.0, t / 0.0003)  # 0.3 ms attack, no step at the start
        out.append(v)
    fade = int(RATE * 0.002)       # the last 2 ms fade to exact silence
    for k in range(fade):
        out[n - 1 - k] *= k / fade
    peak = max(abs(v) for v in out)
    return [v / peak * PEAK for v in out]


def beep(length, frequency):
    """A sine tone with 1 ms raised-cosine edges, as an electronic metronome sounds."""
    n = int(RATE * length)
    edge = int(RATE * 0.001)
    out = []
    for i in range(n):
        v = math.sin(2 * math.pi * frequency * i / RATE)
        if i < edge:
            v *= 0.5 - 0.5 * math.cos(math.pi * i / edge)
        elif i >= n - edge:
            v *= 0.5 - 0.5 * math.cos(math.pi * (n - 1 - i) / edge)
        out.append(v)
    peak = max(abs(v) for v in out)
    return [v / peak * PEAK for v in out]


def write_samples(path, values):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * 32767))) for v in values))


def write(path, knock):
    write_samples(path, samples(**knock))


def main(folder):
    write(os.path.join(folder, "Click.wav"), CLICK)
    write(os.path.join(folder, "Accent.wav"), ACCENT)
    for name, normal, accent in (("Rim", RIM, RIM_ACCENT), ("Clave", CLAVE, CLAVE_ACCENT),
                                 ("HiHat", HIHAT, HIHAT_ACCENT)):
        write_samples(os.path.join(folder, name + ".wav"), struck(**normal))
        write_samples(os.path.join(folder, name + "Accent.wav"), struck(**accent))
    write_samples(os.path.join(folder, "Beep.wav"), beep(**BEEP))
    write_samples(os.path.join(folder, "BeepAccent.wav"), beep(**BEEP_ACCENT))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources")
