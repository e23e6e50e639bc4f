// `orvanta --metronome` playing practice plans through the test server's sink: a speed trainer with a
// count-in and muted bars, a tempo map of two sections and a map with a gradual change. Each beat's line
// is at its computed frame with its bar, beat and word (count, muted, the level), a map ends the feed by
// itself with status 0, and the recording's clicks fall on the computed frames of the beats that sound.
// And `--export` of a plan is the offline render of that plan, spoken counts included.
//
// With ORVANTA_MEASURE=1 each row also prints how far every recorded click is from its computed frame
// (scripts/measure-practice.sh gathers them).
#include "logic/metronome/Practice.h"
#include "logic/metronome/TempoMap.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Mixer.h"
#include "support/AudioCapture.h"
#include "support/RunningProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include <sndfile.h>

namespace {

// A recorded onset may be a sample either side of the beat's frame; two through PipeWire, whose graph
// runs at 48 kHz.
double samplesAllowed() { return qEnvironmentVariable("ORVANTA_AUDIO_KIND") == u"pipewire" ? 2.0 : 1.0; }

struct Beat {
    std::int64_t frame = 0;
    std::int64_t bar = 0; // from 1
    int beat = 0;         // from 1
    QString word;
    bool sounds = false;
};

// The frames where `plan`'s beats fall, by the rule the plan states: a run of one whole tempo counts its
// beats from its first bar line as a plain train does; other runs sum their beats' periods from it.
std::vector<Beat> expectedBeats(const BarPlan& plan, std::size_t count)
{
    std::vector<Beat> beats;
    std::int64_t barLine = 0;
    std::int64_t runStart = 0;
    std::int64_t runBeats = 0;
    double runSum = 0; // frames from the run's first bar line
    int runTempo = 0;  // the run's whole tempo, 0 when it has none
    for (std::int64_t n = 0; beats.size() < count && (plan.barCount() < 0 || n < plan.barCount()); ++n) {
        const PlannedBar bar = plan.bar(n);
        const double first = bar.beatTempo[0];
        bool whole = first == std::floor(first);
        for (int b = 0; b < bar.rhythm.beats; ++b)
            whole = whole && bar.beatTempo[std::size_t(b)] == first;
        if (bar.startsRun || n == 0) {
            runStart = barLine;
            runBeats = 0;
            runSum = 0;
            runTempo = whole ? int(first) : 0;
        }
        for (int b = 0; b < bar.rhythm.beats; ++b) {
            const std::int64_t frame = runTempo > 0 ? runStart + Mixer::framesToBeat(runBeats, runTempo)
                                                    : runStart + std::int64_t(std::floor(runSum + 0.5));
            QString word = bar.countIn() ? QStringLiteral("count")
                           : bar.muted   ? QStringLiteral("muted")
                                         : BeatLevels::name(bar.rhythm.level(b));
            const bool sounds = bar.countIn() || (!bar.muted && bar.rhythm.level(b) != BeatLevel::Silent);
            beats.push_back({frame, n + 1, b + 1, word, sounds});
            ++runBeats;
            runSum += 60.0 * Mixer::kRate / bar.beatTempo[std::size_t(b)];
        }
        barLine = runTempo > 0 ? runStart + Mixer::framesToBeat(runBeats, runTempo)
                               : runStart + std::int64_t(std::floor(runSum + 0.5));
    }
    return beats;
}

std::shared_ptr<const TempoMap> mapOf(const QByteArray& text)
{
    TempoMap::Error error;
    std::optional<TempoMap> map = TempoMap::read(text, &error);
    if (!map)
        qWarning("the test's map cannot be read: %s", qPrintable(error.text()));
    return map ? std::make_shared<const TempoMap>(std::move(*map)) : nullptr;
}

ClickTrack::Sounds woodblock()
{
    const ClickSounds::Pair sound = ClickSounds::sound(ClickSounds::kDefault);
    return {*sound.normal, *sound.accent, *sound.normal, *sound.accent};
}

} // namespace

class TestPracticeFeed : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString writeMap(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("map-%1.txt").arg(qHash(text)));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
        return path;
    }

