// Crash-safe saves: the real program is killed (SIGKILL) at random moments while it writes its settings
// files, many times over, and after every kill each file must be the old one or the new one, whole.
//
// The program writes its files when it quits, and SIGTERM makes it quit the orderly way; on its first
// run it writes the default instruments at start-up. The offset and LucyTuning files are written only
// by their windows, which the program opens from its menu: a driver built from the same library
// (tests/e2e/drivers/orvanta_all_windows) opens them, so that one quit writes all three files. Each round starts the program on known old files,
// lets it settle in its event loop, sends SIGTERM (or nothing, on a first run) and kills it:
//  - after a random delay drawn across the whole quit (or start-up), or
//  - a random time after it opened the file it is writing, found in /proc/<pid>/fd, so many kills land
//    inside the write itself.
// The old files use CR LF line ends, which the program reads and writes back with LF: old and new
// differ, so a cut-off or mixed file is seen at once.
//
// KILL_ROUNDS sets the rounds per case and way of killing (default 25).

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "support/RunningProgram.h"

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct SettingsFile {
    QString name;
    QByteArray oldBytes; // empty: no file before the run
    QByteArray newBytes; // what the program writes
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// True while the process holds a file open in `folder` other than the settings files themselves: the
// new file being written (an unnamed temporary file, or one named after the file).
bool writingIn(qint64 pid, const QByteArray& folder, const QList<QByteArray>& settingsFiles)
{
    const QByteArray fds = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* dir = ::opendir(fds.constData());
    if (!dir)
        return false;
    bool writing = false;
    char target[4096];
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const QByteArray link = fds + '/' + entry->d_name;
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= folder.size() || std::memcmp(target, folder.constData(), size_t(folder.size())) != 0 ||
            target[folder.size()] != '/')
            continue;
        const QByteArray name(target + folder.size() + 1, length - folder.size() - 1);
        if (!settingsFiles.contains(name)) {
            writing = true;
            break;
        }
    }
    ::closedir(dir);
    return writing;
}

void pause(qint64 microseconds) { QThread::usleep(quint64(microseconds)); }

} // namespace

class TestKillSaves : public QObject {
    Q_OBJECT
    QTemporaryDir m_work;
    QString m_folder;
    QByteArray m_folderBytes;
    QProcess* m_process = nullptr;
    int m_rounds = 25;

    // Totals over the whole run, reported at the end.
    int m_kills = 0;
    int m_alreadyEnded = 0;
    int m_killedWhileWriting = 0;
    int m_checked = 0;
    int m_old = 0;
    int m_new = 0;
    int m_leftovers = 0;
    int m_lost = 0;

    // The program run by the rounds: `orvanta`, or a driver that opens more windows.
    QString m_program;

    qint64 start()
    {
        m_process = new QProcess(this);
        // No sound is needed here: keep the program off any audio server of the suite.
        if (!RunningProgram::start(*m_process, m_work.filePath(QStringLiteral("config")),
                                   QStringLiteral("unix:") + m_work.filePath(QStringLiteral("none")), QString(),
                                   m_program))
            return -1;
        return m_process->processId();
    }

    // Kills the program now; false when it had ended by itself.
    void killNow(qint64 pid)
    {
        if (m_process->state() == QProcess::Running && ::kill(pid_t(pid), SIGKILL) == 0)
            ++m_kills;
        else
            ++m_alreadyEnded;
        m_process->waitForFinished(10000);
        delete m_process;
        m_process = nullptr;
    }

    // True once the save is over: the program has ended (a quit), or the file is in place (a first run).
    bool saved(const QList<SettingsFile>& files, bool quit)
    {
        if (quit)
            return m_process->state() != QProcess::Running || m_process->waitForFinished(0);
        return QFile::exists(m_folder + QLatin1Char('/') + files.first().name);
    }

    static QList<QByteArray> names(const QList<SettingsFile>& files)
    {
        QList<QByteArray> list;
        for (const SettingsFile& file : files)
            list << QFile::encodeName(file.name);
        return list;
    }

    void prepare(const QList<SettingsFile>& files)
    {
        QDir(m_folder).removeRecursively();
        QVERIFY(QDir().mkpath(m_folder));
        for (const SettingsFile& file : files)
            if (!file.oldBytes.isEmpty())
                writeAll(m_folder + QLatin1Char('/') + file.name, file.oldBytes);
    }

