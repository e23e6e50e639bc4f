/*
 * Builds twelve-note temperaments as tables of cents above the key's tonic and answers target
 * frequencies and deviations; Scala tunings use their own scale instead. of picks a table by Kind,
 * and for Offset it computes one factor ahead. scala and readScala attach a shared read-only
 * ScalaTuning. target dispatches on the kind: the equal-tempered pitch from the reference at A4,
 * times the offset factor, times the table's deviation, or ScalaFile::keyFrequency for a Scala
 * file. noteName, namesNotes and usesKey read the same kind and mapping.
 */
#include "logic/tuner/Temperament.h"

#include "logic/notes/NoteTable.h"
#include "logic/tunings/OffsetFile.h"
#include "logic/tunings/OffsetTable.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numbers>

// Held through a shared_ptr to const, so copies of a Temperament share one parsed scale.
struct Temperament::ScalaTuning {
    ScalaFile::Scale scale;
    std::optional<ScalaFile::KeyboardMapping> mapping;
    QString caption;
};

namespace {
constexpr int kA4 = NoteTable::kA4Row; // semitones above C0
constexpr int kMidiOfC0 = 12;          // MIDI key of the note table's row 0
const double kPureFifth = 1200.0 * std::log2(1.5);
const double kPythagoreanComma = 1200.0 * std::log2(531441.0 / 524288.0); // twelve pure fifths over seven octaves
const double kSyntonicComma = 1200.0 * std::log2(81.0 / 80.0);              // four pure fifths over 5/4 and two octaves
// Pythagorean comma ≈ 23.46 cents minus syntonic ≈ 21.51 gives a schisma of ≈ 1.95 cents.
const double kSchisma = kPythagoreanComma - kSyntonicComma;

// floorMod, so −1 gives 11, not −1.
int mod12(int n) { return ScalaFile::floorMod(n, 12); }
using ScalaFile::floorDiv;

using Table = std::array<double, 12>;

// A chain of equal fifths of `fifth` cents from E♭ (three fifths below C) to G♯ (eight above).
Table chain(double fifth)
{
    Table cents{};
    // 7f mod 12 hits each of the twelve pitch classes once for twelve consecutive f. Adding 9600
    // keeps the fmod argument positive: with a pure fifth, f = −1 gives 498.045 cents at index 5
    // (F).
    for (int f = -3; f <= 8; ++f)
        cents[mod12(7 * f)] = std::fmod(f * fifth + 1200.0 * 8, 1200.0);
    return cents;
}

// The circle of twelve fifths from C (C–G, G–D, … F–C), each a pure fifth narrowed by `narrowing[i]` cents.
Table circle(const std::array<double, 12>& narrowing)
{
    Table cents{};
    double at = 0;
    for (int i = 0; i < 12; ++i) {
        // Each note is stored before its fifth is added, so narrowing[11] (F–C) never enters a
        // stored value: F comes from the first eleven fifths and the closing fifth takes what the
        // circle leaves.
        cents[mod12(7 * i)] = std::fmod(at + 1200.0 * 12, 1200.0);
        at += kPureFifth - narrowing[i];
    }
    return cents;
}

Table ratios(const std::array<double, 12>& ratio)
{
    Table cents{};
    for (int i = 0; i < 12; ++i)
        cents[i] = 1200.0 * std::log2(ratio[i]);
    return cents;
}

Table tableOf(Temperament::Kind kind)
{
    using K = Temperament::Kind;
    const double p4 = kPythagoreanComma / 4;
    const double p6 = kPythagoreanComma / 6;
    const double s4 = kSyntonicComma / 4;
    switch (kind) {
    case K::Pythagorean:
        return chain(kPureFifth);
    case K::Meantone: // fifths narrowed by a quarter of the syntonic comma: four of them make a pure 5/4
        return chain(kPureFifth - s4);
    case K::Lucy: // the whole tone L = 1200/2π cents, the semitone s = (1200 − 5L)/2, the fifth 3L + s
        return chain(600.0 + 300.0 / std::numbers::pi);
    case K::Werckmeister3: // C–G, G–D, D–A and B–F♯ narrowed by a quarter of the Pythagorean comma
        return circle({p4, p4, p4, 0, 0, p4, 0, 0, 0, 0, 0, 0});
    case K::Kirnberger3: // C–G–D–A–E by a quarter of the syntonic comma (C–E pure), F♯–C♯ by the schisma
        return circle({s4, s4, s4, s4, 0, 0, kSchisma, 0, 0, 0, 0, 0});
    case K::Vallotti: // F–C–G–D–A–E–B by a sixth of the Pythagorean comma
        return circle({p6, p6, p6, p6, p6, 0, 0, 0, 0, 0, 0, p6});
    case K::Young: // Thomas Young's second temperament (1800), the one usually meant: C–G–D–A–E–B–F♯ by a sixth
        return circle({p6, p6, p6, p6, p6, p6, 0, 0, 0, 0, 0, 0});
    case K::Just: // five-limit: 1/1 16/15 9/8 6/5 5/4 4/3 45/32 3/2 8/5 5/3 9/5 15/8
        return ratios({1.0, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 9.0 / 5,
                       15.0 / 8});
    case K::Equal:
    case K::Offset:
    case K::Scala:
        break;
    }
    // Equal, Offset and Scala all get 100 cents a semitone; Offset and Scala change the pitch
    // elsewhere.
    Table equal{};
    for (int i = 0; i < 12; ++i)
        equal[i] = 100.0 * i;
    return equal;
}

// semitone counts from C0; kA4 + 12 gives twice the reference.
double equalTempered(int semitone, double reference) { return reference * std::exp2((semitone - kA4) / 12.0); }
} // namespace

