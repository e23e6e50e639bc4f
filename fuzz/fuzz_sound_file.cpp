// The user's click sound as the sound module reads it: any bytes are either refused with a reason or
// give a click of 1 to 2 s' worth of samples at 44.1 kHz, every one a number, loud enough to be heard.
#include "FuzzFiles.h"

#include "sound/SoundFiles.h"

#include <cmath>

namespace {
QString g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    g_path = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/click.sound");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzFiles::put(g_path, data, size);
    std::vector<float> samples;
    QString error;
    if (!SoundFiles::readClick(g_path, &samples, &error)) {
        if (error.isEmpty() || !samples.empty())
            std::abort();
        return 0;
    }
    // Two seconds at 44.1 kHz, and what resampling may add at its end.
    if (samples.empty() || samples.size() > 2 * 44100 + 2)
        std::abort();
    float peak = 0;
    for (float x : samples) {
        if (!std::isfinite(x))
            std::abort();
        peak = std::max(peak, std::abs(x));
    }
    if (peak < 0.001f)
        std::abort();
    return 0;
}
