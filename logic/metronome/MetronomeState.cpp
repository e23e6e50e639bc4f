/*
 * Carries the metronome's run state, tempo and place in the bar from one call to the next. The
 * window calls start and the tempo setters, then calls beat once for each beat it sounds, and
 * beat's answer tells it whether that beat takes the accent.
 */
#include "logic/metronome/MetronomeState.h"

#include "logic/metronome/TempoTable.h"

#include <algorithm>

void MetronomeState::start()
{
    m_run = Run::Running;
    restartBar();
}

void MetronomeState::stop()
{
    m_run = Run::Stopped;
}

void MetronomeState::silence()
{
    if (m_run == Run::Running)
        m_run = Run::Silent;
}

bool MetronomeState::stepTempo(int by)
{
    const int next = m_tempo + by;
    if (by == 0 || next < TempoTable::kSlowest || next > TempoTable::kFastest)
        return false;
    m_tempo = next;
    return true;
}

bool MetronomeState::jumpToMarking(int box)
{
    m_tempo = TempoTable::kMarkings[std::size_t(box)].preset;
    return started();
}

std::optional<int> MetronomeState::tap(std::int64_t ms)
{
    const std::optional<int> tapped = taps.tap(ms);
    if (!tapped || *tapped == m_tempo)
        return std::nullopt;
    m_tempo = *tapped;
    return tapped;
}

void MetronomeState::setBeatsPerBar(int beats)
{
    m_beatsPerBar = std::clamp(beats, kFewestBeatsPerBar, kMostBeatsPerBar);
    if (m_position >= m_beatsPerBar)
        m_position = 0;
}

bool MetronomeState::beat(std::optional<bool> firstOfBar)
{
    // A sound saying "not first" while the count stands at 0 moves it on to 1, so the accent is
    // not heard twice.
    if (firstOfBar && m_beatsPerBar > 1) {
        if (*firstOfBar)
            m_position = 0;
        else if (m_position == 0)
            m_position = 1;
    }
    const bool accent = m_position == 0 && m_beatsPerBar > 1;
    // With 4 beats a bar the place runs 0, 1, 2, 3, 0, and only 0 is accented; with 1 beat it
    // stays at 0 and nothing is.
    m_position = (m_position + 1) % m_beatsPerBar;
    return accent;
}