    void check(const QList<SettingsFile>& files, const QString& round)
    {
        for (const SettingsFile& file : files) {
            ++m_checked;
            const QString path = m_folder + QLatin1Char('/') + file.name;
            const bool exists = QFile::exists(path);
            const QByteArray bytes = readAll(path);
            if ((file.oldBytes.isEmpty() && !exists) || (exists && bytes == file.oldBytes)) {
                ++m_old;
            } else if (exists && bytes == file.newBytes) {
                ++m_new;
            } else {
                ++m_lost;
                QFile::copy(path, QDir::temp().filePath(QStringLiteral("orvanta-lost-") + file.name));
                QFAIL(qPrintable(QStringLiteral("%1: %2 is neither the old nor the new file (%3 bytes, %4)")
                                     .arg(round, file.name)
                                     .arg(bytes.size())
                                     .arg(exists ? QStringLiteral("kept in the temporary folder")
                                                 : QStringLiteral("missing"))));
            }
        }
        // A save cut off between naming its new file and putting it in place leaves that file behind.
        const QStringList strays = QDir(m_folder).entryList({QStringLiteral("*.txt.*")}, QDir::Files);
        m_leftovers += int(strays.size());
        for (const QString& stray : strays)
            QFile::remove(m_folder + QLatin1Char('/') + stray);
    }

    // How long the save takes from `trigger` on: until the files are written and, for a quit, until the
    // program has ended. Runs the program once undisturbed and returns what it wrote, in `files`.
    struct Timing {
        qint64 untilWriting = 0; // microseconds from the trigger to opening the new file
        qint64 writing = 0;      // microseconds the new file is open
        qint64 total = 0;        // microseconds from the trigger to the end (quit) or the file in place
    };

    Timing calibrate(QList<SettingsFile>& files, bool quit)
    {
        Timing timing;
        prepare(files);
        QElapsedTimer clock;
        const qint64 pid = start();
        if (pid <= 0)
            return timing;
        if (quit) {
            if (!RunningProgram::waitUntilIdle(pid))
                return timing;
            ::kill(pid_t(pid), SIGTERM);
        }
        clock.start();
        qint64 opened = -1, closed = -1;
        bool wasWriting = false;
        while (clock.elapsed() < 30000) {
            const bool writing = writingIn(pid, m_folderBytes, names(files));
            const qint64 now = clock.nsecsElapsed() / 1000;
            if (writing && opened < 0)
                opened = now;
            if (!writing && opened >= 0 && (closed < opened || wasWriting))
                closed = now; // the end of the last write
            wasWriting = writing;
            if (saved(files, quit))
                break;
        }
        timing.total = clock.nsecsElapsed() / 1000;
        timing.untilWriting = qMax<qint64>(opened, 0);
        timing.writing = opened >= 0 && closed > opened ? closed - opened : 2000;
        if (quit) {
            m_process->waitForFinished(10000);
        } else {
            ::kill(pid_t(pid), SIGTERM);
            m_process->waitForFinished(10000);
        }
        delete m_process;
        m_process = nullptr;
        for (SettingsFile& file : files)
            file.newBytes = readAll(m_folder + QLatin1Char('/') + file.name);
        return timing;
    }

