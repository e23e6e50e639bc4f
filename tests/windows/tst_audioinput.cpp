// The tuner's input: a record stream whose opening and closing run off the caller's thread.
#include "sound/AudioInput.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <atomic>

class TestAudioInput : public QObject {
    Q_OBJECT

private slots:
    // A closed input leaves no thread behind: its loop's thread and the one that closed it both end and
    // are joined, however often the tuner is opened and closed. (The closings once each kept a thread
    // until the program ended, 8 MB of address space each.)
    void closedInputsLeaveNoThreads()
    {
        // No server at this address: the input waits for one, which is all this needs.
        qputenv("PULSE_SERVER", "unix:/nonexistent/orvanta-no-server");
        struct Ignore : AudioSource::Listener {
            void inputSamples(const float*, std::size_t) override {}
            void inputState(AudioSource::State, const QString&) override {}
        } listener;
        const auto inputThreads = [] {
            int count = 0;
            const QDir tasks(QStringLiteral("/proc/self/task"));
            for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile name(tasks.filePath(task + QStringLiteral("/comm")));
                if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("orvanta-"))
                    ++count;
            }
            return count;
        };
        for (int i = 0; i < 20; ++i) {
            AudioInput input;
            input.start(&listener);
            input.stop();
            QVERIFY2(AudioInput::closingThreads() <= 1, qPrintable(QString::number(AudioInput::closingThreads())));
        }
        AudioInput::waitForClosings();
        QCOMPARE(AudioInput::closingThreads(), 0);
        QCOMPARE(inputThreads(), 0);
        qunsetenv("PULSE_SERVER");
    }

    // With no server to reach, the input says so (the tuner shows that no sound system runs), not that the
    // input was refused, and keeps waiting for one.
    void noServerIsSaidSo()
    {
        // As on a desktop where no server runs: nothing at the default place of its socket.
        QTemporaryDir runtime;
        const QByteArray server = qgetenv("PULSE_SERVER");
        const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray pulseFolder = qgetenv("PULSE_RUNTIME_PATH");
        qunsetenv("PULSE_SERVER");
        qunsetenv("PULSE_RUNTIME_PATH");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        struct States : AudioSource::Listener {
            std::atomic<int> noServer{0};
            std::atomic<int> refused{0};
            void inputSamples(const float*, std::size_t) override {}
            void inputState(AudioSource::State state, const QString&) override
            {
                if (state == AudioSource::State::NoServer)
                    ++noServer;
                else if (state == AudioSource::State::Refused)
                    ++refused;
            }
        } listener;
        AudioInput input;
        input.start(&listener);
        QTRY_VERIFY(listener.noServer > 0);
        input.stop();
        AudioInput::waitForClosings();
        QCOMPARE(listener.refused.load(), 0);
        qputenv("XDG_RUNTIME_DIR", folder);
        if (!pulseFolder.isEmpty())
            qputenv("PULSE_RUNTIME_PATH", pulseFolder);
        if (!server.isEmpty())
            qputenv("PULSE_SERVER", server);
    }
};

QTEST_GUILESS_MAIN(TestAudioInput)
#include "tst_audioinput.moc"