const QList<Temperament::Kind>& Temperament::kinds()
{
    // Scala is not listed, so named never returns it.
    static const QList<Kind> list = {Kind::Equal,    Kind::Pythagorean, Kind::Meantone, Kind::Werckmeister3,
                                     Kind::Kirnberger3, Kind::Vallotti, Kind::Young,    Kind::Just,
                                     Kind::Offset,   Kind::Lucy};
    return list;
}

QString Temperament::name(Kind kind)
{
    switch (kind) {
    case Kind::Equal: return QStringLiteral("equal");
    case Kind::Pythagorean: return QStringLiteral("pythagorean");
    case Kind::Meantone: return QStringLiteral("meantone");
    case Kind::Werckmeister3: return QStringLiteral("werckmeister3");
    case Kind::Kirnberger3: return QStringLiteral("kirnberger3");
    case Kind::Vallotti: return QStringLiteral("vallotti");
    case Kind::Young: return QStringLiteral("young");
    case Kind::Just: return QStringLiteral("just");
    case Kind::Offset: return QStringLiteral("offset");
    case Kind::Lucy: return QStringLiteral("lucy");
    case Kind::Scala: return QStringLiteral("scala");
    }
    return {};
}

QString Temperament::caption(Kind kind)
{
    switch (kind) {
    case Kind::Equal: return QStringLiteral("Equal");
    case Kind::Pythagorean: return QStringLiteral("Pythagorean");
    case Kind::Meantone: return QStringLiteral("Meantone (\u00BC-comma)");
    case Kind::Werckmeister3: return QStringLiteral("Werckmeister III");
    case Kind::Kirnberger3: return QStringLiteral("Kirnberger III");
    case Kind::Vallotti: return QStringLiteral("Vallotti");
    case Kind::Young: return QStringLiteral("Young II");
    case Kind::Just: return QStringLiteral("Just (5-limit)");
    case Kind::Offset: return QStringLiteral("Offset by Cents");
    case Kind::Lucy: return QStringLiteral("LucyTuning");
    case Kind::Scala: return QStringLiteral("Scala file");
    }
    return {};
}

std::optional<Temperament::Kind> Temperament::named(QStringView text)
{
    // The text is trimmed and compared without case: "  Meantone " gives Meantone.
    for (const Kind kind : kinds())
        if (text.trimmed().compare(name(kind), Qt::CaseInsensitive) == 0)
            return kind;
    return std::nullopt;
}

Temperament Temperament::of(Kind kind, int offsetCents)
{
    Temperament t;
    // A Scala kind asked for here becomes Equal; only scala() makes a Scala temperament, with its
    // scale.
    t.m_kind = kind == Kind::Scala ? Kind::Equal : kind;
    t.m_cents = tableOf(t.m_kind);
    if (kind == Kind::Offset) {
        t.m_offset = std::clamp(offsetCents, -OffsetTable::kMaxCents, OffsetTable::kMaxCents);
        // As the Offset by Cents window pulls its notes: through its own ratio table (a ratio per note
        // would read the table each time).
        t.m_offsetFactor = OffsetTable::pulledFrequency(1.0, t.m_offset, OffsetTable::signText(t.m_offset),
                                                        OffsetTable::ratioRows());
    }
    return t;
}

Temperament Temperament::scala(const ScalaFile::Scale& scale, const std::optional<ScalaFile::KeyboardMapping>& mapping,
                               const QString& caption)
{
    // Starts from the equal table, so m_cents is set even though target and deviation never read
    // it for Scala.
    Temperament t = of(Kind::Equal);
    t.m_kind = Kind::Scala;
    t.m_scala = std::make_shared<const ScalaTuning>(ScalaTuning{scale, mapping, caption});
    return t;
}

