// The tuner through a real PulseAudio source: the test server's null sink monitor is made the default
// input, tones are played into the sink, and the window and `orvanta --listen` must name them.
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"
#include "logic/text/TextNumbers.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"
#include "logic/tuner/TunerNotes.h"
#include "tuner/TunerWindow.h"

#include <QLabel>
#include <QProcess>
#include <QtTest>

Q_DECLARE_METATYPE(Waveform)

namespace {
QString sink() { return qEnvironmentVariable("ORVANTA_TEST_SINK"); }

// Plays a tone into the test sink; the process runs on while the test watches.
void startTone(QProcess& player, Waveform waveform, double frequency, double seconds)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(seconds);
    generate(waveform, frequency, buffer);
    QByteArray raw;
    raw.reserve(buffer.size());
    for (qsizetype i = 0; i < buffer.size() / 4; ++i) {
        const float s = 0.4f * buffer.sample(i);
        raw.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    player.start(QStringLiteral("pacat"), {"--device=" + sink(), "--rate=44100", "--channels=1", "--format=float32le",
                                          "--latency-msec=50"});
    QVERIFY(player.waitForStarted());
    player.write(raw);
    player.closeWriteChannel();
}

int sourceOutputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {"list", "short", "source-outputs"});
    pactl.waitForFinished();
    return int(pactl.readAllStandardOutput().count('\n'));
}
} // namespace

class TestTunerEndToEnd : public QObject {
    Q_OBJECT
    CleanPreferences prefs;
    FakePlatform platform;

private slots:
    void initTestCase()
    {
        if (sink().isEmpty())
            QSKIP("needs the test audio server (scripts/audio-server.sh)");
        QCOMPARE(QProcess::execute(QStringLiteral("pactl"), {"set-default-source", sink() + ".monitor"}), 0);
    }
    void cleanup() { resetProgram(); }

