#pragma once
// Naming what the tuner hears: the nearest equal-tempered note for a pitch reference (A4 = 398 … 445 Hz),
// named as the program's note table names it ("E2", "A#3 / Bb3"), and the deviation in cents.

#include <QString>

namespace TunerNotes {

struct NearestNote {
    int semitone = -1;       // semitones above C0 (the note table's row); -1 when there is no note
    QString name;            // "A4", "C#3 / Db3"; empty when there is no note
    double frequency = 0;    // the note's frequency at the reference, Hz
    double cents = 0;        // how far the heard frequency is from it, -50 … +50
};

// Cents from `target` to `frequency` (positive when `frequency` is higher). Both must be above 0.
double centsBetween(double frequency, double target);

// The frequency of the note `semitone` semitones above C0 when A4 is `reference` Hz.
double noteFrequency(int semitone, double reference);

// The nearest note to `frequency` for A4 = `reference` Hz. A frequency exactly half-way (+50 cents)
// belongs to the note above, so the deviation runs from -50 (included) to +50 (excluded). No note
// (semitone -1) for a frequency at or below 0, or below C0.
NearestNote nearestNote(double frequency, double reference);

} // namespace TunerNotes
