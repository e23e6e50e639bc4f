// What the tuner measures against: transposing instruments, the temperaments' targets in every key
// (computed here from their definitions: ratios, fifths and fractions of commas), the Offset by Cents
// and LucyTuning targets, Scala scales and keyboard mappings read line by line, and the tuner's own
// pitch reference.
#include "logic/text/SettingsFile.h"
#include "logic/tuner/ScalaFile.h"
#include "logic/tuner/Temperament.h"
#include "logic/tuner/TunerNotes.h"
#include "logic/tuner/TunerTuning.h"
#include "logic/tunings/LucyNotes.h"
#include "support/LogicSupport.h"

#include <QtTest>

#include <cmath>
#include <numbers>

// Registers Temperament::Kind with Qt's meta-type system, which QTest needs before the kind can be
// a data column of temperamentTargets_data and nearest_data.
Q_DECLARE_METATYPE(Temperament::Kind)

namespace {
using Cents = std::array<double, 12>; // cents above the tonic of each degree, C-rooted

// Converts a frequency ratio to cents: 2 gives 1200, and 3/2 gives about 701.955.
double cents(double ratio) { return 1200.0 * std::log2(ratio); }

// Turns twelve ratios above C (index = semitones above C) into the C-rooted cents table that
// expected() reads.
Cents fromRatios(std::array<double, 12> r)
{
    Cents c{};
    for (int i = 0; i < 12; ++i)
        c[i] = cents(r[i]);
    return c;
}

// Each note as a number of pure fifths above C less a fraction of a comma, folded into one octave.
struct Fifths {
    int fifths;
    double commas;
};
Cents fromFifths(std::array<Fifths, 12> notes, double comma)
{
    Cents c{};
    for (int i = 0; i < 12; ++i) {
        const double v = notes[i].fifths * cents(1.5) - notes[i].commas * comma;
        // The 1e-12 makes floor treat a value that rounding leaves a hair under a whole number of
        // octaves as that number. The result then lands near 0 instead of near 1200.
        c[i] = v - 1200.0 * std::floor(v / 1200.0 + 1e-12);
    }
    return c;
}

// Twelve pure fifths exceed seven octaves by 3^12 / 2^19, which is about 23.46 cents. The Vallotti
// and Young tables spend fractions of this comma.
const double kPythagoreanComma = cents(531441.0 / 524288.0);

// Derives each temperament's cents from its textbook definition, independently of Temperament. Any
// kind without a case, Equal included, falls through to 100 cents per semitone.
Cents definition(Temperament::Kind kind)
{
    using K = Temperament::Kind;
    // q5 is the fourth root of 5, the quarter-comma meantone fifth: four of them make 5/1, a pure
    // major third two octaves up. q2 and r2 are the fractional powers of 2 that the Werckmeister
    // III ratios use.
    const double r2 = std::sqrt(2.0), q2 = std::pow(2.0, 0.25), q5 = std::pow(5.0, 0.25);
    switch (kind) {
    case K::Pythagorean: // pure fifths from E♭ to G♯
        return fromRatios({1, 2187.0 / 2048, 9.0 / 8, 32.0 / 27, 81.0 / 64, 4.0 / 3, 729.0 / 512, 3.0 / 2, 6561.0 / 4096,
                           27.0 / 16, 16.0 / 9, 243.0 / 128});
    case K::Meantone: { // fifth 5^(1/4), E♭ to G♯
        Cents c{};
        // The number of meantone fifths from C to each semitone. It runs from −3 (E♭) to 8 (G♯),
        // so the wolf falls between G♯ and E♭.
        const int fifthsOf[12] = {0, 7, 2, -3, 4, -1, 6, 1, 8, 3, -2, 5};
        for (int i = 0; i < 12; ++i) {
            const double v = fifthsOf[i] * cents(q5);
            // Reduces into one octave. For D, 2 × 696.578 ≈ 1393.16 cents, which becomes 193.16.
            c[i] = v - 1200.0 * std::floor(v / 1200.0);
        }
        return c;
    }
    case K::Werckmeister3:
        return fromRatios({1, 256.0 / 243, 64.0 / 81 * r2, 32.0 / 27, 256.0 / 243 * q2, 4.0 / 3, 1024.0 / 729,
                           8.0 / 9 * q2 * q2 * q2, 128.0 / 81, 1024.0 / 729 * q2, 16.0 / 9, 128.0 / 81 * q2});
    case K::Kirnberger3:
        return fromRatios({1, 256.0 / 243, std::sqrt(5.0) / 2, 32.0 / 27, 5.0 / 4, 4.0 / 3, 45.0 / 32, q5, 128.0 / 81,
                           q5 * q5 * q5 / 2, 16.0 / 9, 15.0 / 8});
    case K::Vallotti: // F–C–G–D–A–E–B a sixth of the Pythagorean comma narrow
        return fromFifths({{{0, 0}, {7, 5 / 6.0}, {2, 2 / 6.0}, {-3, -1 / 6.0}, {4, 4 / 6.0}, {-1, -1 / 6.0},
                            {6, 5 / 6.0}, {1, 1 / 6.0}, {8, 5 / 6.0}, {3, 3 / 6.0}, {-2, -1 / 6.0}, {5, 5 / 6.0}}},
                          kPythagoreanComma);
    case K::Young: // C–G–D–A–E–B–F♯ a sixth of the Pythagorean comma narrow
        return fromFifths({{{0, 0}, {7, 1}, {2, 2 / 6.0}, {-3, 0}, {4, 4 / 6.0}, {-1, 0}, {6, 1}, {1, 1 / 6.0}, {8, 1},
                            {3, 3 / 6.0}, {-2, 0}, {5, 5 / 6.0}}},
                          kPythagoreanComma);
    case K::Just:
        return fromRatios({1, 16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3, 45.0 / 32, 3.0 / 2, 8.0 / 5, 5.0 / 3, 9.0 / 5,
                           15.0 / 8});
    case K::Lucy: { // L = 1200/2π, s = (1200 − 5L)/2; a sharp or flat moves by L − s
        // L ≈ 190.986 cents and s ≈ 122.535, so a sharp or flat is about 68.45 cents. C♯ is then L
        // − s ≈ 68.45 and B is 5L + s ≈ 1077.46.
        const double L = 1200.0 / (2 * std::numbers::pi), s = (1200.0 - 5 * L) / 2;
        return {0, L - s, L, L + s, 2 * L, 2 * L + s, 3 * L, 3 * L + s, 4 * L, 4 * L + s, 4 * L + 2 * s, 5 * L + s};
    }
    default:
        break;
    }
    // The equal-tempered fallback, which also serves Offset and any other unlisted kind.
    Cents equal{};
    for (int i = 0; i < 12; ++i)
        equal[i] = 100.0 * i;
    return equal;
}

// The frequency of note n (semitones above C0) with the temperament's tonic at `key` and A4 at `reference`.
double expected(const Cents& table, int n, int key, double reference)
{
    // Gives a note's cents above the tonic, indexing the C-rooted table by degree above the key,
    // so the temperament is transposed into the key. Flooring keeps the degree in 0..11 even below
    // the tonic. For example, key 9 and note 60 give d = 51, octave 4 and degree 3, so the result
    // is 4800 + table[3].
    const auto pitch = [&](int note) {
        const int d = note - key;
        const int octave = int(std::floor(d / 12.0));
        return 1200.0 * octave + table[d - 12 * octave];
    };
    // Measuring from A4's pitch puts note 57 exactly on the reference in every key, while the
    // tonic moves with the key.
    return reference * std::exp2((pitch(n) - pitch(57)) / 1200.0);
}

// Splits test text the same way the Scala readers are fed from files.
QStringList lines(const char* text) { return SettingsFile::splitLines(text); }
} // namespace

