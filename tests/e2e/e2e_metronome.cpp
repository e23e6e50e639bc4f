// The metronome through the real sound driver into the recorded null sink: a click at Start and then one
// every beat period, every interval exact to a sample, the first included, also across an arrow press
// and a held arrow; with Flash checked, no click at all. A stalled sound server, or one that goes away
// and comes back, never freezes the window, and the beat is heard again afterwards. Rhythms: six
// subdivisions and swing, every click on its frame; levels at their gains.
//
// ORVANTA_MEASURE_SECONDS=<s> makes every tempo row run that long.
#include "logic/metronome/Rhythm.h"
#include "logic/metronome/RhythmChoice.h"
#include "sound/MetronomeSounds.h"
#include "logic/metronome/TempoTable.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "logic/sound/Mixer.h"
#include "sound/SoundDriver.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <numeric>
#include <csignal>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace {

struct Run {
    QVector<float> samples; // what was recorded
    QVector<qsizetype> onsets;
    bool recorded = false;
    double seconds = 0;     // Start to Stop
    int keeperUnderruns = 0; // the test server's keep-alive stream ran dry: the recording has a gap
    int ourUnderruns = 0;
    // A second recorder, started with the first, heard other intervals: one of them lost samples (a
    // stream's own fault shows in both alike).
    bool recordersDisagree = false;
    // A PipeWire test server ran its own nodes late (the keep-alive stream's and the recorders' too):
    // a quantum lost or repeated there moves what every stream it carries is heard by that quantum.
    // Such a run is spoiled only when intervals are then off, each by whole quanta; otherwise it counts.
    int serverLateCycles = 0;
    bool offByQuanta = false;

    // Why the test server spoiled this run, or empty.
    QString spoiledBy() const
    {
        if (keeperUnderruns)
            return QStringLiteral("the test server's keep-alive stream ran dry");
        if (serverLateCycles && offByQuanta)
            return QStringLiteral("the test server ran its graph late");
        if (recordersDisagree)
            return QStringLiteral("the two recorders heard different intervals");
        return {};
    }
};

// What happens while the metronome runs, at `ms` after Start.
struct Action {
    int ms;
    std::function<void(MainWindow&)> act;
};

// Frames between beats at `bpm`: 60/bpm seconds. A beat is placed on the nearest frame, so an interval
// is this period rounded up or down.
double beatFrames(int bpm) { return 60.0 * 44100.0 / bpm; }

// How far a recorded interval may be from the period. A beat is placed on the nearest frame, so an
// interval is the period rounded up or down, as PulseAudio records it. A PipeWire test server runs its
// graph at 48 kHz: the click is resampled there and back, and a click whose beat falls between two frames
// may be recorded with its onset a frame either side, so an interval may be off by up to two.
double samplesAllowed()
{
    return qEnvironmentVariable("ORVANTA_AUDIO_KIND") == u"pipewire" ? 2.0 : 1.0;
}

// The recorded intervals that are not within samplesAllowed() of the period of one of `tempos`.
QStringList inexact(const QVector<qsizetype>& onsets, const QList<int>& tempos)
{
    QStringList wrong;
    for (qsizetype i = 1; i < onsets.size(); ++i) {
        const qsizetype interval = onsets[i] - onsets[i - 1];
        bool exact = false;
        for (int bpm : tempos)
            exact = exact || std::abs(double(interval) - beatFrames(bpm)) < samplesAllowed();
        if (!exact)
            wrong << QStringLiteral("#%1: %2").arg(i).arg(interval);
    }
    return wrong;
}

// True when some interval is off and every one that is off is off by whole steps of a PipeWire graph
// quantum (128 frames at 48 kHz, 117.6 samples here; the test server runs at 256): what the server's
// own late cycle does to every stream it carries. An interval off by anything else is not the server's.
bool offByServerQuanta(const QVector<qsizetype>& onsets, const QList<int>& tempos)
{
    constexpr double kQuantum = 128 * 44100.0 / 48000.0;
    bool off = false;
    for (qsizetype i = 1; i < onsets.size(); ++i) {
        const double interval = double(onsets[i] - onsets[i - 1]);
        double deviation = std::numeric_limits<double>::max();
        for (int bpm : tempos)
            deviation = std::min(deviation, std::abs(interval - beatFrames(bpm)));
        if (deviation < samplesAllowed())
            continue;
        const double steps = std::round(deviation / kQuantum);
        if (steps < 1 || steps > 8 || std::abs(deviation - steps * kQuantum) > 2.0)
            return false;
        off = true;
    }
    return off;
}

