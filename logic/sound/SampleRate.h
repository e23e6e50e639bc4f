#pragma once
// The one sample rate of every sound the program makes: notes, clicks and the output stream.

#include <cmath>

namespace Sound {

inline constexpr int kSampleRate = 44100;

// True for a frequency a note can be made of at kSampleRate: a finite number above 0 and below half the
// sample rate. Anything else would sound as noise, or not at all.
inline bool isPlayableFrequency(double hertz)
{
    return std::isfinite(hertz) && hertz > 0.0 && hertz < kSampleRate / 2.0;
}

} // namespace Sound
