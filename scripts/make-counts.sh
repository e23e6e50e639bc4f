#!/usr/bin/env bash
# Makes the metronome's spoken counts in resources/ (or the folder given): count-1.wav ("one") …
# count-12.wav ("twelve"), said on the beats of a count-in bar.
#
# Each is spoken fast by espeak-ng (US English) so that the longest word ends well inside a beat at
# 210 bpm (286 ms), then by sox: made mono, 16-bit, 44 100 Hz; the silence before and after the word cut
# away, so the word starts on the beat; a 2 ms fade-in, a 10 ms fade-out and half a millisecond of exact
# silence at the end; scaled to a peak of -2 dBFS, as the click sounds are (scripts/make-click.py), with
# no dither, so the same words give the same files. The made files are kept in the
# repository: neither tool is needed to build or test the program.
#   Needs: espeak-ng, sox (apt-get install espeak-ng sox)
set -euo pipefail
folder="${1:-resources}"
speed=340 # words a minute
words=(one two three four five six seven eight nine ten eleven twelve)
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for i in "${!words[@]}"; do
  n=$((i + 1))
  espeak-ng -v en-us -s "$speed" -w "$work/raw.wav" "${words[$i]}"
  sox -D "$work/raw.wav" -r 44100 -b 16 -c 1 "$work/trimmed.wav" \
    silence 1 0.002 0.3% reverse silence 1 0.002 0.3% reverse
  sox -D "$work/trimmed.wav" "$folder/count-$n.wav" fade t 0.002 -0 0.010 norm -2 pad 0 0.0005
  length=$(soxi -D "$folder/count-$n.wav")
  # Said on every beat up to 210 bpm, a count must end before the next beat.
  if awk -v l="$length" 'BEGIN { exit !(l > 0.26) }'; then
    echo "count-$n.wav is $length s long: too long for 210 bpm" >&2
    exit 1
  fi
  echo "count-$n.wav: ${words[$i]}, $length s"
done
