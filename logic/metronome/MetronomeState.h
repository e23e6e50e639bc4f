#pragma once
// The metronome's state in one plain object without widgets: whether it beats, its tempo, beats per bar
// and where the beat stands in its bar, and the taps of tap tempo. The main window drives it and sounds
// what it says; tests call it directly.

#include "logic/metronome/TapTempo.h"

#include <optional>

class MetronomeState {
public:
    static constexpr int kFewestBeatsPerBar = 1;
    static constexpr int kMostBeatsPerBar = 12;

    enum class Run {
        Stopped, // not started, or stopped
        Running, // started and beating
        Silent,  // started, but silenced by Tune-up Mode: a box click starts it again
    };

    // ---- Running
    Run run() const { return m_run; }
    // Started and not stopped since, whether it beats or is silent.
    bool started() const { return m_run != Run::Stopped; }
    // Clicks or flashes now.
    bool sounding() const { return m_run == Run::Running; }
    // Start: beats from the first beat of a bar, at once.
    void start();
    void stop();
    // The beat falls silent but counts as started (Tune-up Mode). Nothing changes when stopped.
    void silence();

    // ---- Tempo
    // Beats per minute.
    int tempo() const { return m_tempo; }
    // Sets the tempo as it is (opening the window, tests); the steps below keep it within 40 … 210.
    void setTempo(int bpm) { m_tempo = bpm; }
    // An arrow step within 40 … 210: false, and nothing changes, at the limit.
    bool stepTempo(int by);
    // A box click: the marking's preset. True when the beat restarts with it (the metronome was started).
    bool jumpToMarking(int box);
    // A tap at `ms` on a steady clock: the tapped tempo, now set, when it differs from the tempo before.
    // The beat goes on from its last beat as after an arrow step.
    std::optional<int> tap(std::int64_t ms);

    // ---- Bar
    int beatsPerBar() const { return m_beatsPerBar; }
    // Held to 1 … 12. The beat keeps its place in the bar when the bar still holds it; otherwise the next
    // beat starts a bar.
    void setBeatsPerBar(int beats);
    // The beat's place in its bar: 0 when the next beat starts a bar.
    int barPosition() const { return m_position; }
    // The next beat starts a bar (Start, a box click).
    void restartBar() { m_position = 0; }
    // One beat: true when it is the accented first beat of a bar (never with one beat per bar). Moves on
    // to the next beat. `firstOfBar`, when the sound says so, puts the bar back in step with what is heard.
    bool beat(std::optional<bool> firstOfBar = std::nullopt);

    TapTempo taps;

private:
    Run m_run = Run::Stopped;
    int m_tempo = 146;
    int m_beatsPerBar = kFewestBeatsPerBar;
    int m_position = 0;
};
