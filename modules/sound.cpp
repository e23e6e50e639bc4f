// The sound system's driver and the tuner's input (sound/SoundModule.h), built as orvanta-sound.so
// with sound/PulseDriver.cpp and sound/AudioInput.cpp.
#include "sound/SoundModule.h"

#include "sound/AudioInput.h"
#include "sound/PulseDriver.h"

namespace {
SoundDriver& driver() { return PulseDriver::instance(); }
AudioSource* newInput() { return new AudioInput; }
// First draft: the sound files come with libsndfile.
bool readClickFile(const QString&, std::vector<float>*, QString* error)
{
    if (error)
        *error = QStringLiteral("sound files cannot be read yet");
    return false;
}
bool writeClickTrack(const QString&, const std::vector<float>&, QString* error)
{
    if (error)
        *error = QStringLiteral("sound files cannot be written yet");
    return false;
}

const SoundModuleApi kApi{SoundModuleApi::kVersion, driver, newInput, readClickFile, writeClickTrack};
} // namespace

extern "C" __attribute__((visibility("default"))) const SoundModuleApi* orvanta_sound_module() { return &kApi; }
