#pragma once
// Transposing instruments: the tuner names the written note (what the player reads), while every
// frequency stays the sounding one. A B♭ instrument reads a sounding A♭4 as B♭4: written = sounding +
// the interval, in semitones.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

struct Transposition {
    QString name;    // as `--transpose` takes it: "C", "Bb", "Eb", "F", "A", "G", "D"
    QString caption; // as the window lists it: "Concert pitch", "B♭ instrument", …
    int semitones = 0; // written note = sounding note + semitones

    // Concert pitch, then B♭, E♭, F, A, G and D, in the order the window lists them.
    static const QList<Transposition>& all();
    static const Transposition& concert() { return all().first(); }
    // The transposition named "Bb", "bb", "B♭", "b-flat"…: the names of all(), any case, with "♭" or
    // "-flat" for "b"; nothing for another text.
    static std::optional<Transposition> named(QStringView text);

    // The written note of a sounding one, both in semitones above C0.
    int written(int sounding) const { return sounding + semitones; }

    bool operator==(const Transposition& other) const { return name == other.name; }
};
