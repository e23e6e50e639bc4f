#pragma once
// The metronome's click: the sound resource ":/Click.wav", and the accent that marks the first beat of a
// bar, ":/Accent.wav", each decoded once on first use and kept for the run; and the player that places
// them on the audio stream at a beat's frame.

#include "sound/SampleRate.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace Click {

inline constexpr int kRate = Sound::kSampleRate;

// Decodes a sound file held in memory (WAV, or anything libsndfile reads) into mono floats at
// 44 100 samples per second. Returns nothing, and says why in `error`, when it cannot.
std::vector<float> decode(const QByteArray& file, QString* error = nullptr);

// The click, decoded from the program's resources on the first call; every later call returns the same
// sound without decoding again. Empty when the resource cannot be decoded (the metronome then runs
// without a click).
const std::vector<float>& sound();
// The accent, the same way (":/Accent.wav"); empty when it cannot be decoded.
const std::vector<float>& accentSound();

} // namespace Click

// Where the metronome's clicks go: the audio engine, or a test's recorder.
class ClickPlayer {
public:
    virtual ~ClickPlayer() = default;

    // Makes ready to play (the click decoded, the stream open). False while clicks cannot sound.
    virtual bool prepare() = 0;
    // The stream frame for a sound that should start now: the frame being computed now plus room for the
    // user-interface thread being late. It is heard the stream's output delay later.
    virtual std::int64_t targetFrame() = 0;
    // Plays the click from stream frame `frame` on.
    virtual void playAt(std::int64_t frame) = 0;
    // Plays the accent, which marks the first beat of a bar, from stream frame `frame` on.
    virtual void playAccentAt(std::int64_t frame) = 0;

    // The engine's player, unless a test installed another.
    static ClickPlayer& current();
    // Installs `player` (not owned) in place of the engine's; nullptr restores the engine's.
    static void install(ClickPlayer* player);
};
