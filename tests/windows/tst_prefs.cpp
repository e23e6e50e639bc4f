// The directive file that keeps the LucyTuning window's six choices: the reader, how directives become
// choices, and the round trip through the window.
#include "support/TestSupport.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"
#include "logic/tunings/OffsetFile.h"
#include "tunings/LucyFile.h"

#include <QComboBox>
#include <QFile>
#include <QtTest>

using Choices = LucyFile::Choices;
using Pairs = QList<QPair<QString, QString>>; // name, text
// Registering Choices as a metatype lets it serve as a data column and be fetched and compared by
// QTEST in the data-driven tests below.
Q_DECLARE_METATYPE(Choices)

namespace {

// Truncate makes a shorter content fully replace a longer file left by an earlier step; a failed
// open returns from this helper only, and the caller carries on.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Directive is brace-initialised text first and name second, as the appends in extractDirectives
// and applyDirectives show, so this turns each one round into a (name, text) pair.
Pairs pairs(const QList<LucyFile::Directive>& directives)
{
    Pairs result;
    for (const auto& d : directives)
        result.append({d.name, d.text});
    return result;
}

Choices shown(const LucyTuningWindow& window)
{
    Choices choices{};
    for (int i = 0; i < 6; ++i)
        choices[i] = window.selectors()[i]->currentIndex();
    return choices;
}

// Checking that no instance exists makes the next ref() build a fresh window, which reads the file
// again; with an old window still alive, the round-trip tests would prove nothing.
void closeWindow()
{
    ::closeWindow<LucyTuningWindow>();
    QVERIFY(!LucyTuningWindow::existing());
}

} // namespace

class TestPrefs : public QObject {
    Q_OBJECT

    CleanPreferences m_preferences;
    // One FakePlatform serves every test in this object, so its recorded messages build up across
    // tests unless a test clears them first.
    FakePlatform m_platform;

private slots:
    void initTestCase() { RecordingOutput::install(); }

    // Each test starts with no directive file on disk, and with gDirectives empty, which
    // extractDirectives relies on when it expects only its own "kept" entry ahead of the read
    // ones.
    void init()
    {
        resetProgram();
        QFile::remove(LucyFile::path());
    }

    void extractDirectives_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Pairs>("expected");