private slots:
    void feedPlaysThePlan_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after --metronome
        QTest::addColumn<QByteArray>("map");        // the map given with --map, when there is one
        QTest::addColumn<int>("lines");             // lines to wait for; 0: the map's end
        QTest::newRow("trainer, count-in, gaps")
            << QStringList{"180-200/1", "--step", "10", "--beats", "2", "--count-in", "1", "--count-voice", "click",
                           "--gap", "3/1"}
            << QByteArray() << 16;
        QTest::newRow("two sections") << QStringList{} << QByteArray("a: 1 2/4 150\nb: 2 3/4 200 Xx.\n") << 0;
        QTest::newRow("gradual") << QStringList{} << QByteArray("ramp: 4 120-140\n") << 0;
    }
    void feedPlaysThePlan()
    {
        REQUIRE_TEST_AUDIO();
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, map);
        QFETCH(int, lines);
        // The plan the feed plays, made here the same way.
        std::shared_ptr<const PracticePlan> plan;
        QStringList all{"--metronome"};
        if (map.isEmpty()) {
            PracticeSetup setup;
            setup.countIn = {1, false};
            setup.trainer.on = true;
            setup.trainer.from = 180;
            setup.trainer.to = 200;
            setup.trainer.step = 10;
            setup.trainer.everyBars = 1;
            setup.gaps.play = 3;
            setup.gaps.mute = 1;
            plan = std::make_shared<const PracticePlan>(180, Rhythm::standard(2), setup);
        } else {
            const std::shared_ptr<const TempoMap> tempoMap = mapOf(map);
            QVERIFY(tempoMap);
            plan = std::make_shared<const PracticePlan>(tempoMap, 0, PracticeSetup{});
            all << "--map" << writeMap(map);
        }
        all += arguments;
        const bool ends = lines == 0;
        const std::vector<Beat> expected = expectedBeats(*plan, ends ? 10000 : std::size_t(lines));

        for (int attempt = 0;; ++attempt) {
            AudioCapture capture;
            QVERIFY(capture.start());
            const int keeperBefore = AudioCapture::serverUnderruns("pacat");
            const int lateBefore = AudioCapture::serverLateCycles();
            QProcess feed;
            feed.start(RunningProgram::path(), all);
            QVERIFY(feed.waitForStarted());
            QByteArray out;
            if (ends) {
                // A map ends the feed by itself.
                QVERIFY2(feed.waitForFinished(30000), "the feed did not end at the map's end");
            } else {
                QTRY_VERIFY_WITH_TIMEOUT((out += feed.readAllStandardOutput()).count('\n') >= lines, 15000);
                feed.terminate();
                QVERIFY(feed.waitForFinished(5000));
            }
            QCOMPARE(feed.exitStatus(), QProcess::NormalExit);
            QVERIFY2(feed.exitCode() == 0, feed.readAllStandardError().constData());
            out += feed.readAllStandardOutput();
            QTest::qWait(300);
            const QVector<qsizetype> onsets = SoundAnalysis::onsets(capture.stop(), 0.1f, 2000);
            if (AudioCapture::serverUnderruns("pacat") != keeperBefore && attempt < 3) {
                qInfo("the test server's keep-alive stream ran dry; recording again");
                continue;
            }

            // The lines: each beat at its frame (to the printed tenth of a millisecond), bar, beat, word.
            QList<QByteArray> printed = out.split('\n');
            printed.removeAll(QByteArray());
            if (ends)
                QCOMPARE(printed.size(), qsizetype(expected.size()));
            QVERIFY(printed.size() >= lines);
            std::vector<std::int64_t> sounding;
            for (qsizetype k = 0; k < printed.size() && k < qsizetype(expected.size()); ++k) {
                const Beat& beat = expected[std::size_t(k)];
                const QList<QByteArray> fields = printed[k].split('\t');
                QCOMPARE(fields.size(), 4);
                const double seconds = fields[0].toDouble();
                QVERIFY2(std::abs(seconds * Mixer::kRate - double(beat.frame)) <= 0.00005 * Mixer::kRate,
                         qPrintable(QStringLiteral("line %1 at %2 s, its beat at frame %3").arg(k).arg(seconds).arg(beat.frame)));
                QCOMPARE(fields[1].toLongLong(), beat.bar);
                QCOMPARE(fields[2].toInt(), beat.beat);
                QCOMPARE(QString::fromLatin1(fields[3]), beat.word);
                if (beat.sounds)
                    sounding.push_back(beat.frame);
            }

            // The recording: a click for every sounding beat printed (perhaps one more, heard as the feed
            // was stopped), each on its computed frame.
            QVERIFY2(onsets.size() >= qsizetype(sounding.size()) && onsets.size() <= qsizetype(sounding.size()) + 1,
                     qPrintable(QStringLiteral("%1 clicks recorded for %2 printed").arg(onsets.size()).arg(sounding.size())));
            double worst = 0;
            int off = 0;
            QString deviations;
            for (std::size_t i = 0; i < sounding.size(); ++i) {
                const double deviation = double(onsets[qsizetype(i)] - onsets.first()) - double(sounding[i]);
                worst = std::max(worst, std::abs(deviation));
                off += std::abs(deviation) > samplesAllowed() ? 1 : 0;
                deviations += QStringLiteral(" %1").arg(deviation);
            }
            if (qEnvironmentVariableIsSet("ORVANTA_MEASURE")) {
                qInfo("measured %s: %zu clicks, %d off by more than %g samples, worst %g samples; deviations:%s",
                      QTest::currentDataTag(), sounding.size(), off, samplesAllowed(), worst, qPrintable(deviations));
                // The click track of the same bars, against the same frames (from its first click, as the
                // recording is).
                const std::vector<float> track = ClickTrack::render(*plan, expected.back().bar, woodblock(), 1.0f);
                const QVector<qsizetype> written =
                    SoundAnalysis::onsets(QVector<float>(track.begin(), track.end()), 0.1f, 2000);
                double exportWorst = 0;
                for (std::size_t i = 0; i < sounding.size() && i < std::size_t(written.size()); ++i)
                    exportWorst = std::max(exportWorst, std::abs(double(written[qsizetype(i)] - written.first())
                                                                 - double(sounding[i])));
                qInfo("export %s: %lld clicks, worst %g samples from the computed frames",
                      QTest::currentDataTag(), qlonglong(written.size()), exportWorst);
            }
            // A PipeWire test server that ran its own graph late moved what every stream it carries is
            // heard by, which no client caused: such a recording is made again.
            if (worst > samplesAllowed() && AudioCapture::serverLateCycles() > lateBefore && attempt < 3) {
                qInfo("the test server ran its graph late; recording again");
                continue;
            }
            QVERIFY2(worst <= samplesAllowed(),
                     qPrintable(QStringLiteral("a click %1 samples off its frame; deviations:%2").arg(worst).arg(deviations)));
            return;
        }
    }

    // The click track of a plan is the offline render of that plan, sample for sample.
    void exportIsThePlansRender_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<int>("bars"); // the plan's bars written
        QTest::newRow("trainer") << QStringList{"100-120/2", "--step", "5", "--beats", "3", "--count-in", "2",
                                                "--count-voice", "click", "--gap", "2/1", "--bars", "12"}
                                 << QByteArray() << 14;
        QTest::newRow("map, whole, spoken count-in") << QStringList{"--count-in", "1"} << QByteArray("a: 2 2/4 150\nb: 3 7/8 90-120 X.xXxxx 0.5\n") << 6;
        QTest::newRow("map, in part") << QStringList{"--bars", "2"} << QByteArray("a: 2 2/4 150\nb: 3 7/8 90-120 X.xXxxx 0.5\n") << 2;
    }
    void exportIsThePlansRender()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, map);
        QFETCH(int, bars);
        const QString path = m_dir.filePath(QStringLiteral("track.wav"));
        std::shared_ptr<const PracticePlan> plan;
        QStringList all{"--metronome"};
        if (map.isEmpty()) {
            PracticeSetup setup;
            setup.countIn = {2, false};
            setup.trainer = {true, 100, 120, 5, 2};
            setup.gaps.play = 2;
            setup.gaps.mute = 1;
            plan = std::make_shared<const PracticePlan>(100, Rhythm::standard(3), setup);
        } else {
            const std::shared_ptr<const TempoMap> tempoMap = mapOf(map);
            QVERIFY(tempoMap);
            PracticeSetup setup;
            setup.countIn.bars = arguments.contains("--count-in") ? 1 : 0;
            plan = std::make_shared<const PracticePlan>(tempoMap, 0, setup);
            all << "--map" << writeMap(map);
        }
        all += arguments;
        all << "--export" << path;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server"); // a file needs no sound server
        program.setProcessEnvironment(env);
        program.start(RunningProgram::path(), all);
        QVERIFY(program.waitForFinished(30000));
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(program.exitCode() == 0, said.constData());
        QVERIFY2(said.startsWith("orvanta: wrote "), said.constData());

        const std::vector<float> rendered = ClickTrack::render(*plan, bars, woodblock(), 1.0f, ClickSounds::counts());
        // A spoken count-in says its counts: the track is not the one of clicked counts.
        if (plan->bar(0).voice == PlannedBar::Voice::CountSpoken)
            QVERIFY(rendered != ClickTrack::render(*plan, bars, woodblock(), 1.0f));
        SF_INFO info = {};
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        QVERIFY(file);
        std::vector<float> back(std::size_t(info.frames));
        QCOMPARE(sf_readf_float(file, back.data(), info.frames), info.frames);
        sf_close(file);
        QCOMPARE(back.size(), rendered.size());
        QVERIFY(std::memcmp(back.data(), rendered.data(), back.size() * sizeof(float)) == 0);
    }
};

QTEST_GUILESS_MAIN(TestPracticeFeed)
#include "e2e_practice_feed.moc"