// QTest runs each slot once for each row its _data slot adds, and QFETCH reads that row's columns.
class TestTunerTuning : public QObject {
    Q_OBJECT
private slots:
    void transpositions_data();
    void transpositions();
    void temperamentTargets_data();
    void temperamentTargets();
    void lucyAsTheLucyWindowPlays();
    void offsetAsTheOffsetWindowPulls_data();
    void offsetAsTheOffsetWindowPulls();
    void nearest_data();
    void nearest();
    void equalAsBefore();
    void scalaLines_data();
    void scalaLines();
    void mappingLines_data();
    void mappingLines();
    void scalaTargets();
    void scalaFiles();
    void reference_data();
    void reference();
    void keys_data();
    void keys();
};

void TestTunerTuning::transpositions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sounding");
    QTest::addColumn<QString>("written");
    // The columns are the transposition's name, the sounding semitone (57 = A4, counting semitones
    // above C0) and the expected written name. For a B♭ instrument, sounding A♭4 (56) reads one
    // whole tone up.
    QTest::newRow("concert") << "C" << 57 << "A4";
    QTest::newRow("B♭: A♭4 reads B♭4") << "Bb" << 56 << "A#4 / Bb4";
    QTest::newRow("B♭ written with the flat sign") << "B\u266D" << 46 << "C4";
    QTest::newRow("E♭: E♭4 reads C5") << "Eb" << 51 << "C5";
    QTest::newRow("F: F3 reads C4") << "F" << 41 << "C4";
    QTest::newRow("A: A3 reads C4") << "A" << 45 << "C4";
    QTest::newRow("G: G3 reads C4") << "g" << 43 << "C4";
    QTest::newRow("D: D4 reads C4") << "D" << 50 << "C4";
    // These rows reach the ends of the sounding range, B0 (11) and C8 (96). Their written names,
    // A0 and A8, lie beyond those ends: D reads two semitones down and E♭ nine semitones up.
    QTest::newRow("lowest note, D") << "D" << 11 << "A0";
    QTest::newRow("highest note, E♭") << "Eb" << 96 << "A8";
}

