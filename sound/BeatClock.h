#pragma once
// Where the metronome's beats fall on the audio stream. The beats are counted from the Start: beat k lies
// k beat periods after it, in stream frames at 44 100 per second, rounded to the nearest frame, so the
// heard beats are as even as the audio clock whatever the timer's jitter. A change of period counts
// afresh from the moment of the change.
//
// Every call is given `target`, the stream frame that corresponds to "now" once the output delay is
// added.

#include "sound/SampleRate.h"

#include <cstdint>

class BeatClock {
public:
    static constexpr int kRate = Sound::kSampleRate;
    // The count follows the audio clock. Only when a beat's place and "now" lie further apart than this
    // (the audio clock and the timer's clock drifting apart over a long run, the stream opening or
    // stopping) is the count moved; a timer that fires late within it gives a beat on the count, which
    // the engine sounds at once when its place has passed already.
    static constexpr std::int64_t kDriftTolerance = kRate / 10; // 100 ms

    // Frames from the start of a count to its beat k: k periods of `periodMs`, to the nearest frame.
    static std::int64_t offsetOf(std::int64_t k, int periodMs);

    // Start: a new count whose beat 0 lies at `target`. Returns that frame.
    std::int64_t start(std::int64_t target, int periodMs);
    // The period changed while running: the count restarts at `target`, which is not a beat itself;
    // the next beat lies one new period later.
    void restartCount(std::int64_t target, int periodMs);
    // A firing of the beat timer: the frame of the beat it stands for. Beats missed while the program was
    // held up for more than a period are skipped so the rest keep to the count. (A firing of the timer as
    // it ran before a Start restarted it is the window's to ignore: it comes before the beat thread runs.)
    std::int64_t next(std::int64_t target);

    std::int64_t beatIndex() const { return m_beat; }
    int periodMs() const { return m_periodMs; }
    // How often the count had to be moved since the Start.
    int moves() const { return m_moves; }

private:
    std::int64_t m_anchor = 0;
    std::int64_t m_beat = 0;
    int m_periodMs = 1000;
    int m_moves = 0;
};