    void windowNamesWhatIsPlayed_data()
    {
        QTest::addColumn<Waveform>("waveform");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("note");
        QTest::newRow("sine G3") << Waveform::Sine << 196.0 << "G3";
        QTest::newRow("sawtooth E2") << Waveform::Sawtooth << 82.4069 << "E2";
        QTest::newRow("square C6") << Waveform::Square << 1046.50 << "C6";
    }
    void windowNamesWhatIsPlayed()
    {
        QFETCH(Waveform, waveform);
        QFETCH(double, frequency);
        QFETCH(QString, note);
        TunerWindow& tuner = TunerWindow::ref();
        QTRY_VERIFY_WITH_TIMEOUT(tuner.InputStatus->text().startsWith("Listening to"), 10000);
        QProcess player;
        startTone(player, waveform, frequency, 2.0);
        QTRY_COMPARE_WITH_TIMEOUT(tuner.NoteName->text(), note, 5000);
        // Within half a cent once the note has settled.
        const auto shownCents = [&] { return TunerNotes::centsBetween(numericValue(tuner.Frequency->text()), frequency); };
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(shownCents()) < 0.5, qPrintable(tuner.Frequency->text()), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(numericValue(tuner.Cents->text())) < 0.5, 3000);
        player.waitForFinished(10000);
        // The note ends: the reading stays, dimmed.
        QTRY_VERIFY_WITH_TIMEOUT(tuner.NoteName->styleSheet().contains("120, 120, 120"), 5000);
        QCOMPARE(tuner.NoteName->text(), note);
        // Closed, it listens no more.
        QVERIFY(sourceOutputs() >= 1);
        closeWindow<TunerWindow>();
        QTRY_COMPARE_WITH_TIMEOUT(sourceOutputs(), 0, 5000);
    }

    // The feed prints one tab-separated line per reading: time, note, Hz, cents against --reference.
    void listenFeed()
    {
        QProcess feed;
        feed.start(RunningProgram::path(), {"--listen", "--reference", "442"});
        QVERIFY(feed.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += feed.readAllStandardError()).contains("Listening to"), 10000);
        QProcess player;
        const double played = 440.0;
        startTone(player, Waveform::Sine, played, 1.5);
        QVERIFY(player.waitForFinished(10000));
        QTest::qWait(300);
        feed.terminate();
        QVERIFY(feed.waitForFinished(5000));
        const QList<QByteArray> lines = feed.readAllStandardOutput().split('\n');
        int readings = 0;
        double previousTime = -1;
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            const QList<QByteArray> fields = line.split('\t');
            QCOMPARE(fields.size(), 4);
            const double time = fields[0].toDouble(), hz = fields[2].toDouble(), cents = fields[3].toDouble();
            QVERIFY(time > previousTime);
            previousTime = time;
            QCOMPARE(fields[1], QByteArray("A4"));
            if (++readings > 5) { // past the note's first moments
                QVERIFY2(std::abs(TunerNotes::centsBetween(hz, played)) < 0.5, line.constData());
                // The cents are the printed frequency's against the reference asked for (both printed rounded).
                QVERIFY2(std::abs(cents - TunerNotes::centsBetween(hz, 442)) < 0.08, line.constData());
            }
        }
        QVERIFY2(readings >= 20, qPrintable(QString::number(readings)));
    }

    // A B-flat instrument against just intonation in F: an equal-tempered F4 is read as the written G4,
    // its frequency with three decimals and the cents from just F4 (A4 at 440 Hz is just F's major third,
    // so F4 is 352 Hz) with two.
    void listenFeedTransposedInATemperament()
    {
        QProcess feed;
        feed.start(RunningProgram::path(), {"--listen", "--transpose", "Bb", "--temperament", "just", "--key", "F",
                                            "--reference", "440.0"});
        QVERIFY(feed.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += feed.readAllStandardError()).contains("Listening to"), 10000);
        QProcess player;
        const double played = 440.0 * std::pow(2.0, -4 / 12.0);
        startTone(player, Waveform::Sine, played, 1.5);
        QVERIFY(player.waitForFinished(10000));
        QTest::qWait(300);
        feed.terminate();
        QVERIFY(feed.waitForFinished(5000));
        const QRegularExpression form(QStringLiteral("^\\d+\\.\\d{3}\tG4\t\\d+\\.\\d{3}\t[-+]?\\d+\\.\\d{2}$"));
        int readings = 0;
        for (const QByteArray& line : feed.readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            QVERIFY2(form.match(QString::fromUtf8(line)).hasMatch(), line.constData());
            const QList<QByteArray> fields = line.split('\t');
            if (++readings > 5)
                QVERIFY2(std::abs(fields[3].toDouble() - TunerNotes::centsBetween(played, 352.0)) < 0.5, line.constData());
        }
        QVERIFY2(readings >= 20, qPrintable(QString::number(readings)));
    }

    // Without a sound server the feed says so and waits, neither failing nor hanging.
    void listenFeedWithoutServer()
    {
        QProcess feed;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server");
        feed.setProcessEnvironment(env);
        feed.start(RunningProgram::path(), {"--listen"});
        QVERIFY(feed.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += feed.readAllStandardError()).contains("No sound system is running"), 10000);
        QCOMPARE(feed.state(), QProcess::Running);
        feed.terminate();
        QVERIFY(feed.waitForFinished(5000));
    }

    void listenFeedRefusesABadReference()
    {
        QProcess feed;
        feed.start(RunningProgram::path(), {"--listen", "--reference", "480.1"});
        QVERIFY(feed.waitForFinished(5000));
        QCOMPARE(feed.exitCode(), 1);
        QVERIFY(feed.readAllStandardError().contains("--reference takes the pitch of A4 in Hz, from 380.0 to 480.0 in steps of 0.1, not '480.1'."));
    }
};

QTEST_MAIN(TestTunerEndToEnd)
#include "e2e_tuner.moc"
