#pragma once
// Tap tempo: the tempo a player taps. Each tap gives its time in milliseconds on a steady clock; from the
// second tap on, the tempo is 60000 / the mean of the last (up to four) intervals, rounded to whole beats
// per minute and held to 40 … 210. A pause of more than two seconds starts a new measurement.

#include <cstdint>
#include <optional>

class TapTempo {
public:
    static constexpr std::int64_t kPauseMs = 2000; // a longer gap starts a new measurement
    static constexpr int kIntervals = 4;           // the tempo is the mean of at most this many intervals

    // A tap at `ms`. The new tempo, or nothing while the measurement has only its first tap. A tap that
    // comes no later than the one before (a bounce of the same press) is ignored.
    std::optional<int> tap(std::int64_t ms);
    // Forgets the taps: the next tap starts a new measurement.
    void reset() { m_count = 0; }

    // Taps in the current measurement (at most kIntervals + 1 are kept).
    int taps() const { return m_count; }

private:
    std::int64_t m_times[kIntervals + 1] = {};
    int m_count = 0;
};
