#pragma once
// The sound system's driver and the tuner's input need libpulse, which brings many libraries with it
// (the sound server's client, its file codecs). They live in a module of their own (orvanta-sound.so,
// built from sound/PulseDriver.cpp, sound/AudioInput.cpp and modules/sound.cpp), loaded on a thread of
// its own once the main window shows, so that starting the program does not wait for those libraries
// and the first Start finds the driver ready. Asked for before the load has ended, the driver waits
// for it (a millisecond or two); asked for before the load has begun (no event loop yet, `orvanta
// --listen`), it loads there and then.

#include "sound/AudioInput.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class SoundDriver;

struct SoundModuleApi {
    static constexpr int kVersion = 3;
    int version;
    // The sound system's driver (one for the run).
    SoundDriver& (*driver)();
    // A new input from the default source; owned by the caller.
    AudioSource* (*newInput)();
    // The user's click sound from a file (WAV, FLAC or Ogg, up to 2 s, not silent), mono at 44 100 Hz;
    // false, with why in `error`, when it cannot be used.
    bool (*readClickFile)(const QString& path, std::vector<float>* samples, QString* error);
    // Writes mono samples at 44 100 Hz to `path`, WAV or FLAC by its extension; false, with why in `error`.
    bool (*writeClickTrack)(const QString& path, const std::vector<float>& samples, QString* error);
};

extern "C" const SoundModuleApi* orvanta_sound_module();

namespace SoundModule {
inline const QString kFileName = QStringLiteral("orvanta-sound.so");

// Starts loading the module once the event loop runs (after the window in hand has shown); returns at once.
void loadSoon();
// The sound system's driver. Without the module: a driver that plays nothing (said once on stderr).
SoundDriver& driver();
// The driver once driver() has given it, else nullptr; never waits for the load.
SoundDriver* driverInUse();
// A new input from the default source. Without the module: one that reports no sound server, with why.
std::unique_ptr<AudioSource> newInput();
// The module's readClickFile and writeClickTrack; without the module, false with why.
std::optional<std::vector<float>> readClickFile(const QString& path, QString* error);
bool writeClickTrack(const QString& path, const std::vector<float>& samples, QString* error);
} // namespace SoundModule
