// The practice programs: the speed trainer's tempos and steps, the muted bars (regular and random), the
// count-in, the bars a practice plan gives with and without a tempo map, and the practice set-up kept in
// its settings file.
#include "logic/metronome/Practice.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/TempoMap.h"
#include "support/LogicSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

namespace {
SpeedTrainer trainer(int from, int to, int step, int every)
{
    SpeedTrainer t;
    t.on = true;
    t.from = from;
    t.to = to;
    t.step = step;
    t.everyBars = every;
    return t;
}

// "1100" for the first bars of `plan` from bar `first`: 1 muted, 0 heard.
QString mutedPattern(const BarPlan& plan, int first, int bars)
{
    QString text;
    for (int n = first; n < first + bars; ++n)
        text += plan.bar(n).muted ? u'1' : u'0';
    return text;
}

bool steady(const PlannedBar& bar, double bpm)
{
    for (int beat = 0; beat < bar.rhythm.beats; ++beat)
        if (bar.beatTempo[std::size_t(beat)] != bpm)
            return false;
    return true;
}
} // namespace

class TestPractice : public QObject {
    Q_OBJECT
    CleanPreferences m_preferences;
    QTemporaryDir m_dir;

private slots:
    // Tempo of a bar and the bar of the next step, up and down, with steps that overshoot the target.
    void trainerTempos_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("every");
        QTest::addColumn<QList<int>>("tempos"); // bars 0, 1, 2, …
        QTest::addColumn<QList<int>>("nextSteps"); // -1: none
        QTest::newRow("100-120/2 step 5") << 100 << 120 << 5 << 2 << QList<int>{100, 100, 105, 105, 110, 110, 115, 115, 120, 120, 120}
                                         << QList<int>{2, 2, 4, 4, 6, 6, 8, 8, -1, -1, -1};
        QTest::newRow("down 90-87/1") << 90 << 87 << 1 << 1 << QList<int>{90, 89, 88, 87, 87}
                                      << QList<int>{1, 2, 3, -1, -1};
        QTest::newRow("step beyond the distance") << 100 << 103 << 5 << 3 << QList<int>{100, 100, 100, 103, 103}
                                                  << QList<int>{3, 3, 3, -1, -1};
        QTest::newRow("down, step beyond") << 60 << 50 << 20 << 1 << QList<int>{60, 50, 50} << QList<int>{1, -1, -1};
        QTest::newRow("from is to") << 80 << 80 << 4 << 2 << QList<int>{80, 80, 80} << QList<int>{-1, -1, -1};
    }
    void trainerTempos()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, step);
        QFETCH(int, every);
        QFETCH(QList<int>, tempos);
        QFETCH(QList<int>, nextSteps);
        const SpeedTrainer t = trainer(from, to, step, every);
        for (qsizetype bar = 0; bar < tempos.size(); ++bar) {
            QCOMPARE(t.tempoOfBar(bar), tempos[bar]);
            QCOMPARE(t.nextStepBar(bar).value_or(-1), nextSteps[bar]);
        }
        // A bar far on holds the target and counts without overflowing.
        QCOMPARE(t.tempoOfBar(std::numeric_limits<std::int64_t>::max()), to);
    }

    // The plan of a trainer: each bar at its tempo, a run starting at every step, and a count-in before
    // it in the first bar's meter and tempo.
    void trainerPlan_data()
    {
        QTest::addColumn<int>("countIn");
        QTest::addColumn<bool>("spoken");
        QTest::newRow("no count-in") << 0 << true;
        QTest::newRow("two spoken") << 2 << true;
        QTest::newRow("four clicked") << 4 << false;
    }
    void trainerPlan()
    {
        QFETCH(int, countIn);
        QFETCH(bool, spoken);
        PracticeSetup setup;
        setup.countIn = {countIn, spoken};
        setup.trainer = trainer(100, 120, 5, 2);
        Rhythm rhythm = *Rhythm::grouped({3, 2});
        rhythm.subdivisions = 3;
        rhythm.levels[1] = BeatLevel::Silent;
        const PracticePlan plan(150, rhythm, setup); // the trainer's tempos, not 150
        QCOMPARE(plan.barCount(), -1);
        for (int n = 0; n < countIn; ++n) {
            const PlannedBar bar = plan.bar(n);
            QVERIFY(bar.countIn());
            QCOMPARE(bar.voice, spoken ? PlannedBar::Voice::CountSpoken : PlannedBar::Voice::CountClick);
            QCOMPARE(bar.rhythm, *Rhythm::grouped({3, 2})); // the meter, without subdivisions or silences
            QVERIFY(steady(bar, 100));
            QCOMPARE(bar.startsRun, n == 0);
            QVERIFY(!bar.muted);
            QCOMPARE(bar.gain, 1.0f);
            QCOMPARE(bar.section, -1);
        }
        const QList<int> tempos{100, 100, 105, 105, 110, 110, 115, 115, 120, 120, 120, 120};
        for (int b = 0; b < tempos.size(); ++b) {
            const PlannedBar bar = plan.bar(countIn + b);
            QCOMPARE(bar.voice, PlannedBar::Voice::Metronome);
            QCOMPARE(bar.rhythm, rhythm);
            QVERIFY2(steady(bar, tempos[b]), qPrintable(QString::number(bar.beatTempo[0])));
            QCOMPARE(bar.startsRun, b == 0 || tempos[b] != tempos[b - 1]);
            QVERIFY(!bar.muted);
            QCOMPARE(bar.section, -1);
        }
    }

    // A plain tempo: one run from the first bar (or from the count-in's end) on.
    void steadyPlan()
    {
        PracticeSetup setup;
        setup.countIn.bars = 1;
        const PracticePlan plan(97, Rhythm::standard(3), setup);
        QVERIFY(plan.bar(0).countIn() && plan.bar(0).startsRun && steady(plan.bar(0), 97));
        for (int n = 1; n < 6; ++n) {
            QVERIFY(!plan.bar(n).countIn());
            QCOMPARE(plan.bar(n).startsRun, n == 1);
            QVERIFY(steady(plan.bar(n), 97));
        }
    }

    // Play N, mute M, counted from the first bar after the count-in; the count-in is never muted.
    void regularGaps_data()
    {
        QTest::addColumn<int>("play");
        QTest::addColumn<int>("mute");
        QTest::addColumn<int>("countIn");
        QTest::addColumn<QString>("pattern"); // from plan bar 0
        QTest::newRow("3/1") << 3 << 1 << 0 << "000100010001";
        QTest::newRow("1/2") << 1 << 2 << 0 << "011011011011";
        QTest::newRow("2/2 after two counted") << 2 << 2 << 2 << "000011001100";
        QTest::newRow("4/4 after one counted") << 4 << 4 << 1 << "000001111000";
        QTest::newRow("none") << 0 << 0 << 0 << "000000000000";
        QTest::newRow("play without mute") << 2 << 0 << 0 << "000000000000";
    }
    void regularGaps()
    {
        QFETCH(int, play);
        QFETCH(int, mute);
        QFETCH(int, countIn);
        QFETCH(QString, pattern);
        PracticeSetup setup;
        setup.countIn.bars = countIn;
        setup.gaps.play = play;
        setup.gaps.mute = mute;
        const PracticePlan plan(120, Rhythm::standard(4), setup);
        QCOMPARE(mutedPattern(plan, 0, int(pattern.size())), pattern);
        QCOMPARE(setup.plain(), countIn == 0 && !setup.gaps.active());
    }

    // Random gaps: a bar is muted or not the same way each time it is asked, in every plan with the
    // same seed; near P % of the bars; another seed, other bars.
    void randomGaps_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("0") << 0;
        QTest::newRow("10") << 10;
        QTest::newRow("50") << 50;
        QTest::newRow("85") << 85;
        QTest::newRow("100") << 100;
    }
    void randomGaps()
    {
        QFETCH(int, percent);
        PracticeSetup setup;
        setup.countIn.bars = 3;
        setup.gaps.randomPercent = percent;
        setup.gaps.seed = 0x5eed;
        const PracticePlan plan(120, Rhythm::standard(4), setup);
        const PracticePlan again(120, Rhythm::standard(4), setup);
        setup.gaps.seed = 0x5eee;
        const PracticePlan other(120, Rhythm::standard(4), setup);
        constexpr int kBars = 20000;
        QCOMPARE(mutedPattern(plan, 0, 3), QStringLiteral("000"));
        const QString first = mutedPattern(plan, 3, kBars);
        QCOMPARE(mutedPattern(plan, 3, kBars), first);
        QCOMPARE(mutedPattern(again, 3, kBars), first);
        const double share = double(first.count(u'1')) / kBars * 100;
        QVERIFY2(std::abs(share - percent) < 1.5, qPrintable(QString::number(share)));
        if (percent > 0 && percent < 100)
            QVERIFY(mutedPattern(other, 3, kBars) != first);
    }

    // A tempo map played from a section: the count-in in that section's first meter and tempo, then the
    // map's bars to its end, muted bars counted after the count-in.
    void mapPlan()
    {
        TempoMap::Error error;
        const std::optional<TempoMap> read = TempoMap::read("intro: 2 3/4 90\n"
                                                            "verse: 3 6/8 100-130 xX.xxx 0.5\n"
                                                            "out: 1 120\n",
                                                            &error);
        QVERIFY2(read, qPrintable(error.text()));
        const auto map = std::make_shared<const TempoMap>(*read);
        const int verse = map->sectionNamed(u"verse");
        QCOMPARE(verse, 1);
        PracticeSetup setup;
        setup.countIn = {2, false};
        setup.gaps.play = 2;
        setup.gaps.mute = 1;
        setup.trainer = trainer(60, 200, 20, 1); // does not apply to a map
        const PracticePlan plan(map, verse, setup);
        QCOMPARE(plan.barCount(), 2 + 3 + 1);
        const PlannedBar first = map->bar(0, verse);
        for (int n = 0; n < 2; ++n) {
            const PlannedBar bar = plan.bar(n);
            QCOMPARE(bar.voice, PlannedBar::Voice::CountClick);
            QCOMPARE(bar.rhythm.beats, 6);
            QCOMPARE(bar.rhythm.subdivisions, 1);
            QVERIFY(steady(bar, first.beatTempo[0]));
            QCOMPARE(bar.startsRun, n == 0);
            QCOMPARE(bar.section, -1);
            QCOMPARE(bar.gain, 1.0f);
        }
        for (int b = 0; b < 4; ++b) {
            const PlannedBar bar = plan.bar(2 + b);
            const PlannedBar expected = map->bar(b, verse);
            QCOMPARE(bar.voice, PlannedBar::Voice::Metronome);
            QCOMPARE(bar.rhythm, expected.rhythm);
            QCOMPARE(bar.beatTempo, expected.beatTempo);
            QCOMPARE(bar.gain, expected.gain);
            QCOMPARE(bar.section, b < 3 ? 1 : 2);
            QCOMPARE(bar.barInSection, b < 3 ? b : 0);
            QCOMPARE(bar.startsRun, b == 0 || expected.startsRun);
            QCOMPARE(bar.muted, b == 2);
        }
        QCOMPARE(plan.bar(2).gain, 0.5f);
        QVERIFY(plan.bar(5).startsRun); // a section's first bar
        QVERIFY(plan.bar(3).beatTempo[0] > plan.bar(2).beatTempo[0]); // the verse speeds up
        // A section beyond the last is the last.
        QCOMPARE(PracticePlan(map, 7, {}).barCount(), 1);
    }

    // Every setting is written and read back as it was.
    void choiceRoundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("round.txt"));
        PracticeChoice::Settings settings;
        settings.setup.countIn = {3, false};
        settings.setup.trainer = trainer(150, 70, 7, 12);
        settings.setup.gaps.play = 5;
        settings.setup.gaps.mute = 3;
        settings.setup.gaps.randomPercent = 25;
        settings.setup.gaps.flashMuted = false;
        settings.mapPath = QStringLiteral("/home/me/Songs/my song=1.txt");
        settings.fromSection = QStringLiteral("chorus 2");
        {
            PracticeChoice choice(path);
            QSignalSpy changed(&choice, &PracticeChoice::changed);
            QSignalSpy failed(&choice, &PracticeChoice::saveFailed);
            choice.setSettings(settings);
            choice.setSettings(settings); // the same again: no change
            QCOMPARE(changed.count(), 1);
            QCOMPARE(failed.count(), 0);
            QCOMPARE(choice.settings(), settings);
        }
        QCOMPARE(PracticeChoice(path).settings(), settings);
        QCOMPARE(PracticeChoice::parse(PracticeChoice::lines(settings)), settings);
        QCOMPARE(PracticeChoice::parse(PracticeChoice::lines({})), PracticeChoice::Settings{});
    }

    // Values out of range are brought within it before they are kept.
    void choiceHeldToRanges()
    {
        PracticeChoice choice;
        PracticeSetup setup;
        setup.countIn.bars = 9;
        setup.trainer = trainer(10, 400, 0, 99);
        setup.gaps.play = -2;
        setup.gaps.mute = 200;
        setup.gaps.randomPercent = 101;
        choice.setSetup(setup);
        const PracticeSetup& kept = choice.setup();
        QCOMPARE(kept.countIn.bars, 4);
        QCOMPARE(kept.trainer.from, 40);
        QCOMPARE(kept.trainer.to, 210);
        QCOMPARE(kept.trainer.step, 1);
        QCOMPARE(kept.trainer.everyBars, 64);
        QCOMPARE(kept.gaps.play, 0);
        QCOMPARE(kept.gaps.mute, 64);
        QCOMPARE(kept.gaps.randomPercent, 100);
    }

    // What cannot be read stays at its default; what can, is taken.
    void choiceGarbled_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("summary");
        const QString defaults = QStringLiteral("0 spoken off 100-120/1x4 gaps 0/0 0% flash on map '' from ''");
        QTest::newRow("empty") << QByteArray() << defaults;
        QTest::newRow("binary") << QByteArray("\x00\xff=\x01\n\x80=\n=\n", 9) << defaults;
        QTest::newRow("out of range") << QByteArray("count-in=5\ntrainer-from=39\ntrainer-to=211\ntrainer-step=21\n"
                                                    "trainer-every=0\ngap-play=65\ngap-random=101\n")
                                      << defaults;
        QTest::newRow("words and signs") << QByteArray("count-in=-1\ncount-voice=loud\ntrainer=yes\ngap-mute=two\n"
                                                       "flash-muted=1\n")
                                         << defaults;
        QTest::newRow("CR LF, spaces, some good")
            << QByteArray("count-in= 2 \r\ncount-voice=click\r\ntrainer=on\r\ntrainer-step=3\r\ngap-play=4\r\n"
                          "gap-mute=x\r\nmap=/m.txt\r\nfrom= verse \r\nnonsense\r\n")
            << QStringLiteral("2 click on 100-120/3x4 gaps 4/0 0% flash on map '/m.txt' from 'verse'");
        QTest::newRow("a map path written loosely") << QByteArray("map=//songs//old/../m.txt\n")
                                                     << QStringLiteral("0 spoken off 100-120/1x4 gaps 0/0 0% flash on map '/songs/m.txt' from ''");
        QTest::newRow("relative map") << QByteArray("map=songs/m.txt\nflash-muted=off\n")
                                      << QStringLiteral("0 spoken off 100-120/1x4 gaps 0/0 0% flash off map '' from ''");
    }
    void choiceGarbled()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, summary);
        const QString path = m_dir.filePath(QStringLiteral("garbled.txt"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const PracticeChoice choice(path);
        const PracticeChoice::Settings& s = choice.settings();
        const PracticeSetup& p = s.setup;
        const QString got = QStringLiteral("%1 %2 %3 %4-%5/%6x%7 gaps %8/%9 %10% flash %11 map '%12' from '%13'")
                                .arg(p.countIn.bars)
                                .arg(p.countIn.spoken ? "spoken" : "click")
                                .arg(p.trainer.on ? "on" : "off")
                                .arg(p.trainer.from)
                                .arg(p.trainer.to)
                                .arg(p.trainer.step)
                                .arg(p.trainer.everyBars)
                                .arg(p.gaps.play)
                                .arg(p.gaps.mute)
                                .arg(p.gaps.randomPercent)
                                .arg(p.gaps.flashMuted ? "on" : "off")
                                .arg(s.mapPath, s.fromSection);
        QCOMPARE(got, summary);
    }

    // A file that cannot be written is told; the choice holds for the run and the old file stays.
    void choiceSaveFails()
    {
        const QString blocker = m_dir.filePath(QStringLiteral("a-file"));
        {
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        PracticeChoice choice(blocker + QStringLiteral("/practice.txt"));
        QSignalSpy failed(&choice, &PracticeChoice::saveFailed);
        PracticeSetup setup;
        setup.countIn.bars = 2;
        choice.setSetup(setup);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(choice.setup().countIn.bars, 2);
        QVERIFY(!failed.first().at(1).toString().isEmpty());
    }

    void defaultPathIsInTheSettingsFolder()
    {
        QVERIFY(PracticeChoice::defaultPath().endsWith(QStringLiteral("/orvanpractice.txt")));
    }
};

QTEST_GUILESS_MAIN(TestPractice)
#include "tst_practice.moc"