        // Reading rules these rows fix: "#" lines become a lower-cased name and a text split at
        // the first space only; "'" lines are skipped; an empty or other line stops the reading; a
        // "#" line without a space is dropped but reading goes on.
        QTest::newRow("as written") << QByteArray("#Tone1 0\n#Tone2 5\n")
                                    << Pairs{{"tone1", "0"}, {"tone2", "5"}};
        QTest::newRow("capitals") << QByteArray("#TONE3 7\n") << Pairs{{"tone3", "7"}};
        QTest::newRow("comments") << QByteArray("'saved\n#Tone1 1\n' between\n#Tone2 2\n")
                                  << Pairs{{"tone1", "1"}, {"tone2", "2"}};
        QTest::newRow("empty line first") << QByteArray("\n#Tone1 1\n") << Pairs{};
        QTest::newRow("other line ends the reading") << QByteArray("#Tone1 1\nTone2 2\n#Tone3 3\n")
                                                     << Pairs{{"tone1", "1"}};
        QTest::newRow("# without a space") << QByteArray("#Tone1\n#Tone2 2\n") << Pairs{{"tone2", "2"}};
        QTest::newRow("first space only") << QByteArray("#Name  a b \n#Tab\tx y\n#Empty \n")
                                          << Pairs{{"name", " a b "}, {"tab\tx", "y"}, {"empty", ""}};
        // Both CR LF and a lone CR end a line, and a last line without any ending is still read.
        QTest::newRow("CR LF and CR") << QByteArray("#Tone1 1\r\n#Tone2 2\r#Tone3 3")
                                      << Pairs{{"tone1", "1"}, {"tone2", "2"}, {"tone3", "3"}};
        QTest::newRow("empty file") << QByteArray() << Pairs{};
    }

    void extractDirectives()
    {
        QFETCH(QByteArray, content);
        QFETCH(Pairs, expected);
        // Adding an entry first proves that reading appends to gDirectives and does not replace
        // it; the empty file still reports success.
        LucyFile::gDirectives.append({QStringLiteral("kept"), QStringLiteral("earlier")});
        writeFile(LucyFile::path(), content);
        QVERIFY(LucyFile::extractDirectives(LucyFile::path()));
        QCOMPARE(pairs(LucyFile::gDirectives), (Pairs{{"earlier", "kept"}} + expected));
    }

    void extractDirectivesWithoutAFile()
    {
        QVERIFY(!LucyFile::extractDirectives(LucyFile::path()));
        QVERIFY(!LucyFile::extractDirectives(QString()));
        QVERIFY(LucyFile::gDirectives.isEmpty());
    }

    void applyDirectives_data()
    {
        QTest::addColumn<Pairs>("directives");
        QTest::addColumn<Choices>("expected");
        // Starting from 1 rather than 0 lets a text that is not a number, which gives 0, be told
        // apart from one that leaves the choice alone.
        const Choices start{1, 1, 1, 1, 1, 1};
        QTest::newRow("all six") << Pairs{{"tone1", "0"}, {"tone2", "5"}, {"tone3", "20"}, {"tone4", "3"},
                                          {"tone5", "9"}, {"tone6", "14"}}
                                 << Choices{0, 5, 20, 3, 9, 14};
        QTest::newRow("case-blind") << Pairs{{"TONE3", "7"}} << Choices{1, 1, 7, 1, 1, 1};
        QTest::newRow("later wins") << Pairs{{"tone2", "5"}, {"tone2", "9"}} << Choices{1, 9, 1, 1, 1, 1};
        // 20 is taken in "all six" but 21 is not, so indexes 0 to 20 are accepted; -1 and 21 leave
        // the start value.
        QTest::newRow("past the list") << Pairs{{"tone1", "21"}, {"tone2", "-1"}, {"tone3", "1e30"}} << start;
        QTest::newRow("not a number") << Pairs{{"tone4", "x"}} << Choices{1, 1, 1, 0, 1, 1};
        // Only the leading digits count, so "12 cents" gives 12 and "4.9" gives 4.
        QTest::newRow("number first") << Pairs{{"tone5", "12 cents"}, {"tone6", "4.9"}} << Choices{1, 1, 1, 1, 12, 4};
        QTest::newRow("other names") << Pairs{{"tone7", "3"}, {"tone", "3"}, {"volume", "3"}} << start;
    }

    void applyDirectives()
    {
        QFETCH(Pairs, directives);
        QList<LucyFile::Directive> list;
        for (const auto& [name, text] : directives)
            list.append({text, name});
        QTEST(LucyFile::applyDirectives(list, Choices{1, 1, 1, 1, 1, 1}), "expected");
    }

    void openingAppliesTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Choices>("expected");
        QTest::newRow("capitals") << QByteArray("#TONE3 7\n") << Choices{0, 0, 7, 0, 0, 0};
        QTest::newRow("two Tone2") << QByteArray("#Tone2 5\n'later\n#Tone2 9\n") << Choices{0, 9, 0, 0, 0, 0};
        // An empty first line ends the reading at once, so the window keeps its all-zero defaults.
        QTest::newRow("empty line first") << QByteArray("\n#Tone1 4\n") << Choices{0, 0, 0, 0, 0, 0};
        QTest::newRow("out of range") << QByteArray("#Tone1 4\n#Tone1 99\n") << Choices{4, 0, 0, 0, 0, 0};
    }

    void openingAppliesTheFile()
    {
        QFETCH(QByteArray, content);
        writeFile(LucyFile::path(), content);
        // ref() builds the window, and building it reads the file and applies its directives.
        QTEST(shown(LucyTuningWindow::ref()), "expected");
    }

    void closingAndOpeningRestoresSixChoices()
    {
        const Choices choices{3, 20, 0, 11, 2, 17};
        LucyTuningWindow& window = LucyTuningWindow::ref();
        for (int i = 0; i < 6; ++i)
            window.selectors()[i]->setCurrentIndex(choices[i]);
        closeWindow();

        QFile file(LucyFile::path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Closing writes all six choices in order, each as "#ToneN index", before the reopening
        // reads them back.
        QCOMPARE(file.readAll(), QByteArray("#Tone1 3\n#Tone2 20\n#Tone3 0\n#Tone4 11\n#Tone5 2\n#Tone6 17\n"));
        QCOMPARE(shown(LucyTuningWindow::ref()), choices);
    }

    void twoOpeningsInOneRunKeepBothReadings()
    {
        writeFile(LucyFile::path(), "#Tone1 4\n#Tone2 8\n");
        QCOMPARE(shown(LucyTuningWindow::ref()), (Choices{4, 8, 0, 0, 0, 0}));
        closeWindow();
        writeFile(LucyFile::path(), "#Tone1 6\n");
        // The second reading wins where it speaks; the first still stands where it does not.
        QCOMPARE(shown(LucyTuningWindow::ref()), (Choices{6, 8, 0, 0, 0, 0}));
        // The second reading is appended after the first, and applying runs over the whole list,
        // so the later tone1 wins.
        QCOMPARE(pairs(LucyFile::gDirectives), (Pairs{{"tone1", "4"}, {"tone2", "8"}, {"tone1", "6"}}));
    }

    void unwritableFileIsToldOncePerRun()
    {
        // Messages left by earlier tests are cleared so that the count of exactly one below
        // belongs to this test.
        m_platform.messages.clear();
        QVERIFY(QDir().mkpath(LucyFile::path())); // a folder where the file should be
        LucyTuningWindow::ref().MyTone1->setCurrentIndex(5);
        closeWindow();
        QCOMPARE(m_platform.messages.size(), 1);
        QVERIFY(m_platform.messages[0].contains(QDir::toNativeSeparators(LucyFile::path())));
        // Nothing could be saved, so the reopened window falls back to its zero defaults.
        QCOMPARE(shown(LucyTuningWindow::ref()), (Choices{0, 0, 0, 0, 0, 0}));
        // The same failure again, or the offset file failing too, in the same run: nothing more is said.
        closeWindow();
        QFile::remove(OffsetFile::path());
        QVERIFY(QDir().mkpath(OffsetFile::path()));
        // Opening and closing the offset window with a folder in its file's place fails a second
        // kind of write; the count staying at 1 shows the note is given once per run for both
        // files.
        OffsetByCentsWindow::ref();
        ::closeWindow<OffsetByCentsWindow>();
        QCOMPARE(m_platform.messages.size(), 1);
        // QFile::remove in init cannot take a folder away, so both folders are removed here to
        // keep later tests from failing to write.
        QDir(LucyFile::path()).removeRecursively();
        QDir(OffsetFile::path()).removeRecursively();
    }
};

QTEST_MAIN(TestPrefs)
#include "tst_prefs.moc"
