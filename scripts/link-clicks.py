#!/usr/bin/env python3
"""Finds the clicks of two programs recorded side by side (Orvanta on the left channel, LinkHut on the
right, one stereo 16-bit WAV, so both are on one sample clock) and compares them, for
scripts/link-test.sh and scripts/measure-link.sh.

    link-clicks.py clicks REC.wav [FROM TO]     every click: channel, second, peak
    link-clicks.py period REC.wav FROM TO MS    Orvanta's clicks in FROM … TO: how many, the worst
                                                 distance of an interval from MS, the median
                                                 interval and the mean (first to last), in ms
    link-clicks.py followed REC.wav AFTER MS [TOL]
                                                the first click of each program after AFTER s that
                                                 follows one MS ms before it, and so does the
                                                 next (LinkHut's within 3 ms, Orvanta's within
                                                 TOL, default 3), and how many beats Orvanta's
                                                 came after LinkHut's
    link-clicks.py accents REC.wav FROM TO      LinkHut's bar lines (its higher click) and whether
                                                 Orvanta's click there is its accent (the sound
                                                 heard on one click in BEATS, told by its shape)
    link-clicks.py compare REC.wav FROM TO [LATE]
                                                Orvanta's clicks against LinkHut's nearest, in ms:
                                                 count, median and worst distance, median interval of
                                                 each, and how many of Orvanta's clicks had no partner;
                                                 with LATE (the seconds, comma-separated, at which the
                                                 sound server ran its graph late) also the worst of
                                                 the clicks outside the 3 s after each
A click starts where the channel first rises above a tenth of its loudest after 40 ms of quiet.
"""
import statistics
import sys
import wave


def read(path):
    """The samples of a stereo 16-bit WAV, also one still being written (its sizes not yet filled in)."""
    import array
    import struct

    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    at, rate, body = 12, 0, b""
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if kind == b"fmt ":
            channels = struct.unpack("<H", data[at + 10:at + 12])[0]
            rate = struct.unpack("<I", data[at + 12:at + 16])[0]
            bits = struct.unpack("<H", data[at + 22:at + 24])[0]
            if channels != 2 or bits != 16:
                sys.exit(f"{path}: expected stereo 16-bit")
        if kind == b"data":
            body = data[at + 8:]
            if 0 < size < len(body):
                body = body[:size]
            break
        at += 8 + size + (size & 1)
    body = body[: len(body) // 4 * 4]
    samples = array.array("h", body)
    return rate, samples[0::2], samples[1::2]


def clicks(channel, rate):
    loudest = max((abs(s) for s in channel), default=0)
    if loudest < 300:
        return []
    threshold = loudest / 10
    quiet = int(0.040 * rate)
    found, last = [], -quiet
    for i, s in enumerate(channel):
        if abs(s) > threshold:
            if i - last >= quiet:
                found.append(i / rate)
            last = i
    return found


def within(times, lo, hi):
    return [t for t in times if lo <= t < hi]


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    what, path = sys.argv[1], sys.argv[2]
    rate, left, right = read(path)
    lo = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0
    hi = float(sys.argv[4]) if len(sys.argv) > 4 else 1e9
    ours, theirs = within(clicks(left, rate), lo, hi), within(clicks(right, rate), lo, hi)
    if what == "clicks":
        for t in ours:
            print(f"orvanta {t:.6f}")
        for t in theirs:
            print(f"linkhut {t:.6f}")
        return
    if what == "accents":
        def shape(channel, t):
            # Zero crossings and peak of the click's first 10 ms.
            i = int(t * rate)
            part = channel[i:i + int(0.010 * rate)]
            crossings = sum(1 for a, b in zip(part, part[1:]) if (a < 0) != (b < 0))
            return crossings, max(abs(x) for x in part)

        def minority(channel, times, key):
            values = [shape(channel, t)[key] for t in times]
            if not values:
                return set()
            cut = (min(values) + max(values)) / 2
            high = {t for t, v in zip(times, values) if v > cut}
            low = set(times) - high
            return high if len(high) <= len(low) else low

        downbeats = sorted(minority(right, theirs, 0))
        ours_accented = set(minority(left, ours, 0)) | set(minority(left, ours, 1))
        matched = 0
        for t in downbeats:
            nearest = min(ours, key=lambda u: abs(u - t), default=None)
            if nearest is not None and abs(nearest - t) < 0.05 and nearest in ours_accented:
                matched += 1
        print(f"bar lines {len(downbeats)} with Orvanta's accent {matched}")
        return
    if what == "followed":
        period = float(sys.argv[4])
        tolerance = float(sys.argv[5]) if len(sys.argv) > 5 else 3.0

        def first(times, tolerance):
            def near(a, b):
                return abs((b - a) * 1000 - period) <= tolerance

            for a, b, c in zip(times, times[1:], times[2:]):
                if a >= lo and near(a, b) and near(b, c):
                    return b
            return None

        hut, us = first(theirs, 3.0), first(ours, tolerance)
        if hut is None or us is None:
            print(f"linkhut {hut} orvanta {us} beats nan")
        else:
            print(f"linkhut {hut:.4f} orvanta {us:.4f} beats {(us - hut) * 1000 / period:.2f}")
        return
    if what == "period":
        period = float(sys.argv[5])
        gaps = [(b - a) * 1000 for a, b in zip(ours, ours[1:])]
        worst = max((abs(g - period) for g in gaps), default=float("nan"))
        median = statistics.median(gaps) if gaps else float("nan")
        mean = (ours[-1] - ours[0]) * 1000 / len(gaps) if gaps else float("nan")
        print(f"clicks {len(ours)} worst {worst:.3f} median {median:.3f} mean {mean:.3f}")
        return
    if what != "compare":
        sys.exit(__doc__)
    distances, alone = [], 0
    for t in ours:
        nearest = min(theirs, key=lambda u: abs(u - t), default=None)
        if nearest is None or abs(nearest - t) > 0.1:
            alone += 1
            continue
        distances.append(((t - nearest) * 1000, t))

    def interval(times):
        gaps = [b - a for a, b in zip(times, times[1:])]
        return statistics.median(gaps) * 1000 if gaps else 0.0

    if distances:
        absolute = [abs(d) for d, _ in distances]
        line = (f"count {len(distances)} median {statistics.median(absolute):.3f} worst {max(absolute):.3f} "
                f"mean {statistics.mean(d for d, _ in distances):+.3f} ours {interval(ours):.3f} "
                f"theirs {interval(theirs):.3f} unmatched {alone} clicks {len(ours)} {len(theirs)}")
        if len(sys.argv) > 5:
            late = [float(x) for x in sys.argv[5].split(",") if x]
            calm = [abs(d) for d, t in distances if not any(0 <= t - u <= 3.0 for u in late)]
            line += (f" late-cycles {len(late)} outside-them count {len(calm)} worst "
                     f"{max(calm) if calm else float('nan'):.3f}")
        print(line)
    else:
        print(f"count 0 median nan worst nan mean nan ours {interval(ours):.3f} theirs {interval(theirs):.3f} "
              f"unmatched {alone} clicks {len(ours)} {len(theirs)}")


if __name__ == "__main__":
    main()
