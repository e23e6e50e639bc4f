// The program on a machine without sound and with a preferences folder it cannot use: it opens, stays
// idle and responsive, ends the orderly way, says once that settings cannot be saved, and starts
// sounding once a sound server appears.

#include "app/App.h"
#include "instruments/InstrumentEditor.h"
#include "mainwindow/MainWindow.h"
#include "logic/instruments/InstrumentRows.h"
#include "platform/Controls.h"
#include "sound/PulseDriver.h"
#include "support/AudioCapture.h"
#include "support/RunningProgram.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString scriptsFolder() { return QDir(QStringLiteral(ORVANTA_TEST_DATA "/../../scripts")).absolutePath(); }

// Ends the program with SIGTERM; true when it ended by itself with status 0 within 10 s.
bool endsOnSigterm(QProcess& program)
{
    ::kill(pid_t(program.processId()), SIGTERM);
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
        return false;
    }
    return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0;
}

// Makes a folder unwritable for the test's lifetime, even for root (chattr +i).
class ImmutableFolder {
public:
    explicit ImmutableFolder(const QString& folder) : m_folder(folder)
    {
        m_active = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
    }
    ~ImmutableFolder()
    {
        if (m_active)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    }
    bool active() const { return m_active; }

private:
    QString m_folder;
    bool m_active = false;
};

} // namespace

class TestRobustness : public QObject {
    Q_OBJECT
    QTemporaryDir m_work;

private slots:
    void initTestCase() { QVERIFY2(QFile::exists(RunningProgram::path()), "the program is not built"); }

    // No sound server: the program comes up, waits idle in its event loop, says once on stderr that it
    // runs without sound, and ends the orderly way, writing its file.
    void runsWithoutSound()
    {
        QTemporaryDir config;
        const QString log = m_work.filePath(QStringLiteral("no-sound.log"));
        QProcess program;
        QVERIFY(RunningProgram::start(program, config.path(),
                                      QStringLiteral("unix:") + m_work.filePath(QStringLiteral("no-server")), log));
        const qint64 pid = program.processId();
        QVERIFY2(RunningProgram::waitUntilIdle(pid), "the program did not come up and settle");

        // Idle for longer than the sound engine's retry interval: no busy waiting for a device.
        const qint64 before = RunningProgram::cpuTicks(pid);
        QTest::qWait(int(std::chrono::milliseconds(PulseDriver::kRetryInterval).count()) + 1000);
        const qint64 used = RunningProgram::cpuTicks(pid) - before;
        QVERIFY2(used < 30, qPrintable(QStringLiteral("%1 ticks of CPU time while idle").arg(used)));

        QVERIFY(endsOnSigterm(program));
        const QString output = readText(log);
        QCOMPARE(output.count(QStringLiteral("no audio output device found")), 1);
        QVERIFY2(output.count(QLatin1Char('\n')) <= 8, qPrintable(output));
        QVERIFY(!readText(config.filePath(QStringLiteral("Orvanta/orvantadata.txt"))).isEmpty());
    }

