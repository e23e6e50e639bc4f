#include "logic/metronome/Practice.h"

#include "logic/metronome/TempoMap.h"

#include <algorithm>
#include <cstdlib>

int SpeedTrainer::tempoOfBar(std::int64_t bar) const
{
    if (!on)
        return from;
    const std::int64_t steps = std::max<std::int64_t>(bar, 0) / std::max(everyBars, 1);
    const std::int64_t distance = std::abs(std::int64_t(to) - from);
    // Steps beyond the distance change nothing; counting them first keeps a bar far on from overflowing.
    const std::int64_t moved = std::min(std::min(steps, distance) * std::max(step, 1), distance);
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
    m_setup.countIn.bars = std::clamp(m_setup.countIn.bars, 0, CountIn::kMostBars);
}

PracticePlan::PracticePlan(std::shared_ptr<const TempoMap> map, int fromSection, const PracticeSetup& setup)
    : m_setup(setup), m_map(std::move(map))
{
    m_setup.countIn.bars = std::clamp(m_setup.countIn.bars, 0, CountIn::kMostBars);
    m_setup.trainer.on = false;
    if (m_map)
        m_fromSection = std::clamp(fromSection, 0, std::max(int(m_map->sections().size()) - 1, 0));
}

// Bar `bar` of the music itself, counted from 0 after the count-in.
PlannedBar PracticePlan::musicBar(std::int64_t bar) const
{
    if (m_map) {
        // Past the map's end (asked for all the same) the last bar stands.
        const std::int64_t bars = m_map->barCount(m_fromSection);
        return m_map->bar(std::clamp<std::int64_t>(bar, 0, std::max<std::int64_t>(bars - 1, 0)), m_fromSection);
    }
    PlannedBar planned;
    planned.rhythm = m_rhythm;
    const SpeedTrainer& trainer = m_setup.trainer;
    const int tempo = trainer.on ? trainer.tempoOfBar(bar) : m_bpm;
    planned.setTempo(tempo);
    planned.startsRun = bar == 0 || (trainer.on && trainer.tempoOfBar(bar - 1) != tempo);
    return planned;
}

PlannedBar PracticePlan::bar(std::int64_t n) const
{
    n = std::max<std::int64_t>(n, 0);
    const std::int64_t counting = m_setup.countIn.bars;
    if (n < counting) {
        // The count-in: the first bar's meter (its beats and groups, no subdivisions) at the tempo of its
        // first beat, one run from its first bar to the music.
        const PlannedBar first = musicBar(0);
        PlannedBar planned;
        planned.rhythm = Rhythm::grouped(first.rhythm.groupList()).value_or(Rhythm::standard(first.rhythm.beats));
        planned.setTempo(first.beatTempo[0]);
        planned.voice = m_setup.countIn.spoken ? PlannedBar::Voice::CountSpoken : PlannedBar::Voice::CountClick;
        planned.startsRun = n == 0;
        planned.barInSection = n;
        return planned;
    }
    PlannedBar planned = musicBar(n - counting);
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
