#pragma once
// The metronome's tempo model: the eight Italian tempo markings, each a closed range of whole tempos
// that together cover 40 … 210 beats per minute, and the beat period of a tempo.

#include <QString>

#include <array>
#include <optional>

namespace TempoTable {

inline constexpr int kSlowest = 40;
inline constexpr int kFastest = 210;

struct Marking {
    const char* name; // shown in Pace and on the marking's box
    int from;         // both ends included
    int to;
    int preset;       // the tempo a click on the box sets
    int nameX;        // left end of the name on the box
};

// From Largo (box 0) to Prestissimo (box 7).
inline constexpr std::array<Marking, 8> kMarkings{{
    {"Largo", 40, 60, 50, 35},
    {"Larghetto", 61, 67, 64, 18},
    {"Adagio", 68, 76, 72, 27},
    {"Andante", 77, 105, 91, 23},
    {"Moderato", 106, 115, 110, 18},
    {"Allegro", 116, 175, 146, 25},
    {"Presto", 176, 202, 189, 29},
    {"Prestissimo", 203, 210, 206, 11},
}};

// The box whose range holds `bpm`, or none outside 40 … 210.
std::optional<int> boxOf(int bpm);

// Milliseconds between beats: 60000 / bpm with the fraction dropped (146 → 410).
int beatPeriodMs(int bpm);

} // namespace TempoTable