void TestTunerTuning::transpositions()
{
    QFETCH(QString, name);
    QFETCH(int, sounding);
    QFETCH(QString, written);
    const std::optional<Transposition> t = Transposition::named(name);
    QVERIFY(t);
    TunerTuning tuning;
    tuning.transposition = *t;
    // Plays the equal-tempered sounding pitch 3 cents sharp. The target must keep the unshifted
    // sounding frequency and report +3.
    const double heard = 440.0 * std::exp2((sounding - 57) / 12.0) * std::exp2(3.0 / 1200);
    const TunerTarget target = tuning.nearest(heard);
    QCOMPARE(target.semitone, sounding);
    QCOMPARE(target.name, written);
    // The sounding name must be what the untransposed note reader gives at 440 Hz.
    QCOMPARE(target.soundingName, TunerNotes::nearestNote(heard, 440).name);
    // The frequency stays the sounding one.
    QVERIFY(std::abs(target.frequency - 440.0 * std::exp2((sounding - 57) / 12.0)) < 1e-9);
    QVERIFY(std::abs(target.cents - 3.0) < 1e-9);
}

void TestTunerTuning::temperamentTargets_data()
{
    QTest::addColumn<Temperament::Kind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("reference");
    using K = Temperament::Kind;
    const QStringList keys = TunerTuning::keyNames();
    // Adds 9 kinds × 12 keys = 108 rows. The reference cycles through 440, 415.3 and 466.2 with
    // the key modulo 3, so each reference meets four keys of each kind.
    for (const K kind : {K::Equal, K::Pythagorean, K::Meantone, K::Werckmeister3, K::Kirnberger3, K::Vallotti, K::Young,
                         K::Just, K::Lucy})
        for (int key = 0; key < 12; ++key)
            QTest::addRow("%s in %s", qPrintable(Temperament::name(kind)), qPrintable(keys[key]))
                << kind << key << (key % 3 == 0 ? 440.0 : key % 3 == 1 ? 415.3 : 466.2);
}

void TestTunerTuning::temperamentTargets()
{
    QFETCH(Temperament::Kind, kind);
    QFETCH(int, key);
    QFETCH(double, reference);
    const Temperament temperament = Temperament::of(kind);
    const Cents table = definition(kind);
    // Checks every note in the tuner's range against the independent table to within a millionth
    // of a cent. The first note outside that tolerance fails the row with both frequencies to six
    // decimals.
    for (int n = TunerTuning::kLowest; n <= TunerTuning::kHighest; ++n) {
        const double want = expected(table, n, key, reference);
        const double got = temperament.target(n, key, reference);
        if (std::abs(cents(got / want)) > 1e-6)
            QFAIL(qPrintable(QStringLiteral("note %1: %2 Hz, expected %3 Hz").arg(n).arg(got, 0, 'f', 6).arg(want, 0, 'f', 6)));
    }
    QCOMPARE(temperament.target(57, key, reference), reference);
    // The nearest note to a target is that note, 0 cents off; 7 cents above it reads +7.
    TunerTuning tuning;
    tuning.temperament = temperament;
    tuning.key = key;
    tuning.reference = reference;
    // Checks the two range ends and three notes in between. Played 7 cents above its target, each
    // must still be named as that note and read +7.
    for (const int n : {11, 40, 52, 61, 96}) {
        const TunerTarget at = tuning.nearest(expected(table, n, key, reference) * std::exp2(7.0 / 1200));
        QCOMPARE(at.semitone, n);
        QVERIFY(std::abs(at.cents - 7.0) < 1e-6);
    }
}

void TestTunerTuning::lucyAsTheLucyWindowPlays()
{
    // In C, A4 = 440: the notes of the LucyTuning window's list within its hundredth of a hertz.
    TunerTuning tuning;
    tuning.temperament = Temperament::of(Temperament::Kind::Lucy);
    // Names mapped to the octave from A4 (57) up to G♯5 (68), the notes the Lucy list is compared
    // on.
    const QHash<QString, int> inC = {{"A", 57}, {"Bb", 58}, {"B", 59}, {"C", 60}, {"C#", 61}, {"D", 62},
                                     {"Eb", 63}, {"E", 64}, {"F", 65}, {"F#", 66}, {"G", 67}, {"G#", 68}};
    int checked = 0;
    for (const QString& item : LucyNotes::items()) {
        // The first two characters hold the name, and trimming lets one-letter names such as "A "
        // match. Items whose names are not in the map are skipped, and the count below requires
        // exactly twelve matches.
        const QString name = item.left(2).trimmed();
        if (!inC.contains(name))
            continue;
        // Allows 0.005 Hz, half of the list's hundredth of a hertz.
        QVERIFY2(std::abs(tuning.targetFrequency(inC[name]) - LucyNotes::frequency(item)) <= 0.005, qPrintable(item));
        ++checked;
    }
    QCOMPARE(checked, 12);
}

