#pragma once
// The tuner's own sounds, rendered with the program's synthesis (logic/sound/Generators): the drone, a
// reference tone that loops until it is stopped, and the soft chime that tells a player the note has
// been in tune for a moment.

#include "logic/sound/Generators.h"
#include "logic/sound/SampleRate.h"

#include <vector>

namespace TunerTones {

// The drone's loop: `samples` hold exactly `cycles` cycles of the tone, so the mixer, which starts the
// loop again at its first sample after its last, plays one unbroken tone at `frequency`.
struct Loop {
    std::vector<float> samples;
    int cycles = 0;
    double frequency = 0; // what sounds: cycles × rate ÷ samples, within 0.003 cent of the asked
};

// The shortest and longest loop, in seconds.
constexpr double kShortestLoop = 0.5;
constexpr double kLongestLoop = 6.0;

// The loop's length in samples for a tone of `frequency` Hz: the one of kShortestLoop … kLongestLoop
// seconds that holds the nearest to a whole number of cycles (relative to its count of cycles).
int loopSamples(double frequency, int rate = Sound::kSampleRate);

// The drone's loop at `frequency` Hz (above 0, below half the rate) in `waveform`, at `gain` (0 … 1) of
// full scale; empty when the frequency is out of range.
Loop drone(double frequency, Waveform waveform, double gain, int rate = Sound::kSampleRate);

// The gain of a volume of `percent` (0 … 100) on the Tuner's slider: (percent ÷ 100)², which the ear
// hears as even steps.
double volumeGain(int percent);

// The in-tune chime: a short, soft two-note bell (E6 and B6), rising in 5 ms and dying away over a
// quarter of a second, at most kChimePeak of full scale.
constexpr double kChimePeak = 0.2;
std::vector<float> chime(int rate = Sound::kSampleRate);

} // namespace TunerTones