    // A file where the preferences folder should be: the start-up message about it is open (off the
    // screen here) and the program must still end on SIGTERM, not stay behind without a window.
    void quitsWhileTheStartupMessageIsOpen()
    {
        QTemporaryDir config;
        QFile blocker(config.filePath(QStringLiteral("Orvanta")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QProcess program;
        QVERIFY(RunningProgram::start(program, config.path(),
                                      QStringLiteral("unix:") + m_work.filePath(QStringLiteral("no-server"))));
        QVERIFY2(RunningProgram::waitUntilIdle(program.processId()), "the program did not come up and settle");
        QVERIFY2(endsOnSigterm(program), "the program did not end on SIGTERM while its message was open");
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }

    // A preferences folder that cannot be written: the program runs with the default instruments and
    // says once, over start-up and quit, that they could not be saved.
    void unusablePreferencesFolder_data()
    {
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("a file in the folder's place") << true;
        QTest::newRow("a read-only folder") << false;
    }

    void unusablePreferencesFolder()
    {
        QFETCH(bool, folderIsAFile);
        CleanPreferences preferences;
        FakePlatform platform;
        RecordingOutput::install();
        const QString folder =
            QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QCoreApplication::applicationName());
        std::unique_ptr<ImmutableFolder> readOnly;
        if (folderIsAFile) {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(folder));
            readOnly = std::make_unique<ImmutableFolder>(folder);
            if (!readOnly->active())
                QSKIP("chattr +i is not available here");
        }

        App::instance().start();
        QVERIFY(MainWindow::existing() && MainWindow::existing()->isVisible());
        QCOMPARE(MainWindow::existing()->ListBox2->RowCount(), int(InstrumentRows::defaultSet().size()));
        App::instance().quitProgram();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QCOMPARE(platform.messages.size(), 1);
        QVERIFY(platform.messages.first().contains(QStringLiteral("could not be saved")));
        QCOMPARE(QFileInfo(folder).isFile(), folderIsAFile);
        QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
        resetProgram();
        SoundOutput::setFactory({});
    }

    // Started with no sound server, the program plays nothing; once a server appears, the next notes
    // sound.
    void soundsOnceAServerAppears()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL("pulseaudio and parec are needed");
            QSKIP("pulseaudio and parec are needed");
        }
        // A server of this test's own, at a socket where nothing listens yet.
        const QString state = m_work.filePath(QStringLiteral("audio"));
        qputenv("PULSE_SERVER", ("unix:" + state + "/runtime/native").toLocal8Bit());
        qputenv("ORVANTA_TEST_SINK", "orvanta_test");
        CleanPreferences preferences;
        FakePlatform platform;
        App::instance().start();
        QVERIFY(!SoundDriver::current().playing());
        InstrumentEditor* editor = &App::instance().instrumentEditor();
        const int a4 = 58; // blank row, then C0 … A4
        editor->FreqChoices->setCurrentIndex(a4);
        QCOMPARE(editor->FreqChoices->currentText(), QStringLiteral("A4"));
        editor->HearNote_Action(); // nowhere to go: silent, and no complaint
        editor->noteTimerFired();
        QVERIFY(platform.messages.isEmpty());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANTA_AUDIO_STATE"), state);
        auto server = [&](const QString& command) {
            QProcess script;
            script.setProcessEnvironment(env);
            script.start(QStringLiteral("bash"), {scriptsFolder() + QStringLiteral("/audio-server.sh"), command});
            return script.waitForFinished(20000) && script.exitCode() == 0;
        };
        QVERIFY(server(QStringLiteral("start")));
        auto stopServer = qScopeGuard([&] { server(QStringLiteral("stop")); });

        // The user presses Hear Note again until the engine has found the new server (it looks again
        // every few seconds).
        QElapsedTimer clock;
        clock.start();
        while (!SoundDriver::current().playing() && clock.elapsed() < 15000) {
            QTest::qWait(250);
            editor->HearNote_Action();
            editor->noteTimerFired();
        }
        QVERIFY2(SoundDriver::current().playing(), "no sound after the server appeared");
        QTest::qWait(1200); // the note that opened the stream ends

        AudioCapture capture;
        QVERIFY(capture.start());
        editor->HearNote_Action();
        QTest::qWait(1500);
        const QVector<float> recorded = capture.stop();
        // The recorder of this machine sometimes drops whole stream buffers: count the sound, not one piece.
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        QVERIFY2(heard.seconds > 0.5, qPrintable(QString::number(heard.seconds, 'f', 4)));
        QVERIFY2(std::abs(heard.hertz - 440.0) <= 1.0, qPrintable(QString::number(heard.hertz, 'f', 3)));
        resetProgram();
    }
};

QTEST_MAIN(TestRobustness)
#include "e2e_robustness.moc"