// The test server's process as the server script last wrote it down: a test that restarts the server
// (serverThatComesBack) leaves the variable the script exported naming a process that has gone.
qint64 serverPid()
{
    QFile written(qEnvironmentVariable("ORVANTA_AUDIO_STATE") + QStringLiteral("/server.pid"));
    if (written.open(QIODevice::ReadOnly))
        if (const qint64 pid = written.readAll().trimmed().toLongLong(); pid > 0)
            return pid;
    return qEnvironmentVariableIntValue("ORVANTA_AUDIO_SERVER_PID");
}

// True when two recordings of one run hold the same intervals, to a sample. With `extraClicks`, one may
// hold up to that many clicks more than the other, before or after those they share (recorders started
// while the clicks already ran).
bool sameIntervals(QVector<qsizetype> a, QVector<qsizetype> b, qsizetype extraClicks = 0)
{
    if (a.size() > b.size())
        std::swap(a, b);
    if (b.size() - a.size() > extraClicks)
        return false;
    for (qsizetype shift = 0; shift + a.size() <= b.size(); ++shift) {
        bool same = true;
        for (qsizetype i = 1; i < a.size() && same; ++i)
            same = std::abs((a[i] - a[i - 1]) - (b[i + shift] - b[i + shift - 1])) <= 1;
        if (same)
            return true;
    }
    return false;
}

// The clicks of `onsets` that are not where `rhythm` at `bpm` puts them, counted from the first: click j
// of beat k at (k + subdivisionAt(j) / kBeatUnits) × 60/bpm s, within samplesAllowed(). `worst` is the
// largest deviation in samples.
QStringList offTheirFrames(const QVector<qsizetype>& onsets, const Rhythm& rhythm, int bpm, double* worst)
{
    QStringList wrong;
    *worst = 0;
    for (qsizetype i = 1; i < onsets.size(); ++i) {
        const qsizetype k = i / rhythm.subdivisions;
        const int j = int(i % rhythm.subdivisions);
        const double exact = (double(k) + double(rhythm.subdivisionAt(j)) / Rhythm::kBeatUnits) * beatFrames(bpm);
        const double off = std::abs(double(onsets[i] - onsets.first()) - exact);
        *worst = std::max(*worst, off);
        if (off >= samplesAllowed())
            wrong << QStringLiteral("click %1 (beat %2, %3): %4 for %5").arg(i).arg(k).arg(j).arg(onsets[i] - onsets.first()).arg(exact);
    }
    return wrong;
}

// The largest magnitude in [from, to) of `samples`.
float peakIn(const QVector<float>& samples, qsizetype from, qsizetype to)
{
    float peak = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

double dB(double gain) { return 20 * std::log10(std::max(gain, 1e-12)); }

// The root of the energy between two frames: a click's level that a resampler keeps, where its peak
// depends on where the click falls between the resampler's frames.
float energyIn(const QVector<float>& samples, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = std::max<qsizetype>(from, 0); i < std::min(to, samples.size()); ++i)
        sum += double(samples[i]) * samples[i];
    return float(std::sqrt(sum));
}

// Beats' levels, bar by bar: peaks and energies.
struct Levels {
    QList<QList<float>> peaks;
    QList<QList<float>> energies;
};

} // namespace

class TestMetronomeEndToEnd : public QObject {
    Q_OBJECT

    CleanPreferences prefs;

