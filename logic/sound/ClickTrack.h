#pragma once
// A click track: what the mixer renders for a number of bars of the metronome, offline, sample for
// sample as it renders them for playing.

#include "logic/metronome/Rhythm.h"

#include <vector>

namespace ClickTrack {

struct Sounds {
    std::vector<float> beat, beatAccent;
    std::vector<float> subdivision, subdivisionAccent;
};

// `bars` bars of `rhythm` at `bpm`, at `volume` (0 … 1), 44 100 frames a second, mono; the last click
// rings out to its end.
std::vector<float> render(const Rhythm& rhythm, int bpm, int bars, const Sounds& sounds, float volume);

} // namespace ClickTrack
