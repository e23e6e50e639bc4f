#pragma once
// What the metronome keeps beside its tempo, without widgets: beats per bar and where the beat stands in
// its bar, and the taps of tap tempo. The main window drives it; tests call it directly.

#include "mainwindow/TapTempo.h"

class MetronomeState {
public:
    static constexpr int kFewestBeatsPerBar = 1;
    static constexpr int kMostBeatsPerBar = 12;

    int beatsPerBar() const { return m_beatsPerBar; }
    // Held to 1 … 12. The beat keeps its place in the bar when the bar still holds it; otherwise the next
    // beat starts a bar.
    void setBeatsPerBar(int beats);

    // The beat's place in its bar: 0 when the next beat starts a bar.
    int barPosition() const { return m_position; }
    // The next beat starts a bar (Start, a box click).
    void restartBar() { m_position = 0; }
    // One beat: true when it is the accented first beat of a bar (never with one beat per bar). Moves on
    // to the next beat.
    bool beat();

    TapTempo taps;

private:
    int m_beatsPerBar = kFewestBeatsPerBar;
    int m_position = 0;
};
