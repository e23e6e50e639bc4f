#pragma once
// A click track: what the mixer renders for a number of bars of the metronome, offline, sample for
// sample as it renders them for playing.

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/Rhythm.h"

#include <vector>

namespace ClickTrack {

struct Sounds {
    std::vector<float> beat, beatAccent;
    std::vector<float> subdivision, subdivisionAccent;
};

// `bars` bars of `rhythm` at `bpm`, at `volume` (0 … 1), 44 100 frames a second, mono: from the first
// beat to the frame where the beat after the last bar would be, or on to the end of the clicks that ring
// past it. Sample for sample what the mixer renders for a train started with these sounds, volume and
// rhythm and stopped on that frame, in blocks of any size. Empty subdivision sounds: the beat's sounds.
std::vector<float> render(const Rhythm& rhythm, int bpm, int bars, const Sounds& sounds, float volume);
// Frames from the first beat of `plan` to the bar line after its first `bars` bars (all of them when it
// holds fewer): how long its click track is before the last clicks ring out.
std::int64_t planFrames(const BarPlan& plan, std::int64_t bars);
// The first `bars` bars of `plan` (all of them when it holds fewer), the same way: what the mixer renders
// for a train started with Mixer::startPlan, with `counts` as its spoken counts.
std::vector<float> render(const BarPlan& plan, std::int64_t bars, const Sounds& sounds, float volume,
                          const std::vector<std::vector<float>>& counts = {});

} // namespace ClickTrack