    Run recordOnce(int bpm, double seconds, bool flash, const QList<Action>& actions)
    {
        MainWindow& w = MainWindow::ref();
        w.metronome.setTempo(bpm);
        w.CheckTempo();
        w.FlashCk->setChecked(flash);
        AudioCapture capture, second;
        if (!capture.start() || !second.start())
            return {};
        const int keeperBefore = AudioCapture::serverUnderruns("pacat");
        const int oursBefore = AudioCapture::serverUnderruns("Orvanta");
        const int lateBefore = AudioCapture::serverLateCycles();
        QTest::qWait(300);
        QElapsedTimer elapsed;
        w.StartL->click();
        elapsed.start();
        qsizetype next = 0;
        while (elapsed.elapsed() < qint64(seconds * 1000)) {
            while (next < actions.size() && elapsed.elapsed() >= actions[next].ms)
                actions[next++].act(w);
            QTest::qWait(5);
        }
        w.StopL->click();
        Run run;
        run.seconds = elapsed.nsecsElapsed() * 1e-9;
        QTest::qWait(400);
        run.samples = capture.stop();
        run.recorded = run.samples.size() >= qsizetype(seconds * AudioCapture::kRate); // the whole run came
        run.keeperUnderruns = AudioCapture::serverUnderruns("pacat") - keeperBefore;
        run.ourUnderruns = AudioCapture::serverUnderruns("Orvanta") - oursBefore;
        run.serverLateCycles = AudioCapture::serverLateCycles() - lateBefore;
        run.onsets = SoundAnalysis::onsets(run.samples, 0.1f, 2000);
        run.recordersDisagree = !sameIntervals(run.onsets, SoundAnalysis::onsets(second.stop(), 0.1f, 2000));
        return run;
    }

    // A run the test server spoiled (its own keep-alive stream ran dry, which leaves a gap in the
    // recording; a PipeWire server ran its graph late; or one of two recorders lost samples the other
    // heard) is repeated, at most three times.
    // `tempos` are those whose periods the intervals may have (by default the tempo played).
    Run record(int bpm, double seconds, bool flash, const QList<Action>& actions = {}, QList<int> tempos = {})
    {
        if (tempos.isEmpty())
            tempos = {bpm};
        Run run;
        for (int attempt = 0; attempt < 4; ++attempt) {
            run = recordOnce(bpm, seconds, flash, actions);
            run.offByQuanta = offByServerQuanta(run.onsets, tempos);
            if (run.spoiledBy().isEmpty())
                return run;
            qInfo("%s; recording again", qPrintable(run.spoiledBy()));
        }
        return run;
    }

    void report(const Run& run)
    {
        QVERIFY2(run.recorded, "the test server's sink could not be recorded");
        QStringList intervals;
        for (qsizetype i = 1; i < run.onsets.size(); ++i)
            intervals << QString::number(run.onsets[i] - run.onsets[i - 1]);
        qInfo("%d clicks, the first %.1f ms into the recording; intervals: %s", int(run.onsets.size()),
              run.onsets.isEmpty() ? -1.0 : run.onsets.first() / 44.1, qPrintable(intervals.join(u' ')));
    }

private slots:
    void initTestCase() { REQUIRE_TEST_AUDIO(); }
    void cleanup()
    {
        resetProgram();
        // The driver, and its mixer, stay for the run: the rhythm and the volume as they were.
        if (SoundDriver* driver = SoundDriver::inUse()) {
            driver->mixer().setRhythm(Rhythm::standard(1));
            driver->mixer().setVolume(1.0f);
        }
    }

