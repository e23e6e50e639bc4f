/*
 * Keeps the last tap times in a small array, drops the oldest once it is full, and divides the
 * span from oldest to newest by the intervals between them.
 */
#include "logic/metronome/TapTempo.h"

#include "logic/metronome/TempoTable.h"

#include <algorithm>
#include <cmath>

std::optional<int> TapTempo::tap(std::int64_t ms)
{
    if (m_count > 0) {
        const std::int64_t gap = ms - m_times[m_count - 1];
        if (gap <= 0)
            return std::nullopt;
        if (gap > kPauseMs)
            m_count = 0;
    }
    if (m_count == kIntervals + 1) {
        std::copy(m_times + 1, m_times + m_count, m_times);
        --m_count;
    }
    m_times[m_count++] = ms;
    if (m_count < 2)
        return std::nullopt;
    // Taps at 0, 500 and 1000 ms give a mean of 500 ms, so 120 beats a minute.
    const double meanMs = double(m_times[m_count - 1] - m_times[0]) / double(m_count - 1);
    const auto bpm = int(std::lround(60000.0 / meanMs));
    return std::clamp(bpm, TempoTable::kSlowest, TempoTable::kFastest);
}