void TestTunerTuning::offsetAsTheOffsetWindowPulls_data()
{
    QTest::addColumn<int>("offset");
    // The rows include ±100, a whole semitone, to show the note keeps its name when pulled that
    // far.
    for (const int offset : {0, 1, -1, 12, -37, 100, -100})
        QTest::addRow("%+d", offset) << offset;
}

void TestTunerTuning::offsetAsTheOffsetWindowPulls()
{
    QFETCH(int, offset);
    TunerTuning tuning;
    tuning.temperament = Temperament::of(Temperament::Kind::Offset, offset);
    // A key other than C shows the key has no effect: the expected targets below contain no key
    // term.
    tuning.key = 4; // no key for an offset
    tuning.reference = 442.0;
    for (int n = TunerTuning::kLowest; n <= TunerTuning::kHighest; ++n) {
        // Equal temperament from 442 Hz, shifted by the offset. With offset 12 and n = 57 this
        // gives 442 × 2^0.01 ≈ 445.07 Hz.
        const double want = 442.0 * std::exp2((n - 57) / 12.0 + offset / 1200.0);
        QVERIFY(std::abs(cents(tuning.targetFrequency(n) / want)) < 1e-9);
    }
    // A note played at its target is that note, even 100 cents pulled.
    const TunerTarget a4 = tuning.nearest(442.0 * std::exp2(offset / 1200.0));
    QCOMPARE(a4.name, QStringLiteral("A4"));
    QVERIFY(std::abs(a4.cents) < 1e-9);
}

void TestTunerTuning::nearest_data()
{
    QTest::addColumn<Temperament::Kind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::addColumn<double>("cents");
    using K = Temperament::Kind;
    const double e4 = 440.0 * std::exp2(-5 / 12.0);
    // Computes the expected cents from the same formula, so the rounding in 30.8677 Hz (B0) is
    // matched rather than rounded away.
    QTest::newRow("B0 at 440") << K::Equal << 0 << 30.8677 << "B0" << cents(30.8677 / (440.0 * std::exp2(-46 / 12.0)));
    // Exactly 50 cents below the lowest note still counts as B0, while 51 cents below gives no
    // target.
    QTest::newRow("50 cents below B0") << K::Equal << 0 << 440.0 * std::exp2(-46.5 / 12.0) << "B0" << -50.0;
    QTest::newRow("further below B0: none") << K::Equal << 0 << 440.0 * std::exp2(-46.51 / 12.0) << QString() << 0.0;
    QTest::newRow("C8") << K::Equal << 0 << 4186.01 << "C8" << cents(4186.01 / (440.0 * std::exp2(39 / 12.0)));
    // Half-way above the top note has no target because there is no note above C8. Half-way
    // between two notes in range resolves to the upper one at −50, as the next row shows.
    QTest::newRow("half-way above C8: none") << K::Equal << 0 << 440.0 * std::exp2(39.5 / 12.0) << QString() << 0.0;
    QTest::newRow("half-way goes up") << K::Equal << 0 << 440.0 * std::exp2(0.5 / 12.0) << "A#4 / Bb4" << -50.0;
    // Silence (0 Hz) and NaN both give an invalid target with an empty name.
    QTest::newRow("nothing heard") << K::Equal << 0 << 0.0 << QString() << 0.0;
    QTest::newRow("not a number") << K::Equal << 0 << std::nan("") << QString() << 0.0;
    // An equal-tempered E4 against quarter-comma meantone in C: its E is a pure 5/4 over C, C being
    // three meantone fifths below A.
    const double meantoneE = 440.0 / std::pow(5.0, 0.75) * 2 * 5.0 / 4;
    QTest::newRow("E4 in meantone, C") << K::Meantone << 0 << e4 << "E4" << cents(e4 / meantoneE);
    // In just intonation on A, E is a pure 3/2 above A3, so E4 = 330 Hz and the equal-tempered E4
    // reads about −1.96 cents.
    QTest::newRow("E4 in just, A") << K::Just << 9 << e4 << "E4" << cents(e4 / (440.0 * 3 / 4));
}

void TestTunerTuning::nearest()
{
    QFETCH(Temperament::Kind, kind);
    QFETCH(int, key);
    QFETCH(double, frequency);
    QFETCH(QString, name);
    QFETCH(double, cents);
    TunerTuning tuning;
    tuning.temperament = Temperament::of(kind);
    tuning.key = key;
    const TunerTarget target = tuning.nearest(frequency);
    QCOMPARE(target.name, name);
    // A target is valid exactly when a name is expected, and cents are compared only for valid
    // targets.
    QCOMPARE(target.isValid(), !name.isEmpty());
    if (target.isValid())
        QVERIFY2(std::abs(target.cents - cents) < 1e-6, qPrintable(QString::number(target.cents)));
}

