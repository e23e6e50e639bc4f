// Presets and set lists, and the file that keeps them: what is saved reads back the same, a hand-edited
// file reads as a person would expect, imports never take a name that is taken, and a file with lines
// that cannot be read loses nothing.
#include "logic/metronome/PresetLibrary.h"
#include "support/LogicSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

Preset preset(const QString& name, int tempo)
{
    Preset p;
    p.name = name;
    p.tempo = tempo;
    return p;
}

// A preset with everything away from its defaults.
Preset fullPreset()
{
    Preset p = preset(QStringLiteral("Odd meter = fun"), 183);
    Rhythm rhythm = *Rhythm::grouped({2, 2, 3});
    rhythm.levels[2] = BeatLevel::Silent;
    rhythm.subdivisions = 2;
    rhythm.swing = 62;
    p.rhythm.rhythm = rhythm;
    p.rhythm.beatSound = QStringLiteral("/home/me/[my] clicks/#1 tick.wav");
    p.rhythm.volume = 41;
    p.practice.setup.countIn = {2, false};
    p.practice.setup.trainer = {true, 90, 130, 5, 8};
    p.practice.setup.gaps.play = 3;
    p.practice.setup.gaps.mute = 1;
    p.practice.mapPath = QStringLiteral("/home/me/songs/tune.map");
    p.practice.fromSection = QStringLiteral("verse");
    // The practice set-up is kept as far as its own lines keep it.
    p.practice = PracticeChoice::parse(PracticeChoice::lines(p.practice));
    return p;
}
} // namespace