    // The rounds of one case: half killed at a random moment of the whole save, half a random time into
    // the write of the file.
    void killRounds(const QList<SettingsFile>& files, bool quit, const Timing& timing, const char* name)
    {
        auto* random = QRandomGenerator::global();
        for (int round = 0; round < 2 * m_rounds; ++round) {
            const bool intoTheWrite = round % 2 == 1;
            const QString label = QStringLiteral("%1, round %2").arg(QLatin1String(name)).arg(round + 1);
            prepare(files);
            const qint64 pid = start();
            QVERIFY2(pid > 0, "the program did not start");
            if (quit) {
                QVERIFY2(RunningProgram::waitUntilIdle(pid), "the program did not settle in its event loop");
                ::kill(pid_t(pid), SIGTERM);
            }
            if (intoTheWrite) {
                QElapsedTimer clock;
                clock.start();
                while (!writingIn(pid, m_folderBytes, names(files)) && !saved(files, quit) && clock.elapsed() < 30000) {
                }
                pause(random->bounded(timing.writing + 1));
                if (writingIn(pid, m_folderBytes, names(files)))
                    ++m_killedWhileWriting;
            } else {
                pause(random->bounded(timing.total + timing.total / 10 + 1));
                if (writingIn(pid, m_folderBytes, names(files)))
                    ++m_killedWhileWriting;
            }
            killNow(pid);
            check(files, label);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_work.isValid());
        m_program = RunningProgram::path();
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program + QStringLiteral(" is missing")));
        m_folder = m_work.filePath(QStringLiteral("config/Orvanta"));
        m_folderBytes = QFile::encodeName(m_folder);
        if (qEnvironmentVariableIsSet("KILL_ROUNDS"))
            m_rounds = qMax(1, qEnvironmentVariableIntValue("KILL_ROUNDS"));
    }

    void quitWritesTheInstrumentFile()
    {
        // Many instruments, so that writing the file takes a while.
        QByteArray rows;
        for (int i = 0; i < 3000; ++i)
            rows += QStringLiteral("Instrument %1\tE2*\t82.41\tA2*\t110.00\tD3\t146.83\tG3\t196.00\tB3\t246.94\tE4\t"
                                   "329.63\t \r\n")
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .toUtf8();
        QList<SettingsFile> files = {{QStringLiteral("orvantadata.txt"), rows, {}}};

        const Timing timing = calibrate(files, true);
        QVERIFY2(timing.total > 0, "the undisturbed quit failed");
        for (const SettingsFile& file : files) {
            QVERIFY2(!file.newBytes.isEmpty(), qPrintable(file.name + QStringLiteral(" was not written at quit")));
            QVERIFY2(file.newBytes != file.oldBytes, qPrintable(file.name + QStringLiteral(" did not change")));
        }
        QCOMPARE(files[0].newBytes, QByteArray(rows).replace("\r\n", "\n"));
        qInfo("undisturbed quit: %lld ms, writing starts after %lld ms and lasts %lld ms", timing.total / 1000,
              timing.untilWriting / 1000, timing.writing / 1000);
        killRounds(files, true, timing, "quit");
    }

    // With the offset and LucyTuning windows open, quitting writes all three files. The shipped program
    // opens those windows from its menu only, so a driver built from the same library opens them.
    void quitWritesAllThreeFiles()
    {
        QByteArray rows;
        for (int i = 0; i < 3000; ++i)
            rows += QStringLiteral("Instrument %1\tG3\t196.00\tD4\t293.66\tA4\t440.00\tE5\t659.26\t \r\n")
                        .arg(i, 4, 10, QLatin1Char('0'))
                        .toUtf8();
        QList<SettingsFile> files = {
            {QStringLiteral("orvantadata.txt"), rows, {}},
            {QStringLiteral("orvanoffset.txt"), "12\r\n-25\r\n- \r\nRB2\r\n", {}},
            {QStringLiteral("orvanlucy.txt"), "#Tone1 3\r\n#Tone2 5\r\n#Tone3 7\r\n#Tone4 9\r\n#Tone5 11\r\n#Tone6 13\r\n", {}},
        };
        const QString plain = m_program;
        m_program = RunningProgram::path(QStringLiteral("orvanta_all_windows"));
        auto restore = qScopeGuard([&] { m_program = plain; });
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program + QStringLiteral(" is missing")));

        const Timing timing = calibrate(files, true);
        QVERIFY2(timing.total > 0, "the undisturbed quit failed");
        for (const SettingsFile& file : files) {
            QVERIFY2(!file.newBytes.isEmpty(), qPrintable(file.name + QStringLiteral(" was not written at quit")));
            QCOMPARE(file.newBytes, QByteArray(file.oldBytes).replace("\r\n", "\n"));
        }
        qInfo("all windows: undisturbed quit %lld ms, the writes start after %lld ms and last %lld ms",
              timing.total / 1000, timing.untilWriting / 1000, timing.writing / 1000);
        killRounds(files, true, timing, "all windows");
    }

    void firstRunWritesTheDefaults()
    {
        QList<SettingsFile> files = {{QStringLiteral("orvantadata.txt"), {}, {}}};
        const Timing timing = calibrate(files, false);
        QVERIFY2(!files[0].newBytes.isEmpty(), "the first run wrote no instrument file");
        qInfo("first run: the instrument file is in place %lld ms after the start; writing lasts %lld ms",
              timing.total / 1000, timing.writing / 1000);
        killRounds(files, false, timing, "first run");
    }

    void cleanupTestCase()
    {
        qInfo("kills: %d (and %d rounds where the program had already ended), killed while writing: %d, "
              "files checked: %d, old: %d, new: %d, lost: %d, stray temporary files: %d",
              m_kills, m_alreadyEnded, m_killedWhileWriting, m_checked, m_old, m_new, m_lost, m_leftovers);
    }
};

QTEST_GUILESS_MAIN(TestKillSaves)
#include "e2e_kill_saves.moc"