void TestTunerTuning::equalAsBefore()
{
    // Equal temperament names and measures as the tuner always has, over the whole range.
    TunerTuning tuning;
    // Sweeps 31 to 4300 Hz in steps of about 6.4 cents (a factor of 1.0037), sampling each
    // semitone many times. Each step compares the default tuning with the plain note reader at 440
    // Hz.
    for (double f = 31.0; f < 4300; f *= 1.0037) {
        const TunerTarget target = tuning.nearest(f);
        const TunerNotes::NearestNote before = TunerNotes::nearestNote(f, 440);
        QCOMPARE(target.name, before.name);
        QVERIFY(std::abs(target.cents - before.cents) < 1e-9);
    }
}

void TestTunerTuning::scalaLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("pitches"); // empty: an error
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("description");
    const double fifth = cents(1.5);
    // Lines starting with '!' are comments. The first other line is the description and the next
    // is the count. A pitch with a '.' is in cents, and one with '/' or a bare integer is a ratio,
    // so "3/2" becomes 701.955 and "2" becomes 1200. Text after a pitch, even right after it, is
    // ignored.
    QTest::newRow("ratios, cents, integers and comments")
        << "! meantone.scl\n!\nA small scale\n 4\n!\n 100.0\n 3/2 a fifth\n701.955! straight after\n 2\n"
        << QList<double>{100.0, fifth, 701.955, 1200.0} << QString() << "A small scale";
    // The description line may be blank, and CR LF endings read like LF.
    QTest::newRow("empty description, CR LF") << "\r\n1\r\n2/1\r\n" << QList<double>{1200.0} << QString() << QString();
    // Once the description is read, blank lines are skipped, and lines after the counted pitches
    // (here 9/8) are ignored. Cents may be negative and may end in a point, but only the last
    // pitch, the period, must lie above 1/1.
    QTest::newRow("blank lines and more after the last") << "d\n\n2\n\n-5.\n 1200.\n 9/8\n" << QList<double>{-5.0, 1200.0}
                                                         << QString() << "d";
    QTest::newRow("point first") << "d\n2\n.5\n2/1" << QList<double>{0.5, 1200.0} << QString() << "d";
    QTest::newRow("empty file") << "" << QList<double>{} << "line 1: the file ends before the scale's description" << QString();
    QTest::newRow("no count") << "! c\nd\n" << QList<double>{} << "line 2: the file ends before the number of pitches" << QString();
    QTest::newRow("count not a number") << "d\ntwelve\n" << QList<double>{} << "line 2: 'twelve' is not a number of pitches" << QString();
    QTest::newRow("negative count") << "d\n-3\n" << QList<double>{} << "line 2: '-3' is not a number of pitches" << QString();
    // The count must be a whole number from 1 to 1024, because a scale needs at least its period.
    QTest::newRow("too many pitches") << "d\n1025\n" << QList<double>{}
                                      << "line 2: 1025 pitches are more than the 1024 a scale may have" << QString();
    QTest::newRow("none") << "d\n0\n" << QList<double>{} << "line 2: a scale needs at least one pitch (its period)" << QString();
    // Comment lines count toward line numbers: the fifth line is reported though only two pitches
    // were read.
    QTest::newRow("too few") << "d\n3\n100.\n! c\n2/1\n" << QList<double>{}
                             << "line 5: the file ends before pitch 3 of 3" << QString();
    QTest::newRow("word") << "d\n2\n100.\nfifth\n" << QList<double>{}
                          << "line 4: 'fifth' is not a pitch (cents with a '.', or a ratio such as 3/2)" << QString();
    QTest::newRow("two points") << "d\n1\n1.2.3\n" << QList<double>{} << "line 3: '1.2.3' is not a pitch in cents" << QString();
    QTest::newRow("lone point") << "d\n1\n.\n" << QList<double>{} << "line 3: '.' is not a pitch in cents" << QString();
    QTest::newRow("negative ratio") << "d\n1\n-3/2\n" << QList<double>{} << "line 3: a ratio cannot be negative ('-3/2')" << QString();
    QTest::newRow("divides by zero") << "d\n1\n3/0\n" << QList<double>{} << "line 3: the ratio '3/0' divides by zero" << QString();
    QTest::newRow("zero ratio") << "d\n1\n0/5\n" << QList<double>{} << "line 3: the ratio '0/5' is no pitch (it must be above 0)"
                                << QString();
    // Ratio terms are limited to 18 digits, so this 19-digit numerator is refused.
    QTest::newRow("huge ratio") << "d\n1\n1234567890123456789/2\n" << QList<double>{}
                                << "line 3: the ratio '1234567890123456789/2' has more than 18 digits" << QString();
    // Pitches may lie at most ten octaves (12000 cents) from 1/1. 2048/1 is eleven octaves.
    QTest::newRow("beyond ten octaves") << "d\n1\n2048/1\n" << QList<double>{}
                                        << "line 3: the ratio '2048/1' is more than ten octaves from 1/1" << QString();
    QTest::newRow("cents beyond") << "d\n1\n12000.1\n" << QList<double>{}
                                  << "line 3: 12000.1 cents is more than ten octaves from 1/1" << QString();
    QTest::newRow("exponent") << "d\n1\n1.2e3\n" << QList<double>{} << "line 3: '1.2e3' is not a pitch in cents" << QString();
    QTest::newRow("period below 1/1") << "d\n2\n3/2\n1/2\n" << QList<double>{}
                                      << "line 4: the last pitch is the period, where the scale repeats: it must be above 1/1"
                                      << QString();
}

