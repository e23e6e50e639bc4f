/*
 * Clamps the bar length and steps the beat round the bar, reporting only each bar's first beat as
 * accented.
 */
#include "mainwindow/MetronomeState.h"

#include <algorithm>

void MetronomeState::setBeatsPerBar(int beats)
{
    m_beatsPerBar = std::clamp(beats, kFewestBeatsPerBar, kMostBeatsPerBar);
    if (m_position >= m_beatsPerBar)
        m_position = 0;
}

bool MetronomeState::beat()
{
    const bool accent = m_position == 0 && m_beatsPerBar > 1;
    m_position = (m_position + 1) % m_beatsPerBar;
    return accent;
}
