// The metronome through the real audio engine into the recorded null sink: a click at Start and then one
// every beat period, each interval exact to a sample; with Flash checked, no click at all.
//
// ORVANTA_MEASURE_SECONDS=<s> makes every row run that long and print the intervals' figures.
#include "app/Module1.h"
#include "mainwindow/TempoTable.h"
#include "mainwindow/Window1.h"
#include "sound/AudioEngine.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QtTest>

#include <algorithm>

#include <cmath>

namespace {

struct Run {
    QVector<float> samples; // what was recorded
    bool recorded = false;  // the recorder delivered the whole run
    QVector<qsizetype> onsets;
    double seconds = 0; // Start to Stop
    int underruns = 0;  // times the server found the stream dry while recording
};

} // namespace

class TestMetronomeEndToEnd : public QObject {
    Q_OBJECT

    CleanPreferences prefs;

    Run record(int bpm, double seconds, bool flash, int beatsPerBar = 1)
    {
        Window1& w = Window1::ref();
        w.beatsPerBar->setCurrentIndex(beatsPerBar - 1);
        Module1::MyBeat = bpm;
        w.CheckTempo();
        w.FlashCk->setChecked(flash);
        AudioCapture capture;
        if (!capture.start())
            return {};
        const int underrunsBefore = AudioCapture::serverUnderruns();
        QTest::qWait(300);
        QElapsedTimer elapsed;
        w.StartL->click();
        elapsed.start();
        while (elapsed.elapsed() < qint64(seconds * 1000))
            QTest::qWait(5);
        w.StopL->click();
        Run run;
        run.seconds = elapsed.nsecsElapsed() * 1e-9;
        QTest::qWait(400);
        run.samples = capture.stop();
        run.recorded = run.samples.size() >= qsizetype(seconds * AudioCapture::kRate);
        run.underruns = AudioCapture::serverUnderruns() - underrunsBefore;
        run.onsets = SoundAnalysis::onsets(run.samples, 0.1f, 2000);
        return run;
    }

private slots:
    void initTestCase() { REQUIRE_TEST_AUDIO(); }
    void cleanup() { resetProgram(); }

