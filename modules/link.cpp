// The shared session (sound/LinkSession.h), built as orvanta-link.so with sound/LinkSession.cpp and
// Ableton Link's headers.
#include "sound/LinkSession.h"

namespace {
const LinkModuleApi kApi{LinkModuleApi::kVersion, LinkModule::joinHere};
} // namespace

extern "C" __attribute__((visibility("default"))) const LinkModuleApi* orvanta_link_module() { return &kApi; }
