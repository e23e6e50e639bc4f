// The sound system's driver and the tuner's input (sound/SoundModule.h), built as orvanta-sound.so
// with sound/PulseDriver.cpp and sound/AudioInput.cpp.
#include "sound/SoundModule.h"

#include "sound/AudioInput.h"
#include "sound/PulseDriver.h"

namespace {
SoundDriver& driver() { return PulseDriver::instance(); }
AudioSource* newInput() { return new AudioInput; }

const SoundModuleApi kApi{SoundModuleApi::kVersion, driver, newInput};
} // namespace

extern "C" __attribute__((visibility("default"))) const SoundModuleApi* orvanta_sound_module() { return &kApi; }