    void clicksAreEven_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<double>("seconds");
        QTest::newRow("40") << 40 << 4.7;
        QTest::newRow("146") << 146 << 3.0;
        QTest::newRow("210") << 210 << 3.0;
    }
    void clicksAreEven()
    {
        QFETCH(int, bpm);
        QFETCH(double, seconds);
        const double measure = qEnvironmentVariable("ORVANTA_MEASURE_SECONDS").toDouble();
        if (measure > 0)
            seconds = measure;
        const int lateBefore = AudioEngine::instance().lateClicks();
        const Run run = record(bpm, seconds, false);
        QVERIFY2(run.recorded, "nothing was recorded");
        const int late = AudioEngine::instance().lateClicks() - lateBefore;
        QVERIFY2(AudioEngine::instance().isRunning(), "the engine found no device on the test server");

        const int periodMs = TempoTable::beatPeriodMs(bpm);
        const double period = periodMs * 44.1;
        // Beats at 0, P, 2P … up to the Stop; near a boundary either count is right.
        const double beats = run.seconds * 1000.0 / periodMs;
        const int expected = int(std::floor(beats)) + 1;
        const bool nearBoundary = beats - std::floor(beats) < 0.03 || std::ceil(beats) - beats < 0.03;
        QVERIFY2(run.onsets.size() == expected || (nearBoundary && std::abs(run.onsets.size() - expected) <= 1),
                 qPrintable(QStringLiteral("%1 clicks in %2 s, expected %3")
                                .arg(run.onsets.size())
                                .arg(run.seconds)
                                .arg(expected)));

        double sum = 0, sumSquares = 0, worst = 0;
        const int n = int(run.onsets.size()) - 1;
        for (int i = 1; i <= n; ++i) {
            const double interval = double(run.onsets[i] - run.onsets[i - 1]);
            sum += interval;
            sumSquares += interval * interval;
            worst = std::max(worst, std::abs(interval - period));
        }
        const double mean = n > 0 ? sum / n : 0;
        const double sd = n > 1 ? std::sqrt(std::max(0.0, (sumSquares - n * mean * mean) / (n - 1))) : 0;
        QStringList intervals;
        for (int i = 1; i <= n; ++i)
            intervals << QString::number(run.onsets[i] - run.onsets[i - 1]);
        qInfo("intervals: %s", qPrintable(intervals.join(u' ')));
        qInfo("%d bpm: %d intervals, period %.1f samples; mean %.3f, sd %.3f, worst deviation %.1f samples; "
              "%d clicks reached the stream late",
              bpm, n, period, mean, sd, worst, late);
        // Every click is placed on the stream exactly a period after the one before (the unit tests hold
        // that to the frame), so what the sink records is exact too, unless the server found the stream
        // dry meanwhile: it then plays silence, which stretches an interval, and the count catches up
        // with the clock later. That happens on loaded test machines; the server's log tells.
        int exact = 0;
        for (int i = 2; i <= n; ++i)
            exact += std::abs(double(run.onsets[i] - run.onsets[i - 1]) - period) <= 1.0;
        qInfo("%d of %d intervals after the first exact to one sample; the stream ran dry %d time(s)", exact,
              std::max(n - 1, 0), run.underruns);
        if (run.underruns != 0)
            QSKIP("the test server let the stream run dry, so the recorded intervals say nothing of the beat");
        // A beat timer held up past the click's margin (a machine too busy to run the program on time) makes
        // the engine sound the click at once instead; the figures above show it.
        if (late != 0)
            QSKIP("the beat timer fired too late for some clicks on this busy machine");
        QCOMPARE(exact, std::max(n - 1, 0));
    }

    // Four beats per bar at 146: the first click of every bar is the accent, told apart by its brighter
    // sound (its zero crossings over the first 5 ms), and every interval stays exact.
    void accentOnEveryFourthBeat()
    {
        const int lateBefore = AudioEngine::instance().lateClicks();
        const Run run = record(146, 3.5, false, 4);
        const int late = AudioEngine::instance().lateClicks() - lateBefore;
        QVERIFY2(run.recorded, "nothing was recorded");
        QVERIFY(run.onsets.size() >= 8);
        QString heard;
        for (qsizetype onset : run.onsets) {
            int crossings = 0;
            for (qsizetype i = onset + 1; i < std::min<qsizetype>(onset + 220, run.samples.size()); ++i)
                crossings += (run.samples[i - 1] < 0) != (run.samples[i] < 0);
            // 5 ms of the click (about 1850 Hz) cross zero about 18 times, of the accent (3520 Hz) about 35.
            heard += crossings > 27 ? QLatin1Char('A') : QLatin1Char('.');
        }
        QString expected;
        for (qsizetype i = 0; i < run.onsets.size(); ++i)
            expected += i % 4 == 0 ? QLatin1Char('A') : QLatin1Char('.');
        qInfo("heard %s", qPrintable(heard));
        QCOMPARE(heard, expected);
        if (run.underruns != 0 || late != 0)
            QSKIP("the test server let the stream run dry or the beat timer came too late on this busy machine");
        const double period = TempoTable::beatPeriodMs(146) * 44.1;
        for (qsizetype i = 2; i < run.onsets.size(); ++i)
            QVERIFY2(std::abs(double(run.onsets[i] - run.onsets[i - 1]) - period) <= 1.0,
                     qPrintable(QStringLiteral("interval %1: %2").arg(i).arg(run.onsets[i] - run.onsets[i - 1])));
    }

    void flashMakesNoSound()
    {
        // The same chain with Flash off clicks, so silence with Flash on is the program's doing, not a
        // recorder or an engine that failed.
        const Run clicking = record(210, 1.0, false);
        QVERIFY2(clicking.recorded, "nothing was recorded");
        QVERIFY2(AudioEngine::instance().isRunning(), "the engine found no device on the test server");
        QVERIFY(clicking.onsets.size() >= 3);
        const Run run = record(210, 1.5, true);
        QVERIFY2(run.recorded, "nothing was recorded");
        QCOMPARE(run.onsets.size(), 0);
    }
};

QTEST_MAIN(TestMetronomeEndToEnd)
#include "e2e_metronome.moc"
