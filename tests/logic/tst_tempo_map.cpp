// Song tempo maps: each form of a section line and what it plays, every line that cannot be read told
// with its number and why, files that are not text refused at once, and the bars a map plans across its
// sections, from any section, past its end.
#include "logic/metronome/TempoMap.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

// Every allocation of this test program is counted, so a test can show that a call made on the sound
// driver's thread allocates nothing.
namespace {
// Counts each call of the replacement operator new below. It is atomic so that counts from more
// than one thread are not lost.
std::atomic<long> allocations{0};
}
// Replaces the global operator new for the whole test program. By default the standard array and
// nothrow forms call this one, so they are counted too.
void* operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, so a zero-size request asks for one byte; operator new must
    // return a non-null pointer or throw.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Both the plain and the sized delete go to free, pairing with the malloc above.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The tempos of a bar's beats: only the first rhythm.beats entries of beatTempo are taken.
QList<double> beatTempos(const PlannedBar& bar)
{
    QList<double> tempos;
    for (int i = 0; i < bar.rhythm.beats; ++i)
        tempos.append(bar.beatTempo[std::size_t(i)]);
    return tempos;
}

// "120 121.5 123", for a failure's message.
QString tempoText(const QList<double>& tempos)
{
    QStringList words;
    for (const double tempo : tempos)
        words << QString::number(tempo);
    return words.join(u' ');
}

// Compares element by element within 1e-9, for tempos built by division such as 120 + 20/15. Lists
// of different lengths never match.
bool near(const QList<double>& got, const QList<double>& wanted)
{
    if (got.size() != wanted.size())
        return false;
    for (qsizetype i = 0; i < got.size(); ++i)
        if (std::abs(got[i] - wanted[i]) > 1e-9)
            return false;
    return true;
}

} // namespace

class TestTempoMap : public QObject {
    Q_OBJECT

private slots:
    // One section a line: its label, bars, meter, pattern, volume, and the beat tempos of its first and
    // last bars (beats a minute: the quarter-note tempo times the meter's note value over 4).
    void goodLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("label");
        QTest::addColumn<qint64>("bars");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<double>("volume");
        QTest::addColumn<QList<double>>("firstBar");
        QTest::addColumn<QList<double>>("lastBar");

