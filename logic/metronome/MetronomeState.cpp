#include "logic/metronome/MetronomeState.h"

#include "app/Module1.h"
#include "logic/metronome/TempoTable.h"

#include <algorithm>

void MetronomeState::start()
{
    Module1::TickRun = true;
    m_run = Run::Running;
    restartBar();
}

void MetronomeState::stop()
{
    Module1::TickRun = false;
    m_run = Run::Stopped;
}

void MetronomeState::silence()
{
    if (m_run == Run::Running)
        m_run = Run::Silent;
}

int MetronomeState::tempo() { return Module1::MyBeat; }

bool MetronomeState::stepTempo(int by)
{
    const int next = Module1::MyBeat + by;
    if (by == 0 || next < TempoTable::kSlowest || next > TempoTable::kFastest)
        return false;
    Module1::MyBeat = next;
    return true;
}

bool MetronomeState::jumpToMarking(int box)
{
    Module1::MyBeat = TempoTable::kMarkings[std::size_t(box)].preset;
    return Module1::TickRun;
}

std::optional<int> MetronomeState::tap(std::int64_t ms)
{
    const std::optional<int> tapped = taps.tap(ms);
    if (!tapped || *tapped == Module1::MyBeat)
        return std::nullopt;
    Module1::MyBeat = *tapped;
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
    if (firstOfBar && m_beatsPerBar > 1) {
        if (*firstOfBar)
            m_position = 0;
        else if (m_position == 0)
            m_position = 1;
    }
    const bool accent = m_position == 0 && m_beatsPerBar > 1;
    m_position = (m_position + 1) % m_beatsPerBar;
    return accent;
}
