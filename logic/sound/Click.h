#pragma once
// The metronome's click: the sound resource ":/Click.wav", and the accent that marks the first beat of a
// bar, ":/Accent.wav", each decoded once on first use and kept for the run.

#include "logic/sound/SampleRate.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Click {

inline constexpr int kRate = Sound::kSampleRate;

// Decodes a WAV file held in memory (integer PCM of 8 to 32 bits, or floats; any rate and number of
// channels; its first second at most) into mono floats at 44 100 samples per second. Returns nothing, and says why in `error`, when it cannot.
std::vector<float> decode(const QByteArray& file, QString* error = nullptr);

// Decodes the sound resource `name` (":/Click.wav"); empty, said on stderr naming it as `what`, when it
// cannot be read.
std::vector<float> loadResource(const char* name, const char* what);

// The click, decoded from the program's resources on the first call; every later call returns the same
// sound without decoding again. Empty when the resource cannot be decoded (the metronome then runs
// without a click).
const std::vector<float>& sound();
// The accent, the same way (":/Accent.wav"); empty when it cannot be decoded.
const std::vector<float>& accentSound();

} // namespace Click
