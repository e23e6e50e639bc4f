#pragma once
// Where the metronome's beats fall on the audio stream. The beats are counted from the Start: beat k lies
// k beat periods after it, in stream frames at 44 100 per second, rounded to the nearest frame, so the
// heard beats are as even as the audio clock whatever the timer's jitter. A change of period counts
// afresh from the moment of the change.
//
// Every call is given `target`, the stream frame that corresponds to "now" once the output delay is
// added, and (for a beat) `earliest`, the first frame the engine can still place a sound at.

#include <cstdint>
#include <optional>

class BeatClock {
public:
    static constexpr int kRate = 44100;
    // Beats whose place has drifted this far past "now" (the audio clock running slow against the
    // timers) are brought back, so a long run never builds up a growing delay.
    static constexpr std::int64_t kAheadTolerance = kRate / 50; // 20 ms

    // Frames from the start of a count to its beat k: k periods of `periodMs`, to the nearest frame.
    static std::int64_t offsetOf(std::int64_t k, int periodMs);

    // Start: a new count whose beat 0 lies at `target`. Returns that frame.
    std::int64_t start(std::int64_t target, int periodMs);
    // The period changed while running: the count restarts at `target`, which is not a beat itself;
    // the next beat lies one new period later.
    void restartCount(std::int64_t target, int periodMs);
    // A firing of the beat timer. Returns the frame of the beat it stands for, or none when it stands for
    // none: the first firing after a Start that comes more than half a period early, which is a firing of
    // the timer as it ran before the Start restarts it. Beats missed while the program was held up are
    // skipped so the rest keep to the count. When the beat's place has passed already, or lies too far
    // ahead (the audio clock and the timer's clock drifting apart, or the stream opening or stopping),
    // the count moves so that this beat falls at `target`.
    std::optional<std::int64_t> next(std::int64_t target, std::int64_t earliest);

    std::int64_t beatIndex() const { return m_beat; }
    int periodMs() const { return m_periodMs; }
    // How often the count had to be moved since the Start.
    int moves() const { return m_moves; }

private:
    std::int64_t m_anchor = 0;
    std::int64_t m_beat = 0;
    int m_periodMs = 1000;
    int m_moves = 0;
    bool m_firstSinceStart = false;
};
