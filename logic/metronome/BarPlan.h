#pragma once
// What the metronome plays bar by bar when a tempo or a bar changes on its own as it plays: a count-in,
// a speed trainer, muted bars, a song's tempo map. A plan answers for any bar, from any thread, always the
// same way, so what is played, played again after a change and written to a click track is one sound.
//
// Where beats fall: bar 0 starts at the train's first frame; each beat lasts 60 / its tempo seconds. The
// mixer places beats by summing their periods from the last bar that starts a run (`startsRun`): within
// a run of bars at one constant whole tempo the beats fall exactly as a plain train's do (beat k of the
// run at k × 60/bpm seconds from its first bar line, rounded half up to a frame), so nothing drifts; a
// gradual change sums its beats' periods from its first bar line, so every beat is within half a frame
// of the tempo curve. A run's first bar line is the frame the bar before it ended on.

#include "logic/metronome/Rhythm.h"

#include <array>
#include <cstdint>

struct PlannedBar {
    enum class Voice {
        Metronome,   // the metronome's own sounds, at the beats' levels
        CountClick,  // a count-in bar in the accent click, every beat
        CountSpoken, // a count-in bar in spoken counts ("one", "two", …), beat i saying i + 1
    };

    Rhythm rhythm = Rhythm::standard(4);
    // Each beat's tempo in beats a minute (a gradual change has fractional ones); beats past
    // rhythm.beats are unused. A bar at one tempo gives every beat the same.
    std::array<double, Rhythm::kMostBeats> beatTempo{};
    // The bar begins a run: the bar before it was at another constant tempo, or this is the first bar,
    // a count-in's end, a section's first bar or a step of the trainer.
    bool startsRun = false;
    // Heard as nothing; its beats are still published (with `muted`), so the flash may show them.
    bool muted = false;
    // The bar's own volume under the metronome's (a tempo map section's), 0 … 1.
    float gain = 1.0f;
    Voice voice = Voice::Metronome;
    // For the window: the tempo map's section (from 0, -1 without a map) and the bar in it (from 0).
    int section = -1;
    std::int64_t barInSection = 0;

    // Every beat at `bpm`.
    void setTempo(double bpm)
    {
        beatTempo.fill(bpm);
    }
    bool countIn() const { return voice != Voice::Metronome; }
};

class BarPlan {
public:
    virtual ~BarPlan() = default;
    // Bar `n`, counted from 0 at Start (a count-in's bars first).
    virtual PlannedBar bar(std::int64_t n) const = 0;
    // How many bars the plan holds: the train stops at the bar line after the last. -1: endless.
    virtual std::int64_t barCount() const { return -1; }
};
