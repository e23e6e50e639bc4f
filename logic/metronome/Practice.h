#pragma once
// The practice programs around the metronome's beat: a count-in before it, a speed trainer that steps the
// tempo on bar lines, and muted bars that test the player's own time. PracticePlan puts them together
// with the tempo and the rhythm, or with a song's tempo map, into the bars the mixer plays.

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/Rhythm.h"

#include <cstdint>
#include <memory>
#include <optional>

class TempoMap;

struct CountIn {
    static constexpr int kMostBars = 4;
    int bars = 0;       // 0 … 4; 0: none
    bool spoken = true; // spoken counts, or the accent click
    bool operator==(const CountIn&) const = default;
};

// From `from` to `to` beats a minute (up or down), `step` bpm every `everyBars` bars, then holding `to`:
// bars 0 … everyBars − 1 at `from`, the next everyBars bars one step on, and so on.
struct SpeedTrainer {
    static constexpr int kFewestStep = 1;
    static constexpr int kMostStep = 20;
    static constexpr int kFewestBars = 1;
    static constexpr int kMostBars = 64;
    bool on = false;
    int from = 100;
    int to = 120;
    int step = 1;
    int everyBars = 4;
    // The tempo of bar `bar` (counted from 0 where the trainer starts, after a count-in).
    int tempoOfBar(std::int64_t bar) const;
    // The first bar after `bar` at another tempo; none once the target holds.
    std::optional<std::int64_t> nextStepBar(std::int64_t bar) const;
    bool operator==(const SpeedTrainer&) const = default;
};

// Play `play` bars, mute `mute` bars, over and over; or mute each bar with a chance of `randomPercent` %
// (drawn from `seed` and the bar's number, so a bar is muted or not the same way every time it is asked).
struct MutedBars {
    static constexpr int kMostBars = 64;
    int play = 0; // 0: no regular gaps
    int mute = 0;
    int randomPercent = 0; // 0 … 100; 0: none
    bool flashMuted = true; // the flash shows the beats of muted bars
    std::uint64_t seed = 0;
    bool active() const { return (play > 0 && mute > 0) || randomPercent > 0; }
    // Bar `bar` (counted from 0 after a count-in) is muted.
    bool muted(std::int64_t bar) const;
    bool operator==(const MutedBars& other) const
    {
        return play == other.play && mute == other.mute && randomPercent == other.randomPercent
               && flashMuted == other.flashMuted;
    }
};

struct PracticeSetup {
    CountIn countIn;
    SpeedTrainer trainer;
    MutedBars gaps;
    // Nothing set: the metronome plays as a plain train.
    bool plain() const { return countIn.bars == 0 && !trainer.on && !gaps.active(); }
    bool operator==(const PracticeSetup&) const = default;
};

class PracticePlan final : public BarPlan {
public:
    // `rhythm` at `bpm` (or the trainer's tempos), after the count-in, with the muted bars.
    PracticePlan(int bpm, const Rhythm& rhythm, const PracticeSetup& setup);
    // A tempo map from its section `fromSection` to its end, after the count-in (in the first bar's meter
    // and tempo), with the muted bars; the trainer does not apply.
    // A count-in bar has no section (-1); its barInSection counts the count-in's bars from 0.
    PracticePlan(std::shared_ptr<const TempoMap> map, int fromSection, const PracticeSetup& setup);

    PlannedBar bar(std::int64_t n) const override;
    std::int64_t barCount() const override;
    const PracticeSetup& setup() const { return m_setup; }

private:
    PlannedBar musicBar(std::int64_t bar) const;

    int m_bpm = 120;
    Rhythm m_rhythm;
    PracticeSetup m_setup;
    std::shared_ptr<const TempoMap> m_map;
    int m_fromSection = 0;
};
