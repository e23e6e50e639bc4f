#include "logic/metronome/TempoTable.h"

std::optional<int> TempoTable::boxOf(int bpm)
{
    for (int box = 0; box < int(kMarkings.size()); ++box) {
        if (bpm >= kMarkings[box].from && bpm <= kMarkings[box].to)
            return box;
    }
    return std::nullopt;
}

int TempoTable::beatPeriodMs(int bpm)
{
    // The tempo never leaves 40 … 210; a zero (before the window opens) must not divide by zero.
    return bpm > 0 ? 60000 / bpm : 60000;
}
