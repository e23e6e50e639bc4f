// The rhythm settings file as the program reads it at start: any bytes give a rhythm within its ranges,
// known sounds and a volume of 0 … 100, and what is then written reads back the same.
#include "FuzzFiles.h"

#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = RhythmChoice::defaultPath();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    RhythmChoice::Settings settings;
    {
        const RhythmChoice choice(path);
        settings = choice.settings();
    }
    const Rhythm& r = settings.rhythm;
    if (!(r == r.normalised()) || r.beats < Rhythm::kFewestBeats || r.beats > Rhythm::kMostBeats)
        std::abort();
    for (const QString& sound : {settings.beatSound, settings.subdivisionSound})
        if (!ClickSounds::isBuiltIn(sound) && !sound.startsWith(QLatin1Char('/')))
            std::abort();
    if (settings.volume < 0 || settings.volume > 100)
        std::abort();
    // Written as the program writes it, it reads back the same.
    if (!(RhythmChoice::parse(RhythmChoice::lines(settings)) == settings))
        std::abort();
    return 0;
}