std::optional<Temperament> Temperament::readScala(const QString& sclPath, const QString& kbmPath, QString* error)
{
    const auto failed = [error](const QString& path, const ScalaFile::Error& e) {
        if (error)
            *error = (e.line > 0 ? QFileInfo(path).fileName() + QStringLiteral(", ") : QString()) + e.text();
        return std::nullopt;
    };
    ScalaFile::Error e;
    const std::optional<ScalaFile::Scale> scale = ScalaFile::readScaleFile(sclPath, &e);
    if (!scale)
        return failed(sclPath, e);
    std::optional<ScalaFile::KeyboardMapping> mapping;
    if (!kbmPath.isEmpty()) {
        mapping = ScalaFile::readMappingFile(kbmPath, &e);
        if (!mapping)
            return failed(kbmPath, e);
        QString why;
        if (!ScalaFile::fits(*scale, *mapping, &why)) {
            if (error)
                *error = QFileInfo(kbmPath).fileName() + QStringLiteral(" does not fit ") + QFileInfo(sclPath).fileName()
                         + QStringLiteral(": ") + why;
            return std::nullopt;
        }
    }
    // An empty description falls back to the .scl file's name.
    const QString caption = scale->description.isEmpty() ? QFileInfo(sclPath).fileName() : scale->description;
    return Temperament::scala(*scale, mapping, caption);
}

int Temperament::savedOffset() { return OffsetFile::getOffsetData().count; }

QString Temperament::caption() const
{
    if (m_kind == Kind::Scala)
        return m_scala->caption;
    if (m_kind == Kind::Offset)
        return caption(m_kind) + QStringLiteral(" (") + (m_offset > 0 ? QStringLiteral("+") : QString())
               + QString::number(m_offset) + QLatin1Char(')');
    return caption(m_kind);
}

bool Temperament::hasKeyboardMapping() const { return m_scala && m_scala->mapping; }

bool Temperament::usesKey() const
{
    // With a mapping, its middle key fixes the tuning, so the key is not used; without one,
    // linearMapping moves degree 0 with the key.
    if (m_kind == Kind::Scala)
        return !m_scala->mapping;
    return m_kind != Kind::Equal && m_kind != Kind::Offset;
}

bool Temperament::namesNotes() const
{
    if (m_kind != Kind::Scala)
        return true;
    // Standard note names only when the tuning repeats every 12 keys: a 12-entry mapping, or a
    // 12-pitch scale without one.
    const int period = m_scala->mapping && m_scala->mapping->size > 0 ? m_scala->mapping->size : m_scala->scale.size();
    return period == 12;
}

double Temperament::deviation(int pitchClass, int key) const
{
    if (m_kind == Kind::Offset)
        return m_offset;
    const auto fromEqual = [this](int degree) { return m_cents[degree] - 100.0 * degree; };
    // Measured from A4's pitch class, so A stays at the reference. Pythagorean in C: E is 407.82
    // (+7.82), A is 905.87 (+5.87), so E is ≈ +1.96 cents.
    return fromEqual(mod12(pitchClass - key)) - fromEqual(mod12(kA4 - key));
}

double Temperament::target(int semitone, int key, double reference) const
{
    const double equal = equalTempered(semitone, reference);
    switch (m_kind) {
    case Kind::Equal:
        return equal;
    case Kind::Offset:
        return equal * m_offsetFactor;
    case Kind::Scala: {
        ScalaFile::KeyboardMapping mapping;
        if (m_scala->mapping) {
            // The mapping's own reference, moved with the tuner's reference (as written at A4 = 440 Hz).
            mapping = *m_scala->mapping;
            // For example, at a reference of 442 Hz a mapping written for 261.63 Hz is raised by
            // 442/440.
            mapping.referenceFrequency *= reference / 440.0;
        } else {
            // Degree 0 at MIDI 60 plus the key's pitch class: key 0 gives 60 and key 9 gives 69;
            // A4 (69) sounds at the reference.
            mapping = ScalaFile::linearMapping(kMidiOfC0 + 48 + mod12(key), reference);
        }
        // semitone + 12 is the MIDI key; an unmapped key gives 0 Hz.
        return ScalaFile::keyFrequency(m_scala->scale, mapping, semitone + kMidiOfC0).value_or(0.0);
    }
    default:
        return equal * std::exp2(deviation(mod12(semitone), key) / 1200.0);
    }
}

QString Temperament::noteName(int semitone, int written, int key) const
{
    if (namesNotes())
        return written >= 0 ? NoteTable::noteName(written) : QString();
    const ScalaFile::Scale& scale = m_scala->scale;
    const std::optional<ScalaFile::KeyboardMapping>& mapping = m_scala->mapping;
    const int middle = mapping ? mapping->middleKey : kMidiOfC0 + 48 + mod12(key);
    const int offset = semitone + kMidiOfC0 - middle;
    const int period = mapping && mapping->size > 0 ? mapping->size : scale.size();
    // The place in 0…period−1 and the period number both use floor division: with 19 pitches and
    // middle 60, MIDI 41 gives "Step 0 (3)". An unmapped entry shows as "Step -1".
    const int place = offset - floorDiv(offset, period) * period;
    const int degree = mapping && mapping->size > 0 ? mapping->degrees.value(place, -1) : place;
    return QStringLiteral("Step %1 (%2)").arg(degree).arg(floorDiv(offset, period) + 4);
}
