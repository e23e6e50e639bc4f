// The practice settings file as the program reads it: any bytes give a set-up within its ranges, a tempo
// map path that is absolute or empty, and what is then written reads back the same.
#include "FuzzFiles.h"

#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/TempoTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = PracticeChoice::defaultPath();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    PracticeChoice::Settings settings;
    {
        const PracticeChoice choice(path);
        settings = choice.settings();
    }
    const PracticeSetup& p = settings.setup;
    const auto within = [](int value, int lo, int hi) { return value >= lo && value <= hi; };
    if (!within(p.countIn.bars, 0, CountIn::kMostBars)
        || !within(p.trainer.from, TempoTable::kSlowest, TempoTable::kFastest)
        || !within(p.trainer.to, TempoTable::kSlowest, TempoTable::kFastest)
        || !within(p.trainer.step, SpeedTrainer::kFewestStep, SpeedTrainer::kMostStep)
        || !within(p.trainer.everyBars, SpeedTrainer::kFewestBars, SpeedTrainer::kMostBars)
        || !within(p.gaps.play, 0, MutedBars::kMostBars) || !within(p.gaps.mute, 0, MutedBars::kMostBars)
        || !within(p.gaps.randomPercent, 0, 100))
        std::abort();
    if (!settings.mapPath.isEmpty() && !settings.mapPath.startsWith(QLatin1Char('/')))
        std::abort();
    // Written as the program writes it, it reads back the same.
    if (!(PracticeChoice::parse(PracticeChoice::lines(settings)) == settings))
        std::abort();
    return 0;
}