        // With no meter, pattern or volume given, the line plays 4/4 with the levels "annn" at
        // volume 1.
        QTest::newRow("bars and tempo") << QByteArray("8 120") << QString() << qint64(8) << 4 << "annn" << 1.0
                                        << QList<double>{120, 120, 120, 120} << QList<double>{120, 120, 120, 120};
        QTest::newRow("label and meter") << QByteArray("intro: 4 3/4 90") << "intro" << qint64(4) << 4 << "ann" << 1.0
                                         << QList<double>{90, 90, 90} << QList<double>{90, 90, 90};
        // The pattern 'X..x..' comes out as "axxnxx": X is shown as a, '.' as x and x as n. Tempo
        // 120 in 6/8 gives 120 × 8/4 = 240 beats a minute.
        QTest::newRow("eighths count double") << QByteArray("Verse 1 : 2 6/8 120 X..x.. 0.5") << "Verse 1" << qint64(2) << 8
                                              << "axxnxx" << 0.5 << QList<double>{240, 240, 240, 240, 240, 240}
                                              << QList<double>{240, 240, 240, 240, 240, 240};
        QTest::newRow("halves count half") << QByteArray("1 2/2 120") << QString() << qint64(1) << 2 << "an" << 1.0
                                           << QList<double>{60, 60} << QList<double>{60, 60};
        QTest::newRow("decimal tempo") << QByteArray("2 7/8 92.5") << QString() << qint64(2) << 8 << "annnnnn" << 1.0
                                       << QList<double>(7, 185) << QList<double>(7, 185);
        // A bar of one beat gets "n", not "a", by default.
        QTest::newRow("one beat a bar") << QByteArray("3 1/4 60") << QString() << qint64(3) << 4 << "n" << 1.0
                                        << QList<double>{60} << QList<double>{60};
        // 120-140 is spread over 4 bars × 4 beats = 16 beats, that is 15 steps of 20/15. The first
        // bar's last beat is 120 + 3 × 20/15 = 124, and the last bar's first beat is 120 + 12 ×
        // 20/15 = 136.
        QTest::newRow("gradual") << QByteArray("4 4/4 120-140") << QString() << qint64(4) << 4 << "annn" << 1.0
                                 << QList<double>{120, 120 + 20.0 / 15, 120 + 40.0 / 15, 124}
                                 << QList<double>{136, 140 - 40.0 / 15, 140 - 20.0 / 15, 140};
        // 110 to 60 over six beats is −10 a beat, doubled for eighths: 220 down to 120.
        QTest::newRow("gradual down, 6/8") << QByteArray("1 6/8 110-60") << QString() << qint64(1) << 8 << "annnnn" << 1.0
                                           << QList<double>{220, 200, 180, 160, 140, 120}
                                           << QList<double>{220, 200, 180, 160, 140, 120};
        // Three tempos for a 3/4 bar are one bar's worth, repeated in every bar. Four tempos for
        // two 2/4 bars cover the whole section, one per beat in order.
        QTest::newRow("list of one bar") << QByteArray("2 3/4 100,110,120.5") << QString() << qint64(2) << 4 << "ann" << 1.0
                                         << QList<double>{100, 110, 120.5} << QList<double>{100, 110, 120.5};
        QTest::newRow("list of the section") << QByteArray("2 2/4 100,110,120,130") << QString() << qint64(2) << 4 << "an"
                                             << 1.0 << QList<double>{100, 110} << QList<double>{120, 130};
        QTest::newRow("volume alone") << QByteArray("3 4/4 100 .25") << QString() << qint64(3) << 4 << "annn" << 0.25
                                      << QList<double>(4, 100) << QList<double>(4, 100);
        // At volume 0 the given pattern 'xxxx' is read as all normal beats.
        QTest::newRow("silent volume, all normal") << QByteArray("1 4/4 100 xxxx 0") << QString() << qint64(1) << 4
                                                   << "nnnn" << 0.0 << QList<double>(4, 100) << QList<double>(4, 100);
        QTest::newRow("blanks, tabs, comment") << QByteArray("  chorus:\t2\t4/4\t100  # loud") << "chorus" << qint64(2) << 4
                                               << "annn" << 1.0 << QList<double>(4, 100) << QList<double>(4, 100);
        // The largest values accepted: 100000 bars, 12 beats, note value 32 and tempo 1000, which
        // gives 1000 × 32/4 = 8000.
        QTest::newRow("upper limits") << QByteArray("100000 12/32 1000") << QString() << qint64(100000) << 32
                                      << "annnnnnnnnnn" << 1.0 << QList<double>(12, 8000) << QList<double>(12, 8000);
        // The smallest values: 1 × 1/4 = 0.25 beats a minute.
        QTest::newRow("lower limits") << QByteArray("1 1/1 1") << QString() << qint64(1) << 1 << "n" << 1.0
                                      << QList<double>{0.25} << QList<double>{0.25};
        // The label loses leading and trailing blanks that are not plain spaces, including the
        // form feed before ':'.
        QTest::newRow("label trimmed of any blank") << QByteArray("\xc2\xa0" "Coda\f: 1 4/4 60") << "Coda" << qint64(1) << 4
                                                   << "annn" << 1.0 << QList<double>(4, 60) << QList<double>(4, 60);
        QTest::newRow("UTF-8 label") << QByteArray("Réfrain ♪: 1 4/4 60") << QStringLiteral("Réfrain ♪") << qint64(1) << 4
                                     << "annn" << 1.0 << QList<double>(4, 60) << QList<double>(4, 60);
    }
    void goodLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, label);
        QFETCH(qint64, bars);
        QFETCH(int, denominator);
        QFETCH(QString, levels);
        QFETCH(double, volume);
        QFETCH(QList<double>, firstBar);
        QFETCH(QList<double>, lastBar);

        TempoMap::Error error;
        const std::optional<TempoMap> map = TempoMap::read("# a song\n\n" + line + "\n", &error);
        QVERIFY2(map, qPrintable(error.text()));
        QCOMPARE(map->sections().size(), std::size_t(1));
        const TempoMapSection& section = map->sections().front();
        QCOMPARE(section.line, 3);
        QCOMPARE(section.label, label);
        QCOMPARE(section.bars, bars);
        QCOMPARE(section.beats, int(levels.size()));
        QCOMPARE(section.denominator, denominator);
        QCOMPARE(section.volume, volume);
        QCOMPARE(map->barCount(), bars);

        const PlannedBar first = map->bar(0);
        QCOMPARE(first.rhythm.beats, int(levels.size()));
        // levelsText separates beats with commas; removing them lets the expected letters be
        // written run together.
        QCOMPARE(first.rhythm.levelsText().remove(QLatin1Char(',')), levels);
        QCOMPARE(first.rhythm.subdivisions, 1);
        QCOMPARE(first.gain, float(volume));
        QVERIFY(first.startsRun);
        QCOMPARE(first.section, 0);
        QCOMPARE(first.barInSection, qint64(0));
        QVERIFY2(near(beatTempos(first), firstBar), qPrintable(tempoText(beatTempos(first))));

        const PlannedBar last = map->bar(bars - 1);
        // Bar 0 starts a run and later bars of the section do not, so the last bar starts one only
        // when it is also the first.
        QCOMPARE(last.startsRun, bars == 1);
        QCOMPARE(last.barInSection, bars - 1);
        QVERIFY2(near(beatTempos(last), lastBar), qPrintable(tempoText(beatTempos(last))));
        if (!label.isEmpty())
            QCOMPARE(map->sectionNamed(label), 0);
    }

    // The first line that cannot be read is told with its number and why, and nothing is read.
    void badLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");

        // The text shared by every message about an unreadable tempo.
        const QString tempoForms = QStringLiteral(
            "a number, from-to for a gradual change such as 120-140, or one a beat separated by commas");
        // The second line, '8', has bars but no tempo; lines are numbered from 1.
        QTest::newRow("tempo missing") << QByteArray("4 120\n8") << "Line 2: the tempo is missing (" + tempoForms + ")";
        // A first word that is not a number also gets the hint that a label ends with ':'.
        QTest::newRow("label without colon")
            << QByteArray("intro 4 120")
            << "Line 1: 'intro' is not a number of bars (a whole number from 1 to 100000); a label ends with ':'";
        QTest::newRow("no bars") << QByteArray("x: 4/4 120")
                                 << "Line 1: '4/4' is not a number of bars (a whole number from 1 to 100000)";
        QTest::newRow("zero bars") << QByteArray("0 120") << "Line 1: a section has 1 to 100000 bars, not 0";
        QTest::newRow("too many bars") << QByteArray("100001 120") << "Line 1: a section has 1 to 100000 bars, not 100001";
        // A count too large for any integer type is still reported with its digits as written.
        QTest::newRow("huge bars") << QByteArray("99999999999999999999999 120")
                                   << "Line 1: a section has 1 to 100000 bars, not 99999999999999999999999";
        QTest::newRow("13 beats") << QByteArray("4 13/4 120") << "Line 1: a bar has 1 to 12 beats, not 13";
        QTest::newRow("0 beats") << QByteArray("4 0/4 120") << "Line 1: a bar has 1 to 12 beats, not 0";
        QTest::newRow("fifths") << QByteArray("4 3/5 120") << "Line 1: a meter's note value is 1, 2, 4, 8, 16 or 32, not 5";
        QTest::newRow("half a meter") << QByteArray("4 3/ 120")
                                      << "Line 1: '3/' is not a meter (beats/note value, such as 3/4 or 7/8)";
        QTest::newRow("tempo 0") << QByteArray("4 4/4 0") << "Line 1: a tempo is 1 to 1000 quarter notes a minute, not 0";
        QTest::newRow("tempo too fast") << QByteArray("4 4/4 1000.5")
                                        << "Line 1: a tempo is 1 to 1000 quarter notes a minute, not 1000.5";
        QTest::newRow("no number") << QByteArray("4 4/4 fast") << "Line 1: 'fast' is not a tempo (" + tempoForms + ")";
        // Exponent notation is refused even though 1e2 is the value of an accepted tempo.
        QTest::newRow("exponent") << QByteArray("4 4/4 1e2") << "Line 1: '1e2' is not a tempo (" + tempoForms + ")";
        QTest::newRow("change without end") << QByteArray("4 4/4 120-")
                                            << "Line 1: '120-' is not a gradual change (from-to, such as 120-140)";
        QTest::newRow("change of three") << QByteArray("4 4/4 120-140-160")
                                         << "Line 1: '120-140-160' is not a gradual change (from-to, such as 120-140)";
        // Each end of a gradual change is held to the same range of 1 to 1000 as a plain tempo.
        QTest::newRow("change too slow") << QByteArray("4 4/4 120-0.5")
                                         << "Line 1: a tempo is 1 to 1000 quarter notes a minute, not 0.5";
        // A list must give one tempo for each beat of a bar or of the whole section, here 3 or 6,
        // and 2 matches neither. With one bar the two counts are equal, so that message drops the
        // part about beats a bar.
        QTest::newRow("list too short") << QByteArray("2 3/4 100,110")
                                        << "Line 1: 2 tempos are given, but the section has 6 beats (3 a bar)";
        QTest::newRow("list of one bar too long") << QByteArray("1 3/4 100,110,120,130")
                                                  << "Line 1: 4 tempos are given, but the section has 3 beats";
        // An empty item between commas is reported as the empty word ''.
        QTest::newRow("list with a gap") << QByteArray("1 3/4 100,,120") << "Line 1: '' is not a tempo (" + tempoForms + ")";
        QTest::newRow("pattern too short") << QByteArray("4 4/4 120 Xxx")
                                           << "Line 1: the pattern 'Xxx' has 3 beats, but the bar has 4";
        QTest::newRow("two patterns") << QByteArray("4 4/4 120 Xxxx Xxxx") << "Line 1: 'Xxxx' is a second pattern";
        QTest::newRow("too loud") << QByteArray("4 4/4 120 1.5") << "Line 1: a volume is 0 to 1, not 1.5";
        // The volume must be the last word; a pattern may come before it but nothing after it.
        QTest::newRow("after the volume") << QByteArray("4 4/4 120 0.5 Xxxx")
                                          << "Line 1: 'Xxxx' follows the volume, which ends the line";
        QTest::newRow("decimal comma")
            << QByteArray("4 4/4 120 0,5")
            << "Line 1: '0,5' is neither a pattern (X, x or . for each beat) nor a volume (0 to 1)";
        // A label made only of blanks counts as empty.
        QTest::newRow("empty label") << QByteArray(" : 4 120") << "Line 1: the label before ':' is empty";
        // A comment after a bare label leaves a section with nothing to play.
        QTest::newRow("label alone") << QByteArray("outro:  # later") << "Line 1: the section 'outro' has no bars and no tempo";
        QTest::newRow("label twice") << QByteArray("a: 1 120\nb: 1 120\n a : 2 120")
                                     << "Line 3: the label 'a' is already that of line 1";
        QTest::newRow("line ends counted") << QByteArray("1 100\r1 100\r\n\n0 100") << "Line 4: a section has 1 to 100000 bars, not 0";
        QTest::newRow("no bars, no label") << QByteArray("4/4 120")
                                           << "Line 1: '4/4' is not a number of bars (a whole number from 1 to 100000)";
        QTest::newRow("long label cut between characters")
            << QByteArray("a: 1 60\n" + QByteArray("a").repeated(39) + "\xc3\xa9\xc3\xa9: 1 60\n" + QByteArray("a").repeated(39)
                          + "\xc3\xa9\xc3\xa9: 1 60")
            << "Line 3: the label '" + QString(39, QLatin1Char('a')) + "…' is already that of line 2";
        QTest::newRow("long word cut") << QByteArray("4 4/4 ") + QByteArray(100, '7') + "z"
                                       << "Line 1: '" + QString(40, QLatin1Char('7')) + "…' is not a tempo (" + tempoForms + ")";

        // An empty file and a file of only comments and blanks give the same message, with no line
        // number.
        QTest::newRow("empty file") << QByteArray()
                                    << "The file holds no section: a tempo map has a line for each, such as '8 4/4 120'.";
        QTest::newRow("comments only") << QByteArray("# nothing yet\n\n   \n")
                                       << "The file holds no section: a tempo map has a line for each, such as '8 4/4 120'.";
        QTest::newRow("NUL byte") << QByteArray("1 120\n\r\n1 1\0 20", 15) << "The file is not text: line 3 holds a NUL byte.";
        // Each malformed UTF-8 case names the line that holds the bad sequence, including a
        // sequence cut off by the end of the file.
        QTest::newRow("Latin-1") << QByteArray("1 120\nRefrain \xe9t\xe9: 1 120") << "The file is not UTF-8 text (line 2).";
        QTest::newRow("overlong slash") << QByteArray("1 120 \xc0\xaf") << "The file is not UTF-8 text (line 1).";
        QTest::newRow("surrogate") << QByteArray("1 120\n\n\xed\xa0\x80: 1 120") << "The file is not UTF-8 text (line 3).";
        QTest::newRow("cut at the end") << QByteArray("1 120 # \xe2\x82") << "The file is not UTF-8 text (line 1).";
        QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "The file is not UTF-8 text (line 1).";
        // Repeats a valid line until the text is just past TempoMap::kMostBytes, so only the size
        // limit can refuse it.
        QByteArray big;
        while (big.size() <= TempoMap::kMostBytes)
            big += "verse: 8 4/4 120\n";
        QTest::newRow("over 1 MiB") << big << "The file is larger than 1 MiB: it is not a tempo map.";
    }
    void badLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        // Starting from line −1 and the text "untouched" shows that read fills in the error when
        // it refuses the text.
        TempoMap::Error got{-1, QStringLiteral("untouched")};
        QVERIFY(!TempoMap::read(text, &got));
        QCOMPARE(got.text(), error);
        // A null error pointer is accepted, and the text is still refused.
        QVERIFY(!TempoMap::read(text, nullptr));
    }

    // A gradual change over four 6/8 bars: every beat on the straight line from the first tempo to the
    // last, counted across the bar lines; a single-beat section plays its first tempo.
    void gradualChangeBeatByBeat()
    {
        // The 6/8 section has 4 × 6 = 24 beats; the 1/4 section has one.
        const std::optional<TempoMap> map = TempoMap::read("4 6/8 60-120\n1 1/4 80-90\n", nullptr);
        QVERIFY(map);
        for (int bar = 0; bar < 4; ++bar) {
            const PlannedBar planned = map->bar(bar);
            QCOMPARE(planned.startsRun, bar == 0);
            for (int beat = 0; beat < 6; ++beat) {
                const int k = bar * 6 + beat;
                // The quarter-note tempo goes from 60 to 120 in 23 steps over beats 0 to 23. The
                // bar's beat tempo is twice that because of the eighths, while tempoOfBeat gives
                // the quarter-note tempo itself.
                const double quarters = 60 + 60.0 * k / 23;
                QVERIFY(std::abs(planned.beatTempo[std::size_t(beat)] - 2 * quarters) < 1e-9);
                QVERIFY(std::abs(map->sections()[0].tempoOfBeat(k) - quarters) < 1e-9);
            }
        }
        // Bar 4 belongs to the one-beat section, which plays its first tempo: 80 × 4/4 = 80.
        QCOMPARE(map->bar(4).beatTempo[0], 80.0);
    }

    // A map of three sections: bars counted from any section, jumps by label, the bar past the end.
    void acrossSections()
    {
        TempoMap::Error error;
        const std::optional<TempoMap> map = TempoMap::read("intro: 2 4/4 100\r\n"
                                                           "verse: 3 3/4 120 X.x 0.5\r\n"
                                                           "   # a break\r\n"
                                                           "3 2/4 80,90\r\n"
                                                           "bridge: 1 6/8 60-90\r\n",
                                                           &error);
        QVERIFY2(map, qPrintable(error.text()));
        QCOMPARE(map->sections().size(), std::size_t(4));
        QCOMPARE(map->sections()[3].line, 5);
        QCOMPARE(map->sectionNamed(u"verse"), 1);
        QCOMPARE(map->sectionNamed(u"bridge"), 3);
        // Label lookup is case-sensitive, and the empty string matches no section, not even the
        // unlabeled one.
        QCOMPARE(map->sectionNamed(u"Verse"), -1);
        QCOMPARE(map->sectionNamed(u""), -1);
        // The bars are intro 2, verse 3, the unlabeled section 3 and bridge 1. barCount(from)
        // counts from that section to the end: 3 + 3 + 1 = 7.
        QCOMPARE(map->barCount(), qint64(9));
        QCOMPARE(map->barCount(1), qint64(7));
        QCOMPARE(map->barCount(3), qint64(1));

        struct Expected {
            qint64 n;
            int from;
            int section;
            qint64 barInSection;
            bool startsRun;
            double firstTempo;
        };
        // Each row asks for bar n counted from section 'from' and says where it lands. A run
        // starts at the first bar asked for, even in the middle of the map. An n past the end
        // lands in the last section and a negative n on the first bar of 'from'; 'from' 99 acts as
        // the last section and −1 as the first. The bridge's 60 quarter notes in 6/8 play 120.
        const Expected expected[] = {
            {0, 0, 0, 0, true, 100},   {1, 0, 0, 1, false, 100},  {2, 0, 1, 0, true, 120},  {4, 0, 1, 2, false, 120},
            {5, 0, 2, 0, true, 80},    {7, 0, 2, 2, false, 80},   {8, 0, 3, 0, true, 120},  {0, 1, 1, 0, true, 120},
            {3, 1, 2, 0, true, 80},    {0, 3, 3, 0, true, 120},   {9, 0, 3, 0, true, 120},  {1000000, 2, 3, 0, true, 120},
            {-5, 2, 2, 0, true, 80},   {0, 99, 3, 0, true, 120},  {1, -1, 0, 1, false, 100},
        };
        for (const Expected& e : expected) {
            const PlannedBar bar = map->bar(e.n, e.from);
            const QByteArray where = "bar " + QByteArray::number(e.n) + " from " + QByteArray::number(e.from);
            QVERIFY2(bar.section == e.section, where);
            QVERIFY2(bar.barInSection == e.barInSection, where);
            QVERIFY2(bar.startsRun == e.startsRun, where);
            QVERIFY2(bar.beatTempo[0] == e.firstTempo, where);
            // No bar of a map read from text is muted or uses a voice other than the metronome.
            QVERIFY2(bar.voice == PlannedBar::Voice::Metronome && !bar.muted, where);
        }
        const PlannedBar verse = map->bar(3);
        QCOMPARE(verse.rhythm.beats, 3);
        // In 'X.x' the '.' is silent and the 'x' normal.
        QCOMPARE(verse.rhythm.level(1), BeatLevel::Silent);
        QCOMPARE(verse.rhythm.level(2), BeatLevel::Normal);
        QCOMPARE(verse.gain, 0.5f);
        // Bar 6 is the second bar of the '80,90' section: a one-bar list repeats, so beat 1 is 90
        // again.
        QCOMPARE(map->bar(6).beatTempo[1], 90.0);
        // A section without a volume plays at 1.
        QCOMPARE(map->bar(1).gain, 1.0f);
    }

    // The bars are planned on the sound driver's thread: no allocation, whatever the section's form.
    void barAllocatesNothing()
    {
        // Reading is allowed to allocate; only planning the bars must not.
        const long start = allocations.load();
        const std::optional<TempoMap> map = TempoMap::read("a: 3 4/4 100\nb: 2 3/4 100,110,120,130,140,150\n"
                                                           "c: 5 6/8 60-90 X..x.. 0.5\nd: 1 2/4 70,80\n",
                                                           nullptr);
        QVERIFY(map);
        QVERIFY(allocations.load() > start); // the count sees the reader's allocations
        double sum = 0;
        const long before = allocations.load();
        // Sections from −1 to 4 and bars from −2 to 13 cover the out-of-range cases of
        // acrossSections on a map with every tempo form.
        for (int from = -1; from <= 4; ++from)
            for (std::int64_t n = -2; n < 14; ++n)
                sum += map->bar(n, from).beatTempo[1];
        const long made = allocations.load() - before;
        // Checking the sum keeps every call's result in use and confirms that the calls gave
        // tempos.
        QVERIFY(sum > 0);
        QCOMPARE(made, 0L);
    }

    // A byte order mark is skipped; LF, CR LF and CR all end lines.
    void byteOrderMarkAndLineEnds()
    {
        const std::optional<TempoMap> map = TempoMap::read("\xef\xbb\xbf" "a: 1 100\r\nb: 1 110\rc: 1 120\n", nullptr);
        QVERIFY(map);
        QCOMPARE(map->sections().size(), std::size_t(3));
        QCOMPARE(map->sections()[0].label, QStringLiteral("a"));
        QCOMPARE(map->sections()[2].line, 3);
        // Bar 2 is section c's only bar.
        QCOMPARE(map->bar(2).beatTempo[0], 120.0);
    }

    // From a file: read whole; a missing file, and a device that never ends, are refused with a reason
    // (the device without reading it to its end).
    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("song.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("intro: 2 4/4 100\nverse: 8 4/4 120-130 Xxxx 0.8\n");
        // Closing flushes the text to disk, so readFile sees all of it.
        file.close();
        TempoMap::Error error;
        const std::optional<TempoMap> map = TempoMap::readFile(path, &error);
        QVERIFY2(map, qPrintable(error.text()));
        QCOMPARE(map->barCount(map->sectionNamed(u"verse")), qint64(8));

        QVERIFY(!TempoMap::readFile(dir.filePath(QStringLiteral("none.txt")), &error));
        // A file that cannot be opened is tied to no line, so line is 0.
        QCOMPARE(error.line, 0);
        QVERIFY2(error.text().startsWith(QStringLiteral("The tempo map cannot be opened: ")), qPrintable(error.text()));

        // /dev/zero opens like a file but never ends; the 1 MiB limit refuses it.
        QVERIFY(!TempoMap::readFile(QStringLiteral("/dev/zero"), &error));
        QCOMPARE(error.text(), QStringLiteral("The file is larger than 1 MiB: it is not a tempo map."));
    }
};

QTEST_GUILESS_MAIN(TestTempoMap)
#include "tst_tempo_map.moc"
