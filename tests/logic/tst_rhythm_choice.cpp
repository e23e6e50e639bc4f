// The rhythm, sounds and volume the user chose, and the settings file that keeps them: what is written
// reads back the same, and a missing, garbled or partly garbled file gives the defaults for what cannot be
// read, never a crash.
#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"
#include "support/LogicSupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds its own RhythmChoice on a path inside m_dir, a temporary folder that lasts as
// long as the test object; garbledFiles reuses one name, and each row overwrites the file before
// reading it.
class TestRhythmChoice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Truncate makes a shorter row replace a longer one whole; a failed QVERIFY here marks the
    // test failed but returns only from this helper.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }

private slots:
    void defaultsSoundAsBefore()
    {
        // With no path there is nothing to read, so every value is a default.
        const RhythmChoice choice;
        QCOMPARE(choice.rhythm(), Rhythm::standard(1));
        QCOMPARE(choice.beatSound(), ClickSounds::kDefault);
        QCOMPARE(choice.subdivisionSound(), ClickSounds::kDefault);
        QCOMPARE(choice.volume(), 100);
        QVERIFY(choice.path().isEmpty());
    }

    // Every change is written whole at once, and a new run reads it back as it was.
    void roundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("round.txt"));
        // Groups 2+2+3 give seven beats starting groups at beats 0, 2 and 4; the file check below
        // shows those as a, s, s, with the two levels set here as x at 3 and w at 6.
        Rhythm rhythm = *Rhythm::grouped({2, 2, 3});
        rhythm.levels[3] = BeatLevel::Silent;
        rhythm.levels[6] = BeatLevel::Soft;
        rhythm.subdivisions = 4;
        rhythm.subdivisionLevel = BeatLevel::Strong;
        rhythm.swing = 66;
        {
            // The choice lives only in this block, so it is gone before the file is read back.
            RhythmChoice choice(path);
            QSignalSpy rhythmSpy(&choice, &RhythmChoice::rhythmChanged);
            QSignalSpy soundSpy(&choice, &RhythmChoice::soundsChanged);
            QSignalSpy volumeSpy(&choice, &RhythmChoice::volumeChanged);
            choice.setRhythm(rhythm);
            choice.setRhythm(rhythm); // the same again: no change, no signal
            choice.setBeatSound(QStringLiteral("/home/me/My clicks/tick=1.wav"));
            choice.setSubdivisionSound(QStringLiteral("hihat"));
            choice.setVolume(37);
            QCOMPARE(rhythmSpy.count(), 1);
            // Both sound setters report through the one soundsChanged signal, hence two.
            QCOMPARE(soundSpy.count(), 2);
            QCOMPARE(volumeSpy.count(), 1);
        }
        // A fresh object on the same path stands for a new run.
        const RhythmChoice again(path);
        QCOMPARE(again.rhythm(), rhythm);
        QCOMPARE(again.beatSound(), QStringLiteral("/home/me/My clicks/tick=1.wav"));
        QCOMPARE(again.subdivisionSound(), QStringLiteral("hihat"));
        QCOMPARE(again.volume(), 37);
        // Plain key=value lines, one a setting.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // On failure the file's bytes are printed as the message.
        QVERIFY2(bytes.contains("groups=2+2+3\n") && bytes.contains("levels=a,n,s,x,s,n,w\n") && bytes.contains("swing=66\n"),
                 bytes.constData());
    }

    // A held write (a slider dragged) tells every change at once and writes the last when let go, or
    // when the choice goes.
    void heldWritesComeOnce()
    {
        const QString path = m_dir.filePath(QStringLiteral("held.txt"));
        {
            RhythmChoice choice(path);
            QSignalSpy volumeSpy(&choice, &RhythmChoice::volumeChanged);
            choice.holdWrites(true);
            // Values 99 down to 60 are forty changes, each signalled at once.
            for (int v = 99; v >= 60; --v)
                choice.setVolume(v);
            QCOMPARE(volumeSpy.count(), 40);
            // While writes are held nothing reaches the disk, not even a first file.
            QVERIFY(!QFile::exists(path));
            choice.holdWrites(false);
            // Letting go writes the last value, 60.
            QCOMPARE(RhythmChoice(path).volume(), 60);
            choice.holdWrites(true);
            // Held again and never let go: destroying the choice at the end of the block writes
            // 20.
            choice.setVolume(20);
        }
        QCOMPARE(RhythmChoice(path).volume(), 20);
    }

    void volumeHeldToItsRange()
    {
        RhythmChoice choice;
        // Volume is clamped to 0..100 rather than refused.
        choice.setVolume(140);
        QCOMPARE(choice.volume(), 100);
        choice.setVolume(-3);
        QCOMPARE(choice.volume(), 0);
    }

    // What cannot be read falls back to its default; what can, stays.
    void garbledFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("beats");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<int>("subdivisions");
        QTest::addColumn<int>("swing");
        QTest::addColumn<QString>("beatSound");
        QTest::addColumn<int>("volume");
        // An empty file gives one beat, group "1", level "n", no subdivision, swing 50, the
        // "woodblock" sound and full volume.
        QTest::newRow("empty") << QByteArray() << 1 << "1" << "n" << 1 << 50 << "woodblock" << 100;
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe=\x01\n\x80", 7) << 1 << "1" << "n" << 1 << 50 << "woodblock" << 100;
        // Bare CR line ends and spaces around values are read; five beats grouped 3+2 get a on
        // beat 0 and s on beat 3, the second group's start.
        QTest::newRow("CR line ends, spaces") << QByteArray("beats= 5\rgroups=3+2\rvolume=80 \r") << 5 << "3+2"
                                              << "a,n,n,s,n" << 1 << 50 << "woodblock" << 80;
        // Each value out of its range falls back on its own: 13 beats, 7 subdivisions, swing 80
        // and volume 101 are all refused.
        QTest::newRow("out of range") << QByteArray("beats=13\nsubdivisions=7\nswing=80\nvolume=101\n") << 1 << "1"
                                      << "n" << 1 << 50 << "woodblock" << 100;
        QTest::newRow("negative and words") << QByteArray("beats=-4\nsubdivisions=three\nswing=60%\nvolume=-1\n") << 1
                                            << "1" << "n" << 1 << 50 << "woodblock" << 100;
        // 3+3 adds up to 6, not 7, so the grouping alone is dropped and the seven beats form one
        // group.
        QTest::newRow("grouping that does not add up") << QByteArray("beats=7\ngroups=3+3\n") << 7 << "7"
                                                       << "a,n,n,n,n,n,n" << 1 << 50 << "woodblock" << 100;
        // Levels that are given are kept; the missing ones are filled with n.
        QTest::newRow("too few levels") << QByteArray("beats=4\nlevels=x,w\n") << 4 << "4" << "x,w,n,n" << 1 << 50
                                        << "woodblock" << 100;
        // Only the bad letter falls back to n; its neighbours stay.
        QTest::newRow("bad level letter") << QByteArray("beats=3\nlevels=a,q,n\n") << 3 << "3" << "a,n,n" << 1 << 50
                                          << "woodblock" << 100;
        // A name that is not a known sound and a relative path are both refused, while roundTrip
        // shows an absolute path kept.
        QTest::newRow("unknown sound, relative path")
            << QByteArray("beat-sound=cowbell\nsubdivision-sound=../x.wav\n") << 1 << "1" << "n" << 1 << 50 << "woodblock" << 100;
        QTest::newRow("no equals signs, unknown keys") << QByteArray("beats\nfoo=bar\n=4\n") << 1 << "1" << "n" << 1 << 50
                                                       << "woodblock" << 100;
        // Swing 75 stays with three subdivisions.
        QTest::newRow("swing kept for any subdivision") << QByteArray("subdivisions=3\nswing=75\nbeat-sound=rim\n") << 1
                                                        << "1" << "n" << 3 << 75 << "rim" << 100;
    }
    void garbledFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, beats);
        QFETCH(QString, groups);
        QFETCH(QString, levels);
        QFETCH(int, subdivisions);
        QFETCH(int, swing);
        QFETCH(QString, beatSound);
        QFETCH(int, volume);
        const QString path = m_dir.filePath(QStringLiteral("garbled.txt"));
        writeBytes(path, bytes);
        const RhythmChoice choice(path);
        QCOMPARE(choice.rhythm().beats, beats);
        QCOMPARE(choice.rhythm().groupsText(), groups);
        QCOMPARE(choice.rhythm().levelsText(), levels);
        QCOMPARE(choice.rhythm().subdivisions, subdivisions);
        QCOMPARE(choice.rhythm().swing, swing);
        QCOMPARE(choice.beatSound(), beatSound);
        // No row sets a usable subdivision sound, so every row expects the default.
        QCOMPARE(choice.subdivisionSound(), ClickSounds::kDefault);
        QCOMPARE(choice.volume(), volume);
        // Whatever is read is already normalised: normalising it again changes nothing.
        QCOMPARE(choice.rhythm(), choice.rhythm().normalised());
    }

    // A missing file, a folder in its place: the defaults. A folder in the way of the write: the choice
    // holds and the failure is told.
    void missingAndUnwritable()
    {
        const QString folder = m_dir.filePath(QStringLiteral("a folder"));
        QVERIFY(QDir().mkpath(folder));
        // A folder where the file should be reads as the defaults.
        RhythmChoice choice(folder);
        QCOMPARE(choice.settings(), RhythmChoice::Settings());
        QSignalSpy failed(&choice, &RhythmChoice::saveFailed);
        // The write into the folder fails, yet the new volume holds in memory.
        choice.setVolume(50);
        QCOMPARE(choice.volume(), 50);
        QCOMPARE(failed.count(), 1);
        // saveFailed carries the path first and a non-empty reason second.
        QCOMPARE(failed.at(0).at(0).toString(), folder);
        QVERIFY(!failed.at(0).at(1).toString().isEmpty());
        // A file that does not exist also gives the defaults.
        QCOMPARE(RhythmChoice(m_dir.filePath(QStringLiteral("none.txt"))).settings(), RhythmChoice::Settings());
    }
};

// The tests need an event loop for signals but no GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestRhythmChoice)
#include "tst_rhythm_choice.moc"