class TestPresetLibrary : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const char* name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    // Every change is written whole; a new run reads back the same presets and set lists.
    void roundTrip()
    {
        const QString file = path("round.txt");
        PresetLibrary::Contents written;
        {
            PresetLibrary library(file);
            QSignalSpy changed(&library, &PresetLibrary::changed);
            QVERIFY(library.savePreset(preset(QStringLiteral("Warm-up"), 90)));
            QVERIFY(library.savePreset(fullPreset()));
            QVERIFY(library.savePreset(preset(QStringLiteral("  Ballad  "), 66))); // trimmed
            QVERIFY(library.addSetList(QStringLiteral("Gig")));
            QVERIFY(library.setSetListPresets(QStringLiteral("Gig"), {QStringLiteral("Ballad"), QStringLiteral("Warm-up"),
                                                                      QStringLiteral("Ballad")}));
            QCOMPARE(changed.count(), 5);
            QVERIFY(library.savePreset(preset(QStringLiteral("Warm-up"), 90))); // the same again: no change
            QCOMPARE(changed.count(), 5);
            written = library.contents();
        }
        QCOMPARE(written.presets.size(), 3);
        QCOMPARE(written.presets[2].name, QStringLiteral("Ballad"));
        const PresetLibrary again(file);
        QVERIFY(again.readProblem().isEmpty());
        QCOMPARE(again.contents(), written);
        // A person can read it.
        const QByteArray bytes = readBytes(file);
        QVERIFY(bytes.contains("[preset Warm-up]\ntempo=90\n"));
        QVERIFY(bytes.contains("[set list Gig]\nBallad\nWarm-up\nBallad\n"));
    }

    // A file written by hand: CR LF, comments, blank lines and spaces; the heading's word in any case; a
    // preset without a tempo; a name that comes twice; a set list naming a preset that is not there.
    void handEditedFile()
    {
        const QString file = path("hand.txt");
        writeBytes(file, "# my presets\r\n\r\n[Preset Warm-up]\r\n  tempo = 96 \r\nbeats=3\r\n  volume=70\r\n"
                         "\r\n[preset Plain]\r\n[preset Warm-up]\r\ntempo=100\r\n"
                         "[SET LIST Sunday]\r\n  Warm-up  \r\nSomething I forgot\r\n# the end\r\n");
        PresetLibrary library(file);
        QVERIFY2(library.readProblem().isEmpty(), qPrintable(library.readProblem()));
        QCOMPARE(library.presetNames(), (QStringList{"Warm-up", "Plain", "Warm-up (2)"}));
        QCOMPARE(library.presets()[0].tempo, 96);
        QCOMPARE(library.presets()[0].rhythm.rhythm.beats, 3);
        QCOMPARE(library.presets()[0].rhythm.volume, 70);
        QCOMPARE(library.presets()[1], preset(QStringLiteral("Plain"), 120));
        QCOMPARE(library.presets()[2].tempo, 100);
        QCOMPARE(library.setList(QStringLiteral("Sunday"))->presets, (QStringList{"Warm-up", "Something I forgot"}));
        // Read, not written over.
        QCOMPARE(readBytes(file).left(12), QByteArray("# my presets"));
    }

    // A name as long as a name may be that comes twice: the second is numbered within the longest, so it
    // is read back after a save.
    void longestNameTwice()
    {
        const QString file = path("long.txt");
        const QByteArray name(PresetLibrary::kLongestName, 'a');
        writeBytes(file, "[preset " + name + "]\ntempo=90\n[preset " + name + "]\ntempo=100\n");
        const QString numbered = QString(PresetLibrary::kLongestName - 4, u'a') + QStringLiteral(" (2)");
        {
            PresetLibrary library(file);
            QCOMPARE(library.presetNames(), (QStringList{QString::fromLatin1(name), numbered}));
            QVERIFY(library.savePreset(preset(QStringLiteral("Plain"), 120)));
        }
        PresetLibrary again(file);
        QVERIFY2(again.readProblem().isEmpty(), qPrintable(again.readProblem()));
        QCOMPARE(again.presetNames(), (QStringList{QString::fromLatin1(name), numbered, QStringLiteral("Plain")}));
    }

    // Lines that cannot be read: each is named by its number, and the rest is read.
    void unreadableLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("presets");
        const QString good = QStringLiteral("[preset Good]\ntempo=80\n");
        QTest::newRow("before any heading") << QStringLiteral("tempo=80\n") + good << 1 << QStringList{"Good"};
        QTest::newRow("unknown heading") << good + QStringLiteral("[song X]\ntempo=90\n") << 3 << QStringList{"Good"};
        QTest::newRow("heading without ]") << good + QStringLiteral("[preset X\ntempo=90\n") << 3 << QStringList{"Good"};
        QTest::newRow("empty name") << QStringLiteral("[preset   ]\n") + good << 1 << QStringList{"Good"};
        QTest::newRow("tempo too fast") << good + QStringLiteral("[preset Fast]\ntempo=500\n") << 4
                                        << QStringList{"Good", "Fast"};
        QTest::newRow("tempo not a number") << good + QStringLiteral("[preset Fast]\ntempo=fast\n") << 4
                                            << QStringList{"Good", "Fast"};
        QTest::newRow("not a setting") << good + QStringLiteral("beats 4\n") << 3 << QStringList{"Good"};
        QTest::newRow("unknown setting") << good + QStringLiteral("colour=red\n") << 3 << QStringList{"Good"};
        QTest::newRow("set list entry") << good + QStringLiteral("[set list S]\n[x]y\n") << 4 << QStringList{"Good"};
    }
    void unreadableLines()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QStringList, presets);
        const PresetLibrary::Parsed parsed = PresetLibrary::parse(text.split(u'\n'));
        QCOMPARE(parsed.problems.size(), 1);
        QCOMPARE(parsed.problems.first().line, line);
        QVERIFY(parsed.problems.first().text().startsWith(QStringLiteral("Line %1: ").arg(line)));
        QStringList names;
        for (const Preset& p : parsed.contents.presets)
            names << p.name;
        QCOMPARE(names, presets);
    }

    // A kept file with a line that cannot be read: what can be read is read, and the file stays as it is
    // until something changes; then it is first kept beside as ".unreadable", once, and told.
    void unreadableFileKeepsEverything()
    {
        const QString file = path("kept.txt");
        const QByteArray original = "[preset Good]\ntempo=80\n[preset Bad]\ntempo=999\nthis is garbled\n[set list L]\nGood\n";
        writeBytes(file, original);
        {
            const PresetLibrary library(file); // opened and closed, nothing changed
            QCOMPARE(library.readProblem(), QStringLiteral("Line 4: The tempo must be a whole number from 40 to 210. "
                                                           "(and 1 more lines)"));
        }
        QCOMPARE(readBytes(file), original);
        PresetLibrary library(file);
        QCOMPARE(library.presetNames(), (QStringList{"Good", "Bad"}));
        QSignalSpy kept(&library, &PresetLibrary::unreadableKept);
        QVERIFY(library.savePreset(preset(QStringLiteral("New"), 100)));
        QCOMPARE(kept.count(), 1);
        QCOMPARE(kept.first().at(0).toString(), file + QStringLiteral(".unreadable"));
        QCOMPARE(readBytes(file + QStringLiteral(".unreadable")), original);
        QVERIFY(library.readProblem().isEmpty());
        QVERIFY(library.removePreset(QStringLiteral("Bad")));
        QCOMPARE(kept.count(), 1); // kept once
        const PresetLibrary again(file);
        QVERIFY(again.readProblem().isEmpty());
        QCOMPARE(again.presetNames(), (QStringList{"Good", "New"}));
        QCOMPARE(again.setList(QStringLiteral("L"))->presets, QStringList{"Good"});
        // An earlier copy is not written over.
        writeBytes(file, original);
        PresetLibrary third(file);
        QSignalSpy keptAgain(&third, &PresetLibrary::unreadableKept);
        QVERIFY(third.addSetList(QStringLiteral("M")));
        QCOMPARE(keptAgain.first().at(0).toString(), file + QStringLiteral(".unreadable-2"));
        QCOMPARE(readBytes(file + QStringLiteral(".unreadable")), original);
    }

    // A folder in the file's place: nothing is read, and a change is told as not saved, the folder left
    // alone.
    void folderInTheFilesPlace()
    {
        const QString folder = path("folder.txt");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/inside")));
        PresetLibrary library(folder);
        QVERIFY(!library.readProblem().isEmpty());
        QSignalSpy failed(&library, &PresetLibrary::saveFailed);
        QVERIFY(library.savePreset(preset(QStringLiteral("A"), 90)));
        QCOMPARE(failed.count(), 1);
        QVERIFY(QFileInfo(folder + QStringLiteral("/inside")).isDir());
        QCOMPARE(library.presetNames(), QStringList{"A"}); // held for the run
    }

    // Imported presets that take a name already used get " (2)", and the set lists they bring follow.
    void importClashes()
    {
        const QString source = path("import.txt");
        writeBytes(source, "[preset Warm-up]\ntempo=60\n[preset Ballad]\ntempo=70\n"
                           "[set list Gig]\nWarm-up\nBallad\nElsewhere\n");
        PresetLibrary library;
        QVERIFY(library.savePreset(preset(QStringLiteral("Warm-up"), 90)));
        QVERIFY(library.savePreset(preset(QStringLiteral("Warm-up (2)"), 91)));
        QVERIFY(library.addSetList(QStringLiteral("Gig")));
        QStringList added;
        QString error;
        QVERIFY2(library.importFile(source, &error, &added), qPrintable(error));
        QCOMPARE(added, (QStringList{"Warm-up (3)", "Ballad", "Gig (2)"}));
        QCOMPARE(library.preset(QStringLiteral("Warm-up"))->tempo, 90);
        QCOMPARE(library.preset(QStringLiteral("Warm-up (3)"))->tempo, 60);
        QCOMPARE(library.setList(QStringLiteral("Gig"))->presets, QStringList());
        QCOMPARE(library.setList(QStringLiteral("Gig (2)"))->presets, (QStringList{"Warm-up (3)", "Ballad", "Elsewhere"}));
    }

    // A file that cannot be imported whole changes nothing, and says why.
    void importRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("garbled line") << QByteArray("[preset A]\ntempo=60\n\n\n[preset B]\ngarbage\n") << "Line 6: ";
        QTest::newRow("nothing in it") << QByteArray("# only a comment\n") << "It holds no presets";
        QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << "Line 1: ";
        QTest::newRow("missing") << QByteArray() << "The file does not exist.";
    }
    void importRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString source = path("refused.txt");
        QFile::remove(source);
        if (!bytes.isEmpty())
            writeBytes(source, bytes);
        const QString kept = path("refused-library.txt");
        PresetLibrary library(kept);
        QVERIFY(library.savePreset(preset(QStringLiteral("Mine"), 90)));
        const QByteArray before = readBytes(kept);
        QSignalSpy changed(&library, &PresetLibrary::changed);
        QString why;
        QVERIFY(!library.importFile(source, &why));
        QVERIFY2(why.startsWith(error), qPrintable(why));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(library.presetNames(), QStringList{"Mine"});
        QCOMPARE(readBytes(kept), before);
    }

    // Exported whole, and imported into an empty library, it is the same.
    void exportImportsBack()
    {
        PresetLibrary library;
        QVERIFY(library.savePreset(fullPreset()));
        QVERIFY(library.savePreset(preset(QStringLiteral("Ballad"), 66)));
        QVERIFY(library.addSetList(QStringLiteral("Gig")));
        QVERIFY(library.setSetListPresets(QStringLiteral("Gig"), {QStringLiteral("Ballad")}));
        QString error;
        QVERIFY2(library.exportFile(path("export.txt"), &error), qPrintable(error));
        PresetLibrary other;
        QVERIFY2(other.importFile(path("export.txt"), &error), qPrintable(error));
        QCOMPARE(other.contents(), library.contents());
        QVERIFY(!library.exportFile(m_dir.path(), &error)); // a folder: refused with why
        QVERIFY(!error.isEmpty());
    }

    // Names the file could not read back are refused; renaming and removing follow into the set lists.
    void namesAndSetLists()
    {
        PresetLibrary library;
        for (const QString& bad : QStringList{"", "   ", "[x]", "#1", "two\nlines", QString(81, u'a')})
            QVERIFY2(!library.savePreset(preset(bad, 90)), qPrintable(bad));
        QVERIFY(library.savePreset(preset(QStringLiteral("A"), 90)));
        QVERIFY(library.savePreset(preset(QStringLiteral("B"), 100)));
        QVERIFY(library.addSetList(QStringLiteral("L")));
        QVERIFY(!library.addSetList(QStringLiteral("L")));
        QVERIFY(library.setSetListPresets(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
        QVERIFY(!library.renamePreset(QStringLiteral("A"), QStringLiteral("B"))); // taken
        QVERIFY(library.renamePreset(QStringLiteral("A"), QStringLiteral("Intro")));
        QCOMPARE(library.setList(QStringLiteral("L"))->presets, (QStringList{"Intro", "B", "Intro"}));
        QVERIFY(library.removePreset(QStringLiteral("Intro")));
        QCOMPARE(library.setList(QStringLiteral("L"))->presets, QStringList{"B"});
    }

    // Previous and Next through the chosen set list (or all presets): they stop at either end, and a name
    // of no preset is passed over with nothing applied.
    void steppingThroughASetList()
    {
        PresetLibrary library;
        QCOMPARE(library.positionText(), QStringLiteral("No presets yet"));
        QVERIFY(library.savePreset(preset(QStringLiteral("A"), 90)));
        QVERIFY(library.savePreset(preset(QStringLiteral("B"), 100)));
        QCOMPARE(library.step(+1)->name, QStringLiteral("A")); // no set list: all presets
        QVERIFY(library.addSetList(QStringLiteral("L")));
        QVERIFY(library.setSetListPresets(QStringLiteral("L"), {QStringLiteral("B"), QStringLiteral("Gone"), QStringLiteral("A")}));
        QSignalSpy moved(&library, &PresetLibrary::positionChanged);
        library.chooseSetList(QStringLiteral("L"));
        QCOMPARE(library.positionText(), QStringLiteral("Next applies the first of 3"));
        QVERIFY(!library.step(-1));
        QCOMPARE(library.step(+1)->name, QStringLiteral("B"));
        QCOMPARE(library.positionText(), QStringLiteral("1 of 3: B"));
        QVERIFY(!library.step(+1)); // no such preset: nothing applied, but passed
        QCOMPARE(library.positionText(), QStringLiteral("2 of 3: Gone (no such preset)"));
        QCOMPARE(library.step(+1)->name, QStringLiteral("A"));
        QVERIFY(!library.step(+1)); // the end
        QCOMPARE(library.position(), 2);
        QVERIFY(!library.step(-1)); // no such preset
        QCOMPARE(library.step(-1)->name, QStringLiteral("B"));
        QVERIFY(moved.count() >= 5);
        // Shortened under the place: the place holds at the end.
        QVERIFY(library.setPosition(2));
        QVERIFY(library.setSetListPresets(QStringLiteral("L"), {QStringLiteral("A")}));
        QCOMPARE(library.positionText(), QStringLiteral("1 of 1: A"));
        QVERIFY(library.removeSetList(QStringLiteral("L")));
        QVERIFY(library.chosenSetList().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPresetLibrary)
#include "tst_preset_library.moc"