void TestTunerTuning::scalaLines()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, pitches);
    QFETCH(QString, error);
    QFETCH(QString, description);
    ScalaFile::Error e;
    // Converts the text to UTF-8 and splits it as a file would be. On failure, e holds the message
    // with its line number.
    const std::optional<ScalaFile::Scale> scale = ScalaFile::readScale(SettingsFile::splitLines(text.toUtf8()), &e);
    QCOMPARE(bool(scale), error.isEmpty());
    if (!scale) {
        QCOMPARE(e.text(), error);
        return;
    }
    QCOMPARE(scale->description, description);
    QCOMPARE(scale->cents.size(), pitches.size());
    for (int i = 0; i < pitches.size(); ++i)
        QVERIFY(std::abs(scale->cents[i] - pitches[i]) < 1e-9);
}

void TestTunerTuning::mappingLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // empty: read
    QTest::addColumn<QList<int>>("degrees");
    // Fields follow the Scala .kbm order: map size, first and last key to retune, middle key,
    // reference key, reference frequency and the degree of the formal octave. One entry per key
    // follows, and 'x' reads as −1, unmapped.
    QTest::newRow("white keys") << "! white.kbm\n12\n0\n127\n60\n69\n432.0\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n" << QString()
                                << QList<int>{0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    // A size of 0 is a linear mapping with no entries.
    QTest::newRow("linear") << "0\n0\n127\n60\n69\n440\n0\n" << QString() << QList<int>{};
    // Entries missing from the end of the file read as unmapped.
    QTest::newRow("entries left out") << "3\n0\n127\n60\n69\n440\n3\n0\n" << QString() << QList<int>{0, -1, -1};
    QTest::newRow("empty") << "" << "line 1: the file ends before the size of the mapping" << QList<int>{};
    QTest::newRow("ends early") << "12\n0\n127\n60\n" << "line 4: the file ends before the reference key" << QList<int>{};
    QTest::newRow("key beyond 127") << "0\n0\n128\n" << "line 3: '128' is not the last key to retune (a whole number from 0 to 127)"
                                    << QList<int>{};
    // The order of first and last key is checked only after both are read, and the error names
    // both.
    QTest::newRow("last below first") << "0\n70\n60\n60\n69\n440\n0\n" << "line 3: the last key to retune, 60, is below the first, 70"
                                      << QList<int>{};
    QTest::newRow("frequency zero") << "0\n0\n127\n60\n69\n0\n0\n"
                                    << "line 6: '0' is not a reference frequency in Hz (above 0, at most 100000)" << QList<int>{};
    QTest::newRow("frequency word") << "0\n0\n127\n60\n69\nA\n0\n"
                                    << "line 6: 'A' is not a reference frequency in Hz (above 0, at most 100000)" << QList<int>{};
    QTest::newRow("bad entry") << "! c\n2\n0\n127\n60\n69\n440\n2\n0\ny\n"
                               << "line 10: 'y' is not a scale degree (a whole number from 0 to 1024) nor 'x'" << QList<int>{};
    QTest::newRow("size too big") << "5000\n" << "line 1: '5000' is not the size of the mapping (a whole number from 0 to 1024)"
                                  << QList<int>{};
}

void TestTunerTuning::mappingLines()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QList<int>, degrees);
    ScalaFile::Error e;
    const std::optional<ScalaFile::KeyboardMapping> mapping = ScalaFile::readMapping(SettingsFile::splitLines(text.toUtf8()), &e);
    QCOMPARE(bool(mapping), error.isEmpty());
    if (!mapping) {
        QCOMPARE(e.text(), error);
        return;
    }
    // The size must equal the number of degrees read, including unmapped ones.
    QCOMPARE(mapping->degrees, degrees);
    QCOMPARE(mapping->size, int(degrees.size()));
}

