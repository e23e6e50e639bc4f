#!/usr/bin/env python3
"""Renders short instrument notes for the tuner's tests and figures, with fluidsynth and the General MIDI
sound font that Debian packages (fluid-soundfont-gm, freely licensed).

    scripts/make-tuner-recordings.py OUTDIR

Writes OUTDIR/<instrument>-<midi note>.wav (mono, 32-bit float, 44 100 Hz), one note of 2 s each, and
OUTDIR/chord-<a>-<b>.wav with two notes at once; and held notes of 4 s: plucked low strings left to ring
(<name>long-<note>.wav, down to B0 of a five-string bass) and bowed notes with the modulation wheel up, the
sound font's vibrato (<name>vib-<note>.wav). Nothing is downloaded; the same input gives the same files.
"""
import os
import struct
import subprocess
import sys

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# (name, General MIDI program, MIDI notes): plucked, bowed, blown, struck.
INSTRUMENTS = [
    ("guitar", 24, [40, 45, 50, 55, 59, 64]),         # nylon guitar, E2 … E4
    ("bass", 33, [28, 33, 38, 43]),                   # finger bass, E1 … G2
    ("cello", 42, [36, 43, 50, 57]),                  # C2 … A3
    ("violin", 40, [55, 62, 69, 76]),                 # G3 … E5
    ("flute", 73, [72, 79, 84, 91]),                  # C5 … G6
    ("clarinet", 71, [50, 58, 65]),                   # D3 … F4
    ("piano", 0, [24, 36, 48, 60, 72, 84, 96]),       # C1 … C7
]
# Held notes: (name, program, notes, modulation wheel 0 … 127).
HELD = [
    ("guitarlong", 24, [40, 45], 0),                  # nylon guitar E2, A2 left to ring
    ("basslong", 33, [23, 28, 33], 0),                # finger bass B0, E1, A1
    ("cellovib", 42, [36, 43, 57], 64),               # bowed with vibrato (±25 cents) C2, G2, A3
    ("violinvib", 40, [55, 69], 64),                  # G3, A4
]
HELD_SECONDS = 4.0
CHORDS = [(60, 64), (45, 52), (57, 58)]               # C4+E4, A2+E3, A3+Bb3 on the piano
NOTE_SECONDS = 1.6


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(program, notes, seconds=NOTE_SECONDS, modulation=0):
    ticks = 480  # per quarter note, 120 bpm: 960 ticks a second
    on_ticks = int(seconds * 960)
    track = var_len(0) + bytes([0xC0, program])
    if modulation:
        track += var_len(0) + bytes([0xB0, 1, modulation])
    for note in notes:
        track += var_len(0) + bytes([0x90, note, 100])
    for i, note in enumerate(notes):
        track += var_len(on_ticks if i == 0 else 0) + bytes([0x80, note, 0])
    track += var_len(480) + bytes([0xFF, 0x2F, 0])
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks)
    return header + b"MTrk" + struct.pack(">I", len(track)) + track


def render(outdir, name, program, notes, seconds=NOTE_SECONDS, modulation=0):
    mid = os.path.join(outdir, name + ".mid")
    wav = os.path.join(outdir, name + ".wav")
    stereo = wav + ".stereo.wav"
    with open(mid, "wb") as f:
        f.write(midi_file(program, notes, seconds, modulation))
    subprocess.run(["fluidsynth", "-ni", "-q", "-r", "44100", "-g", "0.8", "-R", "0", "-C", "0",
                    "-F", stereo, "-T", "wav", "-O", "float", SOUNDFONT, mid],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["sox", "-V1", stereo, "-e", "floating-point", "-b", "32", wav, "remix", "1,2", "trim", "0", "%.1f" % (seconds + 0.8)], check=True)
    os.remove(stereo)
    os.remove(mid)


def main():
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    for name, program, notes in INSTRUMENTS:
        for note in notes:
            render(outdir, "%s-%d" % (name, note), program, [note])
    for name, program, notes, modulation in HELD:
        for note in notes:
            render(outdir, "%s-%d" % (name, note), program, [note], HELD_SECONDS, modulation)
    for a, b in CHORDS:
        render(outdir, "chord-%d-%d" % (a, b), 0, [a, b])


if __name__ == "__main__":
    main()
