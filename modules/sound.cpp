// The sound system's driver, the tuner's input and the sound files (sound/SoundModule.h), built as
// orvanta-sound.so with sound/PulseDriver.cpp, sound/AudioInput.cpp and sound/SoundFiles.cpp.
#include "sound/SoundModule.h"

#include "sound/AudioInput.h"
#include "sound/PulseDriver.h"
#include "sound/SoundFiles.h"

namespace {
SoundDriver& driver() { return PulseDriver::instance(); }
AudioSource* newInput() { return new AudioInput; }
bool readClickFile(const QString& path, std::vector<float>* samples, QString* error)
{
    return SoundFiles::readClick(path, samples, error);
}
bool writeClickTrack(const QString& path, const std::vector<float>& samples, QString* error)
{
    return SoundFiles::writeTrack(path, samples, error);
}

const SoundModuleApi kApi{SoundModuleApi::kVersion, driver, newInput, readClickFile, writeClickTrack};
} // namespace

extern "C" __attribute__((visibility("default"))) const SoundModuleApi* orvanta_sound_module() { return &kApi; }
