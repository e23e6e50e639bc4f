/*
 * Runs the built program as a child process with its own environment, then watches it through
 * /proc/<pid>/stat. start fixes the environment and the output before launching. cpuTicks reads
 * one snapshot of used CPU time and run state. waitUntilIdle polls cpuTicks until the process
 * stays asleep with unchanged ticks, so it needs a pid from a started process.
 */
#include "support/RunningProgram.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace RunningProgram {

QString path(const QString& driver)
{
    const QDir tests(QCoreApplication::applicationDirPath());
    // A relative driver name is resolved against the folder of the test executable.
    return driver.isEmpty() ? tests.absoluteFilePath(QStringLiteral("../orvanta")) : tests.absoluteFilePath(driver);
}

bool start(QProcess& process, const QString& configHome, const QString& pulseServer, const QString& outputFile,
           const QString& program)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PULSE_SERVER"), pulseServer);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // MergedChannels makes error output go into the same file.
    process.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile);
    process.start(program, {});
    return process.waitForStarted(10000);
}

qint64 cpuTicks(qint64 pid, bool* sleeping)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The process name in parentheses may hold spaces or ')', so the fields are split only after
    // the last ')'; close + 2 skips ") ".
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // fields[0] is the state letter; a zombie counts as gone, like a missing file.
    if (fields.size() < 13 || fields[0] == "Z")
        return -1;
    if (sleeping)
        *sleeping = fields[0] == "S";
    // fields[11] and fields[12] are user and system time, fields 14 and 15 of the stat line.
    return fields[11].toLongLong() + fields[12].toLongLong();
}

bool waitUntilIdle(qint64 pid, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Starts below any real reading, so the first poll never counts as unchanged.
    qint64 last = -2;
    int still = 0;
    while (clock.elapsed() < timeoutMs) {
        QThread::msleep(50);
        bool sleeping = false;
        const qint64 ticks = cpuTicks(pid, &sleeping);
        if (ticks < 0)
            return false;
        still = (ticks == last && sleeping) ? still + 1 : 0;
        // Six unchanged sleeping polls 50 ms apart make the 0.3 s of idleness.
        if (still >= 6)
            return true;
        last = ticks;
    }
    return false;
}

} // namespace RunningProgram
