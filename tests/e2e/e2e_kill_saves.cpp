// Crash-safe saves: the real program is killed (SIGKILL) at random moments while it writes its settings
// files, many times over, and after every kill each file must be the old one or the new one, whole.
//
// The program writes its files when it quits, and SIGTERM makes it quit the orderly way; on its first
// run it writes the default instruments at start-up. The instrument file is written only when its table
// changed, and the offset and LucyTuning files only by their windows, which the program opens from its
// menu: a driver built from the same library (tests/e2e/drivers/orvanta_all_windows) opens them and
// changes the table, so that one quit writes all three files. The presets file is written at a change;
// another driver (orvanta_preset_save) saves a preset as it quits. Each round starts the program on known old
// files, lets it settle in its event loop, sends SIGTERM (or nothing, on a first run) and kills it:
//  - after a random delay drawn across the whole quit (or start-up), or
//  - as soon as it writes one chosen file (the files before it in the program's order are in place and
//    a new file is open, found in /proc/<pid>/fd), so kills land inside the write of every file.
// Each case fails unless kills landed inside the write of each of its files. The old files use CR LF
// line ends and the new ones LF, so a cut-off or mixed file is seen at once. A temporary file that a kill
// leaves behind must be gone after the next start.
//
// KILL_ROUNDS sets the rounds per case and way of killing (default 25).

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "logic/metronome/PresetLibrary.h"
#include "support/RunningProgram.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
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

