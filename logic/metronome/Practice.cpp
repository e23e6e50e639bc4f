#include "logic/metronome/Practice.h"

#include "logic/metronome/TempoMap.h"

#include <algorithm>
#include <cstdlib>

int SpeedTrainer::tempoOfBar(std::int64_t bar) const
{
    if (!on)
        return from;
    const std::int64_t steps = std::max<std::int64_t>(bar, 0) / std::max(everyBars, 1);
    const std::int64_t distance = std::abs(to - from);
    const std::int64_t moved = std::min<std::int64_t>(steps * std::max(step, 1), distance);
    return int(to >= from ? from + moved : from - moved);
}

std::optional<std::int64_t> SpeedTrainer::nextStepBar(std::int64_t bar) const
{
    if (!on || tempoOfBar(bar) == to)
        return std::nullopt;
    const std::int64_t every = std::max(everyBars, 1);
    return (std::max<std::int64_t>(bar, 0) / every + 1) * every;
}

bool MutedBars::muted(std::int64_t bar) const
{
    if (play > 0 && mute > 0 && bar % (play + mute) >= play)
        return true;
    if (randomPercent <= 0)
        return false;
    // splitmix64 of the seed and the bar: the same answer for the same bar, every time.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (std::uint64_t(bar) + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return int(z % 100) < randomPercent;
}

PracticePlan::PracticePlan(int bpm, const Rhythm& rhythm, const PracticeSetup& setup)
    : m_bpm(bpm), m_rhythm(rhythm.normalised()), m_setup(setup)
{
}

PracticePlan::PracticePlan(std::shared_ptr<const TempoMap> map, int fromSection, const PracticeSetup& setup)
    : m_setup(setup), m_map(std::move(map)), m_fromSection(fromSection)
{
}

// A first draft: the count-in, the trainer and the muted bars over a plain bar, or the map's bars.
PlannedBar PracticePlan::bar(std::int64_t n) const
{
    const std::int64_t counting = m_setup.countIn.bars;
    PlannedBar planned;
    if (m_map)
        planned = m_map->bar(std::max<std::int64_t>(n - counting, 0), m_fromSection);
    else {
        planned.rhythm = m_rhythm;
        const std::int64_t bar = std::max<std::int64_t>(n - counting, 0);
        const int tempo = m_setup.trainer.on ? m_setup.trainer.tempoOfBar(bar) : m_bpm;
        planned.setTempo(tempo);
        planned.startsRun = bar == 0 || (m_setup.trainer.on && m_setup.trainer.tempoOfBar(bar - 1) != tempo);
    }
    if (n < counting) {
        planned.voice = m_setup.countIn.spoken ? PlannedBar::Voice::CountSpoken : PlannedBar::Voice::CountClick;
        planned.startsRun = n == 0;
        planned.setTempo(planned.beatTempo[0]);
        return planned;
    }
    if (n == counting)
        planned.startsRun = true;
    planned.muted = m_setup.gaps.muted(n - counting);
    return planned;
}

std::int64_t PracticePlan::barCount() const
{
    if (!m_map)
        return -1;
    return m_setup.countIn.bars + m_map->barCount(m_fromSection);
}
