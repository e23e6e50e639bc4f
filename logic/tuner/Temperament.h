#pragma once
// What the tuner measures against: the target of every note under a temperament, in a key, for a pitch
// reference of A4. The twelve-note temperaments are turned to the key (its tonic takes the place of C)
// and then moved as a whole so that A4 sounds at the reference; the program's Offset by Cents pulls
// every equal-tempered note by the offset its window keeps; a Scala scale maps the keys through its
// keyboard mapping (or, without one, degree 0 on the key's note in octave 4 and each key the next degree).

#include "logic/tuner/ScalaFile.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

class Temperament {
public:
    enum class Kind { Equal, Pythagorean, Meantone, Werckmeister3, Kirnberger3, Vallotti, Young, Just, Offset, Lucy, Scala };

    // Every kind but Scala, in the order the window lists them.
    static const QList<Kind>& kinds();
    // "equal", "pythagorean", "meantone", "werckmeister3", "kirnberger3", "vallotti", "young", "just",
    // "offset", "lucy" (as `--temperament` takes them), "scala".
    static QString name(Kind kind);
    static QString caption(Kind kind);
    // The kind of a name above (any case); nothing for another text, and for "scala".
    static std::optional<Kind> named(QStringView text);

    // Equal temperament.
    Temperament() = default;
    // A temperament of our own; for Offset, every note pulled by `offsetCents` (−100 … 100).
    static Temperament of(Kind kind, int offsetCents = 0);
    // A Scala scale, with the keyboard mapping of a .kbm file or without one. The mapping must fit the
    // scale (ScalaFile::fits).
    static Temperament scala(const ScalaFile::Scale& scale, const std::optional<ScalaFile::KeyboardMapping>& mapping,
                             const QString& caption);
    // Reads a .scl file and, when `kbmPath` is not empty, a .kbm file. On an error, nothing, and in
    // `error` the file's name, the line and why ("bach.scl, line 4: 'x' is not a pitch …").
    static std::optional<Temperament> readScala(const QString& sclPath, const QString& kbmPath, QString* error);

    // The offset that the Offset by Cents window keeps (its settings file), for Kind::Offset.
    static int savedOffset();

    Kind kind() const { return m_kind; }
    // "Equal", "Meantone (¼-comma)", "Offset by Cents (+12)", or a Scala scale's
    // description (its file's name when it has none).
    QString caption() const;
    int offsetCents() const { return m_offset; }
    bool hasKeyboardMapping() const;
    // Whether the key box changes anything (not for equal temperament, the offset or a mapped scale).
    bool usesKey() const;
    // Whether the notes are the twelve named notes of each octave; a Scala scale of another size, or a
    // mapping of another size, names its notes by their degrees.
    bool namesNotes() const;

    // Cents from the equal-tempered note (A4 = reference) of pitch class `pitchClass` (0 = C) in `key`,
    // for the twelve-note temperaments and the offset.
    double deviation(int pitchClass, int key) const;

    // The target frequency of note `semitone` (semitones above C0, the note table's rows; MIDI key − 12)
    // in `key` (0 = C … 11 = B) with A4 at `reference` Hz; 0 when the note has none (a key a mapping
    // leaves out).
    double target(int semitone, int key, double reference) const;
    // The name of a note: "A4", "A#3 / Bb3" (`written` is the written note, for the twelve named notes);
    // for a scale named by degrees, "Step 3 (4)": degree 3 in the period from the middle key (period 4).
    QString noteName(int semitone, int written, int key) const;

private:
    struct ScalaTuning;
    Kind m_kind = Kind::Equal;
    std::array<double, 12> m_cents{}; // cents above C of each pitch class, in C, for twelve-note kinds
    int m_offset = 0;
    double m_offsetFactor = 1.0; // the Offset by Cents window's pull of a note by m_offset
    std::shared_ptr<const ScalaTuning> m_scala;
};