    void clicksAreEven_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<double>("seconds");
        QTest::newRow("40") << 40 << 4.7;
        QTest::newRow("146") << 146 << 3.0;
        QTest::newRow("207") << 207 << 3.0;
        QTest::newRow("210") << 210 << 3.0;
    }
    void clicksAreEven()
    {
        QFETCH(int, bpm);
        QFETCH(double, seconds);
        const double measure = qEnvironmentVariable("ORVANTA_MEASURE_SECONDS").toDouble();
        if (measure > 0)
            seconds = measure;
        const Run run = record(bpm, seconds, false);
        report(run);
        QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
        QCOMPARE(run.ourUnderruns, 0);

        // Beats at 0, P, 2P … up to the Stop; near a boundary either count is right.
        const double beats = run.seconds * bpm / 60.0;
        const int expected = int(std::floor(beats)) + 1;
        const bool nearBoundary = beats - std::floor(beats) < 0.05 || std::ceil(beats) - beats < 0.05;
        QVERIFY2(run.onsets.size() == expected || (nearBoundary && std::abs(run.onsets.size() - expected) <= 1),
                 qPrintable(QStringLiteral("%1 clicks in %2 s, expected %3")
                                .arg(run.onsets.size())
                                .arg(run.seconds)
                                .arg(expected)));
        QStringList wrong = inexact(run.onsets, {bpm});
        // And no drift: beat k is heard k periods after the first, to within a sample (two through PipeWire).
        for (qsizetype k = 1; k < run.onsets.size(); ++k)
            if (std::abs(double(run.onsets[k] - run.onsets.first()) - k * beatFrames(bpm)) >= samplesAllowed())
                wrong << QStringLiteral("beat %1 at %2").arg(k).arg(run.onsets[k] - run.onsets.first());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    // Subdivisions and swing through the real driver: every click, beats and subdivisions alike, within
    // a sample of its frame counted from the first (two through PipeWire). All clicks are the same sound
    // at the same level, so each is found the same way.
    void subdivisionsOnTheirFrames_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<int>("subdivisions");
        QTest::addColumn<int>("swing");
        QTest::addColumn<double>("seconds");
        QTest::newRow("6 at 40") << 40 << 6 << 50 << 4.7;
        QTest::newRow("6 at 146") << 146 << 6 << 50 << 3.0;
        QTest::newRow("6 at 210") << 210 << 6 << 50 << 3.0;
        QTest::newRow("2 swung 66 % at 146") << 146 << 2 << 66 << 3.0;
        QTest::newRow("4 swung 75 % at 210") << 210 << 4 << 75 << 3.0;
    }
    void subdivisionsOnTheirFrames()
    {
        QFETCH(int, bpm);
        QFETCH(int, subdivisions);
        QFETCH(int, swing);
        QFETCH(double, seconds);
        const double measure = qEnvironmentVariable("ORVANTA_MEASURE_SECONDS").toDouble();
        if (measure > 0)
            seconds = measure;
        Rhythm rhythm = Rhythm::standard(1);
        rhythm.subdivisions = subdivisions;
        rhythm.swing = swing;
        rhythm.subdivisionLevel = BeatLevel::Normal;
        // Chosen as the Rhythm window chooses it: Start plays it.
        RhythmChoice choice;
        MetronomeSounds sounds(choice);
        MainWindow::ref().useRhythm(choice, sounds);
        choice.setRhythm(rhythm);
        // Straight, the clicks come at the tempo times the subdivisions: a PipeWire server's late cycle
        // is told by the intervals against that period.
        const Run run = record(bpm, seconds, false, {}, {swing == 50 ? bpm * subdivisions : bpm});
        report(run);
        QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
        QCOMPARE(run.ourUnderruns, 0);
        // The subdivisions are as loud as the beats, and less than 1000 samples of quiet part them.
        const QVector<qsizetype> onsets = SoundAnalysis::onsets(run.samples, 0.1f, 1000);
        const double beats = run.seconds * bpm / 60.0;
        QVERIFY2(onsets.size() >= qsizetype(std::floor(beats)) * subdivisions,
                 qPrintable(QStringLiteral("%1 clicks in %2 beats").arg(onsets.size()).arg(beats)));
        double worst = 0;
        const QStringList wrong = offTheirFrames(onsets, rhythm, bpm, &worst);
        qInfo("frames: %d clicks, %d off their frames, worst %.2f samples", int(onsets.size()), int(wrong.size()), worst);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    // Levels through the real driver: a bar of accent, strong, normal, soft and silent at 146 bpm. Each
    // beat's recorded peak against its sound's at 0 dB (strong against accent, soft against normal),
    // the peaks at 0 dB against the sounds' own -2 dBFS, all within 0.5 dB; the silent beat below -80
    // dBFS. Then at half the volume: every click 6 dB lower. A PipeWire test server runs its graph at
    // 48 kHz and resamples the clicks there and back, which moves a click's peak with the phase of its
    // frame (-2.1 … -2.5 dBFS seen for -2): there the peaks are compared with the same sound's only.
    void levelsAtTheirGains()
    {
        Rhythm rhythm = *Rhythm::grouped({5});
        rhythm.levels = {BeatLevel::Accent, BeatLevel::Strong, BeatLevel::Normal, BeatLevel::Soft, BeatLevel::Silent};
        RhythmChoice choice;
        MetronomeSounds sounds(choice);
        MainWindow::ref().useRhythm(choice, sounds);
        choice.setRhythm(rhythm);
        const double period = beatFrames(146);
        auto bars = [&](float volume) {
            choice.setVolume(int(std::lround(volume * 100)));
            const Run run = record(146, 6.5, false, {}, {146, 73});
            report(run);
            [&] {
                QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
                QCOMPARE(run.ourUnderruns, 0);
            }();
            // Peaks of beats 0 … 4 of every whole bar recorded, from the first click (the accent), and
            // their levels by energy.
            Levels levels;
            const QVector<qsizetype> onsets = SoundAnalysis::onsets(run.samples, 0.02f, 2000);
            if (onsets.isEmpty())
                return levels;
            for (qsizetype bar = 0;; ++bar) {
                QList<float> beats, energies;
                for (int beat = 0; beat < 5; ++beat) {
                    const auto at = onsets.first() + qsizetype(std::llround((bar * 5 + beat) * period));
                    beats << peakIn(run.samples, at - 3, at + qsizetype(period / 2));
                    energies << energyIn(run.samples, at - 3, at + qsizetype(period / 2));
                }
                if (onsets.first() + qsizetype((bar * 5 + 5) * period) > run.samples.size() - 2000
                    || qsizetype((bar * 5 + 5) * period) > qsizetype(run.seconds * 44100))
                    break;
                levels.peaks << beats;
                levels.energies << energies;
            }
            return levels;
        };
        const Levels fullLevels = bars(1.0f);
        if (QTest::currentTestFailed())
            return;
        const QList<QList<float>>& full = fullLevels.peaks;
        QVERIFY(!full.isEmpty());
        const Levels halfLevels = bars(0.5f);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!halfLevels.peaks.isEmpty());
        QStringList wrong;
        auto near = [&](const QString& what, double heard, double wanted) {
            if (std::abs(heard - wanted) >= 0.5)
                wrong << QStringLiteral("%1: %2 dB, not %3").arg(what).arg(heard, 0, 'f', 2).arg(wanted, 0, 'f', 2);
        };
        for (qsizetype b = 0; b < full.size(); ++b) {
            const QList<float>& p = full[b];
            qInfo("bar %d peaks (dBFS): %.2f %.2f %.2f %.2f %.1f", int(b), dB(p[0]), dB(p[1]), dB(p[2]), dB(p[3]), dB(p[4]));
            if (qEnvironmentVariable("ORVANTA_AUDIO_KIND") != u"pipewire") {
                near(QStringLiteral("bar %1 accent").arg(b), dB(p[0]), -2.0);
                near(QStringLiteral("bar %1 normal").arg(b), dB(p[2]), -2.0);
            }
            near(QStringLiteral("bar %1 strong").arg(b), dB(p[1]) - dB(p[0]), BeatLevels::gainDb(BeatLevel::Strong));
            near(QStringLiteral("bar %1 soft").arg(b), dB(p[3]) - dB(p[2]), BeatLevels::gainDb(BeatLevel::Soft));
            if (dB(p[4]) >= -80)
                wrong << QStringLiteral("bar %1 silent: %2 dBFS").arg(b).arg(dB(p[4]));
        }
        // By energy, each beat's median over the bars: on PipeWire the two recordings are resampled at
        // different phases, which moves their peaks by up to 0.6 dB, and a stretch where the sink ran dry
        // takes part of one click's energy.
        for (int beat = 0; beat < 4; ++beat) {
            std::vector<double> changes;
            for (qsizetype b = 0; b < halfLevels.energies.size(); ++b)
                changes.push_back(dB(halfLevels.energies[b][beat]) - dB(fullLevels.energies.last()[beat]));
            std::sort(changes.begin(), changes.end());
            qInfo("beat %d at half volume (dB, by energy, bar by bar):%s", beat,
                  qPrintable(std::accumulate(changes.begin(), changes.end(), QString(), [](QString t, double c) {
                      return t + QStringLiteral(" %1").arg(c, 0, 'f', 2);
                  })));
            near(QStringLiteral("beat %1 at half volume").arg(beat), changes[changes.size() / 2], dB(0.5));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; ")));
    }

    // An arrow press, then a held arrow (auto-repeat every 33 ms for a second): each interval is one of
    // the periods passed through, exact to a sample, and the beat never pauses.
    void arrowsKeepTheBeat()
    {
        QList<Action> actions{{700, [](MainWindow& w) { w.UpDownArrows1->up(); }}};
        for (int i = 0; i < 30; ++i)
            actions.append({1500 + 33 * i, [](MainWindow& w) { w.UpDownArrows1->down(); }});
        QList<int> tempos;
        for (int bpm = 146 - 29; bpm <= 147; ++bpm)
            tempos << bpm;
        const Run run = record(146, 4.0, false, actions, tempos);
        report(run);
        QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
        QCOMPARE(run.ourUnderruns, 0);
        QVERIFY(run.onsets.size() >= 4000 / TempoTable::beatPeriodMs(146 - 29));
        const QStringList wrong = inexact(run.onsets, tempos);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    // Four beats per bar at 146: the first click of every bar is the accent, told apart by its brighter
    // sound (its zero crossings over the first 5 ms), and every interval stays exact.
    void accentOnEveryFourthBeat()
    {
        MainWindow::ref().beatsPerBar->setCurrentIndex(3);
        const Run run = record(146, 3.5, false);
        report(run);
        QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
        QCOMPARE(run.ourUnderruns, 0);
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
        QCOMPARE(heard, expected);
        const QStringList wrong = inexact(run.onsets, {146});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    void flashMakesNoSound()
    {
        // The same chain with Flash off clicks, so silence with Flash on is the program's doing, not a
        // recorder or a stream that failed.
        const Run clicking = record(210, 1.0, false);
        report(clicking);
        QVERIFY(clicking.onsets.size() >= 3);
        const Run run = record(210, 1.5, true);
        report(run);
        QCOMPARE(run.onsets.size(), 0);
    }

    // A Start soon after a Stop, while the stream is still open: with Flash, the first beat is shown at
    // once (at 40 bpm the next comes 1.5 s later), three times over; with the click, it is heard at
    // once and the intervals from it are exact.
    void startAfterAPauseBeginsWithTheFirstBeat()
    {
        MainWindow& w = MainWindow::ref();
        w.metronome.setTempo(40);
        w.CheckTempo();
        w.FlashCk->setChecked(true);
        w.StartL->click();
        QTRY_VERIFY_WITH_TIMEOUT(SoundDriver::current().playing(), 5000);
        for (int round = 0; round < 3; ++round) {
            QTest::qWait(300);
            w.StopL->click();
            QTest::qWait(500);
            QVERIFY(SoundDriver::current().playing());
            QVERIFY(!w.BlinkRect->isVisible());
            // The window leaves the first flash to a playing stream, so the driver never stops playing
            // while it passes the beat on to a new stream.
            QElapsedTimer sinceStart;
            w.StartL->click();
            sinceStart.start();
            bool playedThrough = true;
            while (!w.BlinkRect->isVisible() && sinceStart.elapsed() < 1000) { // a flash lasts 50 ms
                playedThrough = playedThrough && SoundDriver::current().playing();
                QCoreApplication::processEvents();
            }
            QVERIFY2(sinceStart.elapsed() < 300,
                     qPrintable(QStringLiteral("the first flash came after %1 ms").arg(sinceStart.elapsed())));
            QVERIFY(playedThrough);
        }
        w.StopL->click();

        const Run run = record(146, 1.8, false); // started 700 ms after the Stop just above
        report(run);
        QVERIFY2(run.spoiledBy().isEmpty(), qPrintable(run.spoiledBy() + QStringLiteral(" in every attempt")));
        QCOMPARE(run.onsets.size(), qsizetype(std::floor(run.seconds * 146 / 60)) + 1); // the first too
        const QStringList wrong = inexact(run.onsets, {146});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    // The server stops for five seconds (SIGSTOP) while the metronome runs: the window answers the
    // arrows at once all the while, and the clicks are heard again, exact, once it goes on.
    void stalledServerNeverFreezesTheWindow()
    {
        const qint64 pid = serverPid();
        if (pid <= 0)
            QSKIP("the test server's process id is not known (ORVANTA_AUDIO_SERVER_PID)");
        MainWindow& w = MainWindow::ref();
        w.metronome.setTempo(146);
        w.CheckTempo();
        w.StartL->click();
        QTest::qWait(500);
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
        QElapsedTimer stalled;
        stalled.start();
        qint64 slowest = 0;
        int step = 0;
        while (stalled.elapsed() < 5000) {
            QElapsedTimer answer;
            answer.start();
            (step++ % 2 ? w.UpDownArrows1->down() : w.UpDownArrows1->up());
            QCoreApplication::processEvents();
            slowest = std::max(slowest, answer.elapsed());
            QTest::qWait(20);
        }
        QVERIFY2(slowest < 100, qPrintable(QStringLiteral("the window took %1 ms to answer").arg(slowest)));
        QCOMPARE(w.BeatDisplay->text(), QString::number(step % 2 ? 147 : 146));
        resume.dismiss();
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
        QTest::qWait(1500);
        w.StopL->click();

        const Run run = record(146, 3.0, false);
        report(run);
        QVERIFY(run.onsets.size() >= 7);
        const QStringList wrong = inexact(run.onsets, {146});
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u' ')));
    }

    // The server goes away while the metronome runs and a new one comes up: the clicks come back.
    void serverThatComesBack()
    {
        const QString kind = qEnvironmentVariable("ORVANTA_AUDIO_KIND", QStringLiteral("pulseaudio"));
        auto server = [&](const QString& command) {
            QProcess script;
            script.start(QStringLiteral("bash"), {QDir(QStringLiteral(ORVANTA_TEST_DATA "/../../scripts/audio-server.sh")).absolutePath(), command, kind});
            return script.waitForFinished(30000) && script.exitCode() == 0;
        };
        MainWindow& w = MainWindow::ref();
        w.metronome.setTempo(146);
        w.CheckTempo();
        w.StartL->click();
        QTest::qWait(500);
        QVERIFY(server(QStringLiteral("stop")));
        QElapsedTimer away;
        away.start();
        while (away.elapsed() < 1500) {
            QElapsedTimer answer;
            answer.start();
            w.UpDownArrows1->up();
            QCoreApplication::processEvents();
            QVERIFY(answer.elapsed() < 100);
            QTest::qWait(50);
        }
        QVERIFY(server(QStringLiteral("start")));
        // The new server has a new process id and log; the script exports them for its own shell only.
        QTRY_VERIFY_WITH_TIMEOUT(SoundDriver::current().playing(), 10000);
        // Two recorders, as in record(): a new server's first seconds may cost one of them samples.
        const QList<int> tempo{w.metronome.tempo()};
        QVector<qsizetype> onsets;
        for (int attempt = 0; attempt < 4; ++attempt) {
            AudioCapture capture, second;
            QVERIFY(capture.start() && second.start());
            const int lateBefore = AudioCapture::serverLateCycles();
            QTest::qWait(2500);
            onsets = SoundAnalysis::onsets(capture.stop(), 0.1f, 2000);
            // The clicks run before and after: each recorder may hold one more at either end.
            const bool agree = sameIntervals(onsets, SoundAnalysis::onsets(second.stop(), 0.1f, 2000), 1);
            const bool late = AudioCapture::serverLateCycles() > lateBefore && offByServerQuanta(onsets, tempo);
            if (agree && !late)
                break;
            qInfo("%s; recording again", agree ? "the test server ran its graph late" : "the two recorders heard different intervals");
        }
        w.StopL->click();
        QVERIFY2(onsets.size() >= 4, qPrintable(QString::number(onsets.size())));
        const QStringList wrong = inexact(onsets, tempo);
        QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("at %1 bpm: %2").arg(tempo.first()).arg(wrong.join(u' '))));
    }
};

QTEST_MAIN(TestMetronomeEndToEnd)
#include "e2e_metronome.moc"
