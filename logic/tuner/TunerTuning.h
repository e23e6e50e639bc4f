#pragma once
// Everything the tuner measures against, as one plain value: its pitch reference for A4, the
// temperament and its key, and the transposition of the instrument. The window, the --listen feed and
// whatever else shows or sounds a target (a strobe, a drone) ask it for the nearest note to what is
// heard and for the target of a note.

#include "logic/tuner/Temperament.h"
#include "logic/tuner/TunerReference.h"
#include "logic/tuner/Transposition.h"

#include <QString>
#include <QStringList>

#include <optional>

// The note nearest to a heard frequency.
struct TunerTarget {
    int semitone = -1;     // the sounding note, semitones above C0 (the note table's row); -1 for none
    QString name;          // the written note ("B♭4" for a B♭ instrument hearing A♭4 reads "A#4 / Bb4")
    QString soundingName;  // the sounding note's own name
    double frequency = 0;  // the note's target under the temperament, sounding, Hz
    double cents = 0;      // how far the heard frequency is from the target
    bool isValid() const { return semitone >= 0; }
};

struct TunerTuning {
    // The notes the tuner names: B0 (30.87 Hz at A4 = 440) to C8.
    static constexpr int kLowest = 11;
    static constexpr int kHighest = 96;

    double reference = TunerReference::kDefault;
    Temperament temperament;
    int key = 0; // the temperament's tonic: 0 = C … 11 = B
    Transposition transposition = Transposition::concert();

    // The target frequency (sounding) of note `semitone`; 0 when the temperament gives it none.
    double targetFrequency(int semitone) const { return temperament.target(semitone, key, reference); }
    // The name of note `semitone` as the player reads it.
    QString writtenName(int semitone) const
    {
        return temperament.noteName(semitone, transposition.written(semitone), key);
    }
    // The note whose target is nearest to `frequency`, in cents, from kLowest to kHighest. A frequency
    // exactly half-way belongs to the note above. Below the lowest note or above the highest by more
    // than half the step to its neighbour, or at or below 0 Hz: none.
    TunerTarget nearest(double frequency) const;

    // The keys as the key box lists them and `--key` takes them: "C", "C#/Db", "D", … "B".
    static QStringList keyNames();
    // The pitch class of "C", "c#", "Db", "D♭", "C#/Db", "E#" (F), "Cb" (B); nothing for another text.
    static std::optional<int> keyNamed(QStringView text);
};
