#pragma once
// What tells a player who does not watch the needle how the note stands: the pace at which the meter's
// reading is told to a screen reader, and when the soft "in tune" tone sounds. Both are plain timing
// rules on a clock the caller gives (seconds on any steady clock).

#include <QString>

#include <optional>

// A reading is told when what would be said changes (the note, or the whole cents), but at most once
// every kInterval seconds: readings come up to 40 times a second, and a reading that wavers between two
// cents would otherwise talk over itself. A change within the interval is held and told when the
// interval is over (the latest held change; none when the reading went back to what was last told).
class SpokenReadingPace {
public:
    static constexpr double kInterval = 0.4;

    // `text` is what the reading says now. True: tell it now (it is taken as told).
    bool offer(const QString& text, double now);
    // The held text and when it is due; none when nothing is held.
    std::optional<double> dueAt() const;
    const QString& held() const { return m_held; }
    // The held text, taken as told at `now` (the caller's timer ran out); empty when nothing is held.
    QString takeHeld(double now);
    const QString& told() const { return m_told; }
    // Starts from `text` as told, at no time: the next change is told at once.
    void startFrom(const QString& text);

private:
    QString m_told;
    QString m_held;
    bool m_holding = false;
    std::optional<double> m_toldAt;
};

// The in-tune tone: once the reading has stayed within ±kInTuneCents of its target for kHoldSeconds,
// the tone is due, once for that arrival. It is due again only after the note has left: gone more than
// kLeaveCents off (a reading that hovers about one cent does not ring again and again), faded, ended, or
// another note's target taken. Leaving ±kInTuneCents before the half second is up starts the wait anew.
class InTuneArrival {
public:
    static constexpr double kInTuneCents = 1.0;
    static constexpr double kLeaveCents = 2.0;
    static constexpr double kHoldSeconds = 0.5;

    // A reading at `now`: `cents` from the target named `target`; `current` false for a faded reading.
    void reading(const QString& target, double cents, bool current, double now);
    // No reading.
    void clear();
    // When the tone is due, while the note waits for it.
    std::optional<double> dueAt() const;
    // True once per arrival, when the tone is due at `now`.
    bool confirm(double now);

private:
    enum class State { Away, Arriving, Confirmed } m_state = State::Away;
    QString m_target;
    double m_since = 0;
};