qint64 modifiedNanoseconds(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// The inode of a path, 0 when there is none: a save puts a new file in place under the same name.
quint64 inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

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
    // Per file name: kills that landed while the program wrote that file.
    QHash<QString, int> m_killedWriting;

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
        // A save cut off between naming its new file and putting it in place leaves that file behind; the
        // next start removes it once it is old enough not to belong to a save under way.
        const QStringList strays = strayFiles();
        if (strays.isEmpty())
            return;
        m_leftovers += int(strays.size());
        for (const QString& stray : strays)
            makeOld(m_folder + QLatin1Char('/') + stray);
        startAndQuit();
        QVERIFY2(strayFiles().isEmpty(), qPrintable(round + QStringLiteral(": the next start left ") + strays.join(u' ')));
    }

    // Starts the program, lets it settle and quits it the orderly way.
    void startAndQuit()
    {
        const qint64 pid = start();
        QVERIFY2(pid > 0, "the program did not start");
        QVERIFY2(RunningProgram::waitUntilIdle(pid), "the program did not settle in its event loop");
        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(m_process->waitForFinished(30000));
        delete m_process;
        m_process = nullptr;
    }

    // Dates a file two minutes back: old enough for the start-up to take it for a leftover.
    static void makeOld(const QString& path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    }

    QStringList strayFiles() const { return QDir(m_folder).entryList({QStringLiteral("*.txt.*")}, QDir::Files); }

    // The file being written now, by the order in which the program writes `files`: the first one not yet
    // in place (its inode unchanged since `inodes` were taken). Empty when none is being written.
    QString fileBeingWritten(qint64 pid, const QList<SettingsFile>& files, const QList<QString>& order,
                             const QHash<QString, quint64>& inodes) const
    {
        if (!writingIn(pid, m_folderBytes, names(files)))
            return {};
        for (const QString& name : order)
            if (inodeOf(m_folder + QLatin1Char('/') + name) == inodes.value(name))
                return name;
        return {};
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
        QHash<QString, quint64> inodes;
        for (const SettingsFile& file : files)
            inodes.insert(file.name, inodeOf(m_folder + QLatin1Char('/') + file.name));
        m_order.clear();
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
        // The order of the writes: the new files' modification times, to the nanosecond.
        QList<QPair<qint64, QString>> written;
        for (SettingsFile& file : files) {
            const QString path = m_folder + QLatin1Char('/') + file.name;
            file.newBytes = readAll(path);
            if (inodeOf(path) != inodes.value(file.name))
                written.append({modifiedNanoseconds(path), file.name});
        }
        std::sort(written.begin(), written.end());
        for (const auto& file : written)
            m_order << file.second;
        return timing;
    }

    // The order in which the undisturbed run put the files in place.
    QList<QString> m_order;

    // The rounds of one case: half killed at a random moment of the whole save, half as soon as the
    // program writes one chosen file, each file in turn. Fails unless kills landed inside the write of
    // each file.
    void killRounds(const QList<SettingsFile>& files, bool quit, const Timing& timing, const char* name)
    {
        QCOMPARE(m_order.size(), files.size()); // the undisturbed run wrote every file
        auto* random = QRandomGenerator::global();
        QHash<QString, int> landed;
        // Enough rounds for every file to be aimed at a few times.
        const int rounds = std::max(m_rounds, 3 * int(files.size()));
        for (int round = 0; round < 2 * rounds; ++round) {
            const bool intoTheWrite = round % 2 == 1;
            const QString target = m_order[(round / 2) % m_order.size()];
            const QString label = QStringLiteral("%1, round %2").arg(QLatin1String(name)).arg(round + 1);
            prepare(files);
            QHash<QString, quint64> inodes;
            for (const SettingsFile& file : files)
                inodes.insert(file.name, inodeOf(m_folder + QLatin1Char('/') + file.name));
            const qint64 pid = start();
            QVERIFY2(pid > 0, "the program did not start");
            if (quit) {
                QVERIFY2(RunningProgram::waitUntilIdle(pid), "the program did not settle in its event loop");
                ::kill(pid_t(pid), SIGTERM);
            }
            bool writing = false;
            if (intoTheWrite) {
                QElapsedTimer clock;
                clock.start();
                while (!writing && !saved(files, quit) && clock.elapsed() < 30000)
                    writing = fileBeingWritten(pid, files, m_order, inodes) == target;
            } else {
                pause(random->bounded(timing.total + timing.total / 10 + 1));
                writing = writingIn(pid, m_folderBytes, names(files));
            }
            killNow(pid);
            // A new file was open just before the kill; the file being written is the first of the order
            // that is still not in place after it.
            if (writing) {
                ++m_killedWhileWriting;
                for (const QString& file : m_order) {
                    if (inodeOf(m_folder + QLatin1Char('/') + file) == inodes.value(file)) {
                        ++landed[file];
                        break;
                    }
                }
            }
            check(files, label);
        }
        QStringList counts;
        for (const QString& file : m_order) {
            counts << QStringLiteral("%1: %2").arg(file).arg(landed.value(file));
            m_killedWriting[file] += landed.value(file);
        }
        qInfo("%s: kills inside the write of each file: %s", name, qPrintable(counts.join(QStringLiteral(", "))));
        for (const QString& file : m_order)
            QVERIFY2(landed.value(file) > 0, qPrintable(file + QStringLiteral(": no kill landed inside its write")));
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

    // The table is not changed: the quit leaves the instrument file exactly as it was, CR LF and all.
    void quitLeavesAnUnchangedInstrumentFileAlone()
    {
        QByteArray rows;
        for (int i = 0; i < 300; ++i)
            rows += QStringLiteral("Instrument %1\tE2*\t82.41\tA2*\t110.00\t \textra\r\n").arg(i).toUtf8();
        QList<SettingsFile> files = {{QStringLiteral("orvantadata.txt"), rows, {}}};
        const Timing timing = calibrate(files, true);
        QVERIFY2(timing.total > 0, "the undisturbed quit failed");
        QCOMPARE(files[0].newBytes, rows);
        QVERIFY(m_order.isEmpty());
    }

    // With the offset and LucyTuning windows open and the instrument table changed, quitting writes all
    // three files. The shipped program opens those windows from its menu only, so a driver built from the
    // same library opens them and removes the table's last row.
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
        QByteArray lessTheLastRow = QByteArray(rows).replace("\r\n", "\n");
        lessTheLastRow.chop(lessTheLastRow.size() - 1 - lessTheLastRow.lastIndexOf('\n', lessTheLastRow.size() - 2));
        QCOMPARE(files[0].newBytes, lessTheLastRow);
        for (const SettingsFile& file : files.mid(1))
            QCOMPARE(file.newBytes, QByteArray(file.oldBytes).replace("\r\n", "\n"));
        qInfo("all windows: undisturbed quit %lld ms, the writes start after %lld ms and last %lld ms",
              timing.total / 1000, timing.untilWriting / 1000, timing.writing / 1000);
        killRounds(files, true, timing, "all windows");
    }

    // The presets file, written whole at a change: a driver built from the same library saves a preset as
    // it quits. After every kill the file reads back whole, every preset in it.
    void quitWritesThePresetFile()
    {
        QByteArray presets = "# kept by hand\r\n";
        for (int i = 0; i < 1500; ++i)
            presets += QStringLiteral("[preset Song %1]\r\ntempo=%2\r\nbeats=4\r\nvolume=80\r\n\r\n")
                           .arg(i, 4, 10, QLatin1Char('0'))
                           .arg(40 + i % 170)
                           .toUtf8();
        presets += "[set list Gig]\r\nSong 0001\r\nSong 0002\r\n";
        QList<SettingsFile> files = {{QStringLiteral("orvanpresets.txt"), presets, {}}};
        const QString plain = m_program;
        m_program = RunningProgram::path(QStringLiteral("orvanta_preset_save"));
        auto restore = qScopeGuard([&] { m_program = plain; });
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program + QStringLiteral(" is missing")));

        const Timing timing = calibrate(files, true);
        QVERIFY2(timing.total > 0, "the undisturbed quit failed");
        // The new file holds every preset of the old one, the set list, and the new preset.
        const PresetLibrary::Parsed parsed = PresetLibrary::parse(QString::fromUtf8(files[0].newBytes).split(u'\n'));
        QVERIFY(parsed.problems.isEmpty());
        QCOMPARE(parsed.contents.presets.size(), 1501);
        QCOMPARE(parsed.contents.presets.last().name, QStringLiteral("Encore"));
        QCOMPARE(parsed.contents.setLists.value(0).presets, (QStringList{"Song 0001", "Song 0002"}));
        qInfo("presets: undisturbed quit %lld ms, the write starts after %lld ms and lasts %lld ms",
              timing.total / 1000, timing.untilWriting / 1000, timing.writing / 1000);
        killRounds(files, true, timing, "presets");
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

    // What an earlier kill left: the next start removes it, but not a young one, which may belong to a
    // save under way in another copy of the program.
    void startRemovesStaleTemporaryFiles()
    {
        prepare({{QStringLiteral("orvantadata.txt"), "Viola\tC3\t130.81\t \n", {}}});
        for (const char* name : {"orvantadata.txt.Ab12Cd", "orvanoffset.txt.x9Y8z7", "orvanlucy.txt.Qq1234", "orvanpresets.txt.Pp4321"}) {
            writeAll(m_folder + QLatin1Char('/') + QLatin1String(name), "partial");
            makeOld(m_folder + QLatin1Char('/') + QLatin1String(name));
        }
        writeAll(m_folder + QStringLiteral("/orvantadata.txt.Young1"), "partial");
        startAndQuit();
        QCOMPARE(strayFiles(), QStringList{QStringLiteral("orvantadata.txt.Young1")});
    }

    void cleanupTestCase()
    {
        qInfo("kills: %d (and %d rounds where the program had already ended), killed while writing: %d, "
              "files checked: %d, old: %d, new: %d, lost: %d, stray temporary files (removed at the next "
              "start): %d",
              m_kills, m_alreadyEnded, m_killedWhileWriting, m_checked, m_old, m_new, m_lost, m_leftovers);
    }
};

QTEST_GUILESS_MAIN(TestKillSaves)
#include "e2e_kill_saves.moc"
