// Not a benchmark: what opening and closing the Tuner leaves behind. Opens the Tuner window (listening to
// the default sound input, through the real input), waits until its input has answered, closes it, and
// does that again; then prints how much the address space (VmSize) and the resident memory grew, and the
// threads left, after the first round (which pays for what Qt sets up once).
//
//   build/bench/tuner_open_close [rounds, default 20]
//
// Runs on the off-screen platform unless QT_QPA_PLATFORM says otherwise; without a sound server the input
// still opens and closes its loop each round (it waits for a server).
#include "sound/AudioInput.h"
#include "tuner/TunerWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>

#include <cstdio>

namespace {
// A field of /proc/self/status, in kB.
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int threads() { return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()); }

void runEvents(int milliseconds, const std::function<bool()>& done = {})
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Returns what the input said before the window closed.
QString openAndClose()
{
    TunerWindow& tuner = TunerWindow::ref();
    // Until the input says where it listens, or that it cannot yet (no server, no device).
    runEvents(3000, [&] { return !tuner.InputStatus->text().startsWith(QStringLiteral("Looking")); });
    const QString said = tuner.InputStatus->text();
    tuner.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    runEvents(50);
    return said;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    std::printf("The input said: %s\n", qPrintable(openAndClose()));
    AudioInput::waitForClosings();
    const long size = statusKb("VmSize:"), resident = statusKb("VmRSS:");
    const int threadsBefore = threads();
    for (int i = 0; i < rounds; ++i)
        openAndClose();
    const int threadsAfterClose = threads();
    AudioInput::waitForClosings();
    std::printf("%d rounds: VmSize %+.1f MB, VmRSS %+.1f MB, threads %d -> %d (%d once the closings ended)\n", rounds,
                double(statusKb("VmSize:") - size) / 1024, double(statusKb("VmRSS:") - resident) / 1024,
                threadsBefore, threadsAfterClose, threads());
    return 0;
}
