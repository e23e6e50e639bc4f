/*
 * Keeps the band's phase as a line in time: each reading folds the phase reached so far into
 * m_phase, then restarts the line from now at the new speed.
 */
#include "logic/tuner/Strobe.h"

#include <algorithm>
#include <cmath>

double StrobeDrift::speed(double cents)
{
    if (!std::isfinite(cents))
        return 0;
    return std::clamp(cents, -kFastestCents, kFastestCents) * kStripesPerSecondPerCent;
}

void StrobeDrift::setReading(double cents, bool current, double now)
{
    // The phase is taken before m_time and m_speed change, so it uses the old speed.
    m_phase = phaseAt(now);
    m_time = now;
    m_speed = current ? speed(cents) : 0.0;
}

void StrobeDrift::stop(double now) { setReading(0, false, now); }

double StrobeDrift::phaseAt(double now) const
{
    const double phase = m_phase + m_speed * (now - m_time);
    // The floor wraps both ways: −0.25 becomes 0.75.
    return phase - std::floor(phase);
}
