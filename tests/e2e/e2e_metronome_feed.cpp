// `orvanta --metronome` as scripts run it: through the test server's sink, one line per beat heard, each
// at its beat's exact time, with bar, beat and level, the recording's clicks where the lines say (none on
// a silent beat), SIGTERM ending it with status 0. And `--export`: the file read back is the offline
// render, bit for bit as WAV, within 24-bit steps as FLAC.
#include "logic/metronome/Rhythm.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Mixer.h"
#include "logic/text/TextNumbers.h"
#include "support/AudioCapture.h"
#include "support/RunningProgram.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>

#include <sndfile.h>

namespace {

constexpr int kBpm = 146;
const QStringList kRhythmArguments{"--metronome", "146", "--beats", "4", "--levels", "a,n,x,n"};

Rhythm rhythm()
{
    Rhythm r = Rhythm::standard(4);
    r.levels[0] = BeatLevel::Accent;
    r.levels[1] = BeatLevel::Normal;
    r.levels[2] = BeatLevel::Silent;
    r.levels[3] = BeatLevel::Normal;
    return r;
}

// A recorded onset may be a sample either side of the beat's frame; two through PipeWire, whose graph
// runs at 48 kHz.
double samplesAllowed() { return qEnvironmentVariable("ORVANTA_AUDIO_KIND") == u"pipewire" ? 2.0 : 1.0; }

struct Line {
    QString seconds;
    int bar = 0, beat = 0;
    QString level;
};

} // namespace

class TestMetronomeFeed : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void feedPrintsWhatIsHeard()
    {
        REQUIRE_TEST_AUDIO();
        const Rhythm expected = rhythm();
        for (int attempt = 0;; ++attempt) {
            AudioCapture capture;
            QVERIFY(capture.start());
            const int keeperBefore = AudioCapture::serverUnderruns("pacat");
            QProcess feed;
            feed.start(RunningProgram::path(), kRhythmArguments);
            QVERIFY(feed.waitForStarted());
            // Ten beats heard: two bars and a half.
            QByteArray out;
            QTRY_VERIFY_WITH_TIMEOUT((out += feed.readAllStandardOutput()).count('\n') >= 10, 15000);
            feed.terminate();
            QVERIFY(feed.waitForFinished(5000));
            QCOMPARE(feed.exitStatus(), QProcess::NormalExit);
            QVERIFY2(feed.exitCode() == 0, feed.readAllStandardError().constData());
            out += feed.readAllStandardOutput();
            QTest::qWait(300);
            const QVector<qsizetype> onsets = SoundAnalysis::onsets(capture.stop(), 0.1f, 2000);
            if (AudioCapture::serverUnderruns("pacat") != keeperBefore && attempt < 3) {
                qInfo("the test server's keep-alive stream ran dry; recording again");
                continue;
            }

            // Every line: beat k at exactly round(k × P) frames after the first, its bar, beat and level.
            QList<Line> lines;
            for (const QByteArray& text : out.split('\n')) {
                if (text.isEmpty())
                    continue;
                const QList<QByteArray> fields = text.split('\t');
                QCOMPARE(fields.size(), 4);
                lines.append({QString::fromLatin1(fields[0]), fields[1].toInt(), fields[2].toInt(),
                              QString::fromLatin1(fields[3])});
            }
            QVERIFY(lines.size() >= 10);
            std::vector<std::int64_t> sounding; // the frames of the beats that click
            for (qsizetype k = 0; k < lines.size(); ++k) {
                const std::int64_t frame = Mixer::framesToBeat(k, kBpm);
                QCOMPARE(lines[k].seconds, fixedText(double(frame) / Mixer::kRate, 4));
                QCOMPARE(lines[k].bar, int(k / 4) + 1);
                QCOMPARE(lines[k].beat, int(k % 4) + 1);
                const BeatLevel level = expected.level(int(k % 4));
                QCOMPARE(lines[k].level, BeatLevels::name(level));
                if (level != BeatLevel::Silent)
                    sounding.push_back(frame);
            }

            // The recording: a click for every sounding beat printed (and perhaps one more, heard as the
            // feed stopped), none on the silent beats, each where its line says.
            QVERIFY2(onsets.size() >= qsizetype(sounding.size()) && onsets.size() <= qsizetype(sounding.size()) + 1,
                     qPrintable(
                         QStringLiteral("%1 clicks recorded for %2 printed").arg(onsets.size()).arg(sounding.size())));
            for (std::size_t i = 0; i < sounding.size(); ++i)
                QVERIFY2(std::abs(double(onsets[qsizetype(i)] - onsets.first()) - double(sounding[i]))
                             <= samplesAllowed(),
                         qPrintable(QStringLiteral("click %1 at %2, its beat at %3")
                                        .arg(i)
                                        .arg(onsets[qsizetype(i)] - onsets.first())
                                        .arg(sounding[i])));
            return;
        }
    }

    // Ctrl+C in a terminal ends it as SIGTERM does: stopped, status 0.
    void interruptStopsIt()
    {
        REQUIRE_TEST_AUDIO();
        QProcess feed;
        feed.start(RunningProgram::path(), {"--metronome", "210"});
        QVERIFY(feed.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += feed.readAllStandardOutput()).contains('\n'), 15000);
        QCOMPARE(::kill(pid_t(feed.processId()), SIGINT), 0);
        QVERIFY(feed.waitForFinished(5000));
        QCOMPARE(feed.exitStatus(), QProcess::NormalExit);
        QCOMPARE(feed.exitCode(), 0);
        QVERIFY(out.startsWith("0.0000\t1\t1\tnormal\n"));
    }

    void exportIsTheOfflineRender_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::addColumn<double>("step");
        QTest::newRow("WAV") << "track.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 0.0;
        QTest::newRow("FLAC") << "track.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24) << 1.0 / (1 << 23);
    }
    void exportIsTheOfflineRender()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QFETCH(double, step);
        const QString path = m_dir.filePath(name);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server"); // a file needs no sound server
        program.setProcessEnvironment(env);
        program.start(RunningProgram::path(), kRhythmArguments + QStringList{"--export", path, "--bars", "8"});
        QVERIFY(program.waitForFinished(30000));
        const QByteArray said = program.readAllStandardError();
        QVERIFY2(program.exitCode() == 0, said.constData());
        QVERIFY2(said.startsWith("orvanta: wrote 8 bars of 4 beats at 146 bpm ("), said.constData());

        const ClickSounds::Pair sound = ClickSounds::sound(ClickSounds::kDefault);
        const std::vector<float> rendered =
            ClickTrack::render(rhythm(), kBpm, 8, {*sound.normal, *sound.accent, *sound.normal, *sound.accent}, 1.0f);
        SF_INFO info = {};
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        QVERIFY(file);
        std::vector<float> back(std::size_t(info.frames));
        QCOMPARE(sf_readf_float(file, back.data(), info.frames), info.frames);
        sf_close(file);
        QCOMPARE(info.format, format);
        QCOMPARE(info.samplerate, 44100);
        QCOMPARE(info.channels, 1);
        QCOMPARE(back.size(), rendered.size());
        if (step == 0)
            QVERIFY(std::memcmp(back.data(), rendered.data(), back.size() * sizeof(float)) == 0);
        for (std::size_t i = 0; i < back.size(); ++i)
            if (std::abs(back[i] - rendered[i]) > step)
                QFAIL(qPrintable(
                    QStringLiteral("sample %1: %2 written, %3 rendered").arg(i).arg(back[i]).arg(rendered[i])));
    }
};

QTEST_GUILESS_MAIN(TestMetronomeFeed)
#include "e2e_metronome_feed.moc"
