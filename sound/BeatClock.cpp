#include "sound/BeatClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::int64_t BeatClock::offsetOf(std::int64_t k, int periodMs)
{
    // k × periodMs × 44.1, rounded half up, in whole numbers so that no error builds up over a long run.
    return (k * periodMs * (kRate / 100) + 5) / 10;
}

std::int64_t BeatClock::start(std::int64_t target, int periodMs)
{
    m_anchor = target;
    m_beat = 0;
    m_periodMs = periodMs > 0 ? periodMs : 1;
    m_moves = 0;
    m_firstSinceStart = true;
    return target;
}

void BeatClock::restartCount(std::int64_t target, int periodMs)
{
    m_anchor = target;
    m_beat = 0;
    m_periodMs = periodMs > 0 ? periodMs : 1;
}

std::optional<std::int64_t> BeatClock::next(std::int64_t target)
{
    const std::int64_t period = offsetOf(1, m_periodMs);
    const std::int64_t half = period / 2;
    std::int64_t k = m_beat + 1;
    std::int64_t frame = m_anchor + offsetOf(k, m_periodMs);
    const bool firstSinceStart = m_firstSinceStart;
    m_firstSinceStart = false;
    if (firstSinceStart && frame - target > half)
        return std::nullopt;
    if (target - frame > half) {
        // The timer came more than half a beat late: this firing stands for the beat nearest to now.
        const double elapsed = double(target - m_anchor) * 1000.0 / kRate;
        k = std::max(k, std::int64_t(std::llround(elapsed / m_periodMs)));
        frame = m_anchor + offsetOf(k, m_periodMs);
    }
    if (std::abs(frame - target) > kDriftTolerance) {
        m_anchor += target - frame;
        frame = target;
        ++m_moves;
    }
    m_beat = k;
    return frame;
}