void TestTunerTuning::scalaTargets()
{
    // Five-limit just as a scale, without a mapping: the same targets as the program's own, in any key.
    const std::optional<ScalaFile::Scale> just = ScalaFile::readScale(
        lines("just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n5/3\n9/5\n15/8\n2/1"), nullptr);
    QVERIFY(just);
    // Without a mapping, a twelve-note scale names notes and follows the key. Its targets in C, D
    // and A at 441.5 Hz must match the built-in just table.
    const Temperament scala = Temperament::scala(*just, std::nullopt, QStringLiteral("just"));
    QVERIFY(scala.namesNotes());
    QVERIFY(scala.usesKey());
    const Cents table = definition(Temperament::Kind::Just);
    for (const int key : {0, 2, 9})
        for (int n = TunerTuning::kLowest; n <= TunerTuning::kHighest; ++n)
            QVERIFY(std::abs(cents(scala.target(n, key, 441.5) / expected(table, n, key, 441.5))) < 1e-6);

    // A seven-note scale on the white keys: the black keys have no target; A4 at the mapping's 432 Hz,
    // moved with the tuner's reference.
    const std::optional<ScalaFile::Scale> major =
        ScalaFile::readScale(lines("major\n7\n9/8\n5/4\n4/3\n3/2\n5/3\n15/8\n2/1"), nullptr);
    // Key 60 maps to degree 0 and the reference key 69 to degree 5 (5/3) at 432 Hz. So C4 = 432 ×
    // 3/5 = 259.2 Hz and C3 = 129.6 Hz.
    const std::optional<ScalaFile::KeyboardMapping> white = ScalaFile::readMapping(
        lines("12\n0\n127\n60\n69\n432\n7\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6"), nullptr);
    QVERIFY(major && white);
    QVERIFY(ScalaFile::fits(*major, *white, nullptr));
    TunerTuning tuning;
    tuning.temperament = Temperament::scala(*major, white, QStringLiteral("major"));
    // With a mapping, the key is not used.
    QVERIFY(!tuning.temperament.usesKey());
    QCOMPARE(tuning.targetFrequency(57), 432.0);
    QCOMPARE(tuning.targetFrequency(58), 0.0);                 // A#4 unmapped
    QVERIFY(std::abs(tuning.targetFrequency(48) - 432.0 * 3 / 5) < 1e-9); // C4 = A4 ÷ 5/3
    QVERIFY(std::abs(tuning.targetFrequency(36) - 432.0 * 3 / 10) < 1e-9);
    // Moving the reference scales every mapped target by reference / 440, so A4 becomes 432 ×
    // 445/440 ≈ 436.91 Hz. The reference is reset to 440 afterwards so the later checks are at the
    // mapping's own pitch.
    tuning.reference = 445.0;
    QVERIFY(std::abs(tuning.targetFrequency(57) - 432.0 * 445 / 440) < 1e-9);
    tuning.reference = 440.0;
    // Between A4 and B4 (9/8 apart), with A#4 unmapped, a note is named by the nearer of the two.
    const TunerTarget between = tuning.nearest(432.0 * std::exp2(cents(9.0 / 8) / 2400 - 0.001));
    QCOMPARE(between.name, QStringLiteral("A4"));

    // Nineteen equal steps: named by degree and period.
    QString text = QStringLiteral("19-EDO\n19\n");
    // Writes each step in cents with four decimals, so every line has a point and reads as cents.
    // The last step, 1200.0000, is the period.
    for (int i = 1; i <= 19; ++i)
        text += QString::number(1200.0 * i / 19, 'f', 4) + u'\n';
    // Splitting leaves an empty last element, which is ignored because it comes after the counted
    // pitches.
    const std::optional<ScalaFile::Scale> edo = ScalaFile::readScale(text.split(u'\n'), nullptr);
    QVERIFY(edo);
    tuning.temperament = Temperament::scala(*edo, std::nullopt, QStringLiteral("19-EDO"));
    tuning.key = 0;
    QVERIFY(!tuning.temperament.namesNotes());
    // With 19 degrees the scale names no letters. Note 60, played 2 cents sharp, must be named by
    // degree and period as "Step 12 (4)" and read +2.
    const TunerTarget step = tuning.nearest(tuning.targetFrequency(60) * std::exp2(2.0 / 1200));
    QCOMPARE(step.name, QStringLiteral("Step 12 (4)"));
    QVERIFY(std::abs(step.cents - 2.0) < 1e-6);

    // A mapping whose degrees go beyond the scale does not fit.
    const std::optional<ScalaFile::KeyboardMapping> wide = ScalaFile::readMapping(lines("2\n0\n127\n60\n69\n440\n0\n0\n9"), nullptr);
    QString why;
    QVERIFY(!ScalaFile::fits(*major, *wide, &why));
    QCOMPARE(why, QStringLiteral("the mapping plays degree 9, but the scale has 7 degrees"));
    // With 'x' as the only entry besides degree 0, the reference key 69 is left unmapped and the
    // mapping cannot fit.
    const std::optional<ScalaFile::KeyboardMapping> noA = ScalaFile::readMapping(lines("2\n0\n127\n60\n69\n440\n0\n0\nx"), nullptr);
    QVERIFY(!ScalaFile::fits(*major, *noA, &why));
    QCOMPARE(why, QStringLiteral("the reference key 69 is mapped to no degree"));
}

