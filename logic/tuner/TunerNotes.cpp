#include "logic/tuner/TunerNotes.h"

#include "logic/notes/NoteTable.h"

#include <cmath>

namespace TunerNotes {

double centsBetween(double frequency, double target) { return 1200.0 * std::log2(frequency / target); }

double noteFrequency(int semitone, double reference)
{
    return reference * std::pow(2.0, (semitone - NoteTable::kA4Row) / 12.0);
}

NearestNote nearestNote(double frequency, double reference)
{
    NearestNote note;
    if (!(frequency > 0) || !(reference > 0) || !std::isfinite(frequency))
        return note;
    const double fromA4 = 12.0 * std::log2(frequency / reference);
    // Round half up, with a hair of slack so that a frequency computed as exactly +50 cents does not
    // fall back to the note below through rounding in log2.
    const int semitone = NoteTable::kA4Row + static_cast<int>(std::floor(fromA4 + 0.5 + 1e-9));
    if (semitone < 0)
        return note;
    note.semitone = semitone;
    note.name = NoteTable::noteName(semitone);
    note.frequency = noteFrequency(semitone, reference);
    note.cents = centsBetween(frequency, note.frequency);
    return note;
}

} // namespace TunerNotes
