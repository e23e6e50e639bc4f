#pragma once
// Records the clicks and accents the metronome places, on a stream clock the test moves by hand.

#include "sound/Click.h"

#include <QList>

#include <cstdint>

class RecordingClicks : public ClickPlayer {
public:
    static constexpr std::int64_t kLead = 2000;
    std::int64_t now = 1'000'000; // the frame being computed
    bool canPlay = true;
    QList<std::int64_t> played;
    QList<std::int64_t> accents; // the frames of `played` that were accents

    bool prepare() override { return canPlay; }
    std::int64_t targetFrame() override { return now + kLead; }
    void playAt(std::int64_t frame) override { played << frame; }
    void playAccentAt(std::int64_t frame) override
    {
        played << frame;
        accents << frame;
    }

    // Moves the clock on by `ms` milliseconds.
    void advance(double ms) { now += std::int64_t(ms * 44.1); }
};