void TestTunerTuning::scalaFiles()
{
    // The temporary folder and its files are removed when the test ends. Each QFile closes at the
    // end of its write call, so the bytes are on disk before they are read.
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // The description line is blank, so the caption falls back to the file name.
    write("good.scl", "! good.scl\n\n2\n3/2\n2/1\n");
    write("bad.scl", "bad\n2\n3/2\nhalf\n");
    write("bad.kbm", "0\n0\n127\n60\n69\n-440\n0\n");
    QString error;
    const std::optional<Temperament> good = Temperament::readScala(dir.filePath("good.scl"), QString(), &error);
    QVERIFY(good);
    QCOMPARE(good->caption(), QStringLiteral("good.scl")); // no description: the file's name
    QVERIFY(!Temperament::readScala(dir.filePath("bad.scl"), QString(), &error));
    // Errors from a file are prefixed with the file's name before the line number.
    QCOMPARE(error, QStringLiteral("bad.scl, line 4: 'half' is not a pitch (cents with a '.', or a ratio such as 3/2)"));
    QVERIFY(!Temperament::readScala(dir.filePath("good.scl"), dir.filePath("bad.kbm"), &error));
    QCOMPARE(error, QStringLiteral("bad.kbm, line 6: '-440' is not a reference frequency in Hz (above 0, at most 100000)"));
    QVERIFY(!Temperament::readScala(dir.filePath("none.scl"), QString(), &error));
    // A missing file is reported by its full path.
    QCOMPARE(error, dir.filePath("none.scl") + QStringLiteral(" does not exist"));
    // A folder is refused too; only a non-empty message is required.
    QVERIFY(!Temperament::readScala(dir.path(), QString(), &error)); // a folder
    QVERIFY(!error.isEmpty());
}

void TestTunerTuning::reference_data()
{
    QTest::addColumn<QString>("text");
    // References run from 380 to 480 Hz with at most one decimal. Surrounding spaces, " Hz" and a
    // trailing point are allowed, while signs, exponents, inner spaces and over-long digit runs
    // are refused.
    QTest::addColumn<double>("hz"); // 0: refused
    QTest::newRow("whole") << "442" << 442.0;
    QTest::newRow("one decimal") << "415.3" << 415.3;
    QTest::newRow("with the unit") << " 440.0 Hz " << 440.0;
    QTest::newRow("lowest") << "380.0" << 380.0;
    QTest::newRow("highest") << "480" << 480.0;
    QTest::newRow("trailing point") << "432." << 432.0;
    QTest::newRow("below") << "379.9" << 0.0;
    QTest::newRow("above") << "480.1" << 0.0;
    QTest::newRow("two decimals") << "442.25" << 0.0;
    QTest::newRow("sign") << "-440" << 0.0;
    QTest::newRow("exponent") << "4.4e2" << 0.0;
    QTest::newRow("space inside") << "4 40" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("point") << "." << 0.0;
    QTest::newRow("many digits") << "00000000000440" << 0.0;
}

void TestTunerTuning::reference()
{
    QFETCH(QString, text);
    QFETCH(double, hz);
    const std::optional<double> parsed = TunerReference::parse(text);
    QCOMPARE(parsed.value_or(0.0), hz);
    // These row-independent checks clamp out-of-range values to the nearest limit and round to one
    // decimal, and text() writes that single decimal.
    QCOMPARE(TunerReference::normalised(1000.0), 480.0);
    QCOMPARE(TunerReference::normalised(415.34), 415.3);
    QCOMPARE(TunerReference::text(415.3), QStringLiteral("415.3"));
}

void TestTunerTuning::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key"); // -1: none
    // Letters are matched regardless of case. Sharps, flats and the ♭ sign are accepted, as are
    // names as keyNames lists them, and E♯ and C♭ wrap to 5 and 11. H, double sharps and empty
    // text give no key, read here as −1.
    QTest::newRow("C") << "C" << 0;
    QTest::newRow("as listed") << "F#/Gb" << 6;
    QTest::newRow("sharp") << "c#" << 1;
    QTest::newRow("flat") << "Bb" << 10;
    QTest::newRow("flat sign") << "E\u266D" << 3;
    QTest::newRow("E sharp") << "E#" << 5;
    QTest::newRow("C flat") << "Cb" << 11;
    QTest::newRow("H") << "H" << -1;
    QTest::newRow("double sharp") << "C##" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestTunerTuning::keys()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QCOMPARE(TunerTuning::keyNamed(text).value_or(-1), key);
}

QTEST_GUILESS_MAIN(TestTunerTuning)
#include "tst_tuner_tuning.moc"
