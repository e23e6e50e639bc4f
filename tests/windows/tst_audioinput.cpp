// The tuner's input: a record stream whose opening and closing run off the caller's thread.
#include "sound/AudioInput.h"

#include <QDir>
#include <QFile>
#include <QtTest>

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
};

QTEST_GUILESS_MAIN(TestAudioInput)
#include "tst_audioinput.moc"
