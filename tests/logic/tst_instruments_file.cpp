// The instrument rows and the data file, without the window: line format, reading hand-edited files,
// writing whole files, the default set and the name order.
#include "logic/instruments/InstrumentFile.h"
#include "logic/instruments/InstrumentRows.h"
#include "logic/notes/NoteTable.h"
#include "logic/text/TextNumbers.h"
#include "support/LogicSupport.h"

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <unistd.h>

using InstrumentRows::Row;

namespace {

// Loads a named fixture from the instruments folder under the ORVANTA_TEST_DATA macro path. A
// missing fixture calls qFatal, which stops the whole run, instead of handing parse an empty array
// that would read as an empty table.
QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(ORVANTA_TEST_DATA "/instruments/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// Returns the marker text "<unreadable>" when the file cannot be opened. A missing or locked file
// then fails a comparison differently from an empty file, and writing an empty table is expected
// to give empty bytes.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Makes a folder unwritable for the test's lifetime: by permissions, or for root (whom permissions do
// not stop) by the immutable attribute. isActive() is false when neither is possible here.
class UnwritableFolder {
public:
    // Unlike other users, root can write to a folder that lacks the write bit, so root uses chattr
    // +i instead. Either way the aim is that creating any file in the folder fails.
    explicit UnwritableFolder(const QString& folder) : m_folder(folder)
    {
        if (geteuid() != 0) {
            // Leaves the owner only read and execute, so the folder's entries can still be listed
            // and opened, but no file can be created or renamed there.
            m_byPermissions = QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            m_active = m_byPermissions;
        } else {
            // QProcess::execute returns the exit code, or a negative value when chattr cannot be
            // run, so only exit code 0 makes the guard active.
            m_active = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        }
    }
    // Undoes only what the constructor did. Permissions come back as owner read, write and
    // execute, not as whatever they were before.
    ~UnwritableFolder()
    {
        if (!m_active)
            return;
        if (m_byPermissions)
            QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
    }
    bool isActive() const { return m_active; }

private:
    QString m_folder;
    bool m_byPermissions = false;
    bool m_active = false;
};

} // namespace

// Tests InstrumentFile and InstrumentRows without any window. Table rows are written as cell text
// joined by '|', so each test row reads like a file line with '|' for TAB.
class TestInstrumentFile : public QObject {
    Q_OBJECT
private slots:
    // ---- Lines

    void line_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("line");
        QTest::newRow("default Cello") << "Cello|C2*|65.41|G2*|98.00|D3|146.83|A3|220.00| "
                                       << "Cello\tC2*\t65.41\tG2*\t98.00\tD3\t146.83\tA3\t220.00\t ";
        QTest::newRow("one note") << "Trumpet, C|C5|523.25| " << "Trumpet, C\tC5\t523.25\t ";
        // Add Row leaves frequencies of the unused fields behind the end marker; they are not written.
        QTest::newRow("added one note") << "Horn|G4|392| |0| |0| |0| |0| |0| " << "Horn\tG4\t392\t ";
        QTest::newRow("six notes, marker in cell 13")
            << "Guitar|E2*|82.41|A2|110|D3|146.83|G3|196|B3|246.94|E4|329.63| "
            << "Guitar\tE2*\t82.41\tA2\t110\tD3\t146.83\tG3\t196\tB3\t246.94\tE4\t329.63\t ";
        // Here cells 0 to 12 hold a name and six notes and cell 13 holds "junk". The writer puts
        // the marker in place of cell 13 and never reads its text.
        QTest::newRow("no marker: written once, cell 13 unread")
            << "X|A|1|B|2|C|3|D|4|E|5|F|6|junk" << "X\tA\t1\tB\t2\tC\t3\tD\t4\tE\t5\tF\t6\t ";
        // An empty note cell ends the row like a marker does, so only the notes before it are
        // written.
        QTest::newRow("empty cell left out") << "Gap|A4|440||| " << "Gap\tA4\t440\t ";
        // A row with no text still gives an empty name followed by the marker.
        QTest::newRow("empty table row") << "" << "\t ";
    }
    void line()
    {
        QFETCH(QString, row);
        QFETCH(QString, line);
        QCOMPARE(InstrumentFile::line(cells(row)), line);
    }

    void sixNoteLineHasFourteenFields()
    {
        // Default row 15 has six notes, filling all twelve note cells. Name, twelve cells and
        // marker make the fourteen fields.
        const QString line = InstrumentFile::line(InstrumentRows::defaultSet().at(15)); // Guitar
        QCOMPARE(line.split(u'\t').size(), 14);
        QVERIFY(line.endsWith(QStringLiteral("329.63\t ")));
    }

    void row_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cells");
        QTest::newRow("Viola") << "Viola\tC3\t130.81\t " << "Viola|C3|130.81| ";
        QTest::newRow("fewer fields, no marker") << "Horn\tF3\t174.61" << "Horn|F3|174.61";
        QTest::newRow("name only") << "Bugle" << "Bugle";
        // The fourteenth field here is the marker, and the two fields after it are dropped.
        QTest::newRow("beyond fourteen fields ignored")
            << "L\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t \textra\tmore" << "L|1|2|3|4|5|6|7|8|9|10|11|12| ";
        // A leading TAB keeps an empty first field; the name is not taken from the next field.
        QTest::newRow("leading TAB: empty name") << "\tA4\t440\t " << "|A4|440| ";
    }
    void row()
    {
        QFETCH(QString, line);
        QFETCH(QString, cells);
        const Row row = InstrumentFile::row(line);
        // A row read from a line always has kCells cells, whether the line had one field or more
        // than fourteen. Missing fields come back empty.
        QCOMPARE(row.size(), InstrumentRows::kCells);
        QCOMPARE(joined(row), cells);
    }

    // ---- Whole files

    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        const QStringList cello{QStringLiteral("Cello|C2*|65.41|G2*|98.00| "), QStringLiteral("Viola|C3|130.81| ")};
        QTest::newRow("CR LF") << fixture("crlf.txt") << cello;
        QTest::newRow("CR") << fixture("cr.txt") << cello;
        // Blank lines add no rows, and the remaining rows keep their order.
        QTest::newRow("blank lines skipped")
            << fixture("blank-lines.txt")
            << QStringList{QStringLiteral("Cello|C2*|65.41| "), QStringLiteral("Viola|C3|130.81| ")};
        QTest::newRow("over fourteen fields")
            << fixture("over-fourteen-fields.txt")
            << QStringList{QStringLiteral("Long|A1|55|A2|110|A3|220|A4|440|A5|880|A6|1760| ")};
        // When a line has no marker, none is added on reading, so these rows end at their last
        // field.
        QTest::newRow("no end marker") << fixture("no-end-marker.txt")
                                       << QStringList{QStringLiteral("Horn|F3|174.61"), QStringLiteral("Bugle")};
        QTest::newRow("UTF-8") << fixture("utf8.txt") << QStringList{QStringLiteral("Violão|E2*|82.41| ")};
        QTest::newRow("Latin-1 bytes keep their letters")
            << fixture("latin1.txt") << QStringList{QStringLiteral("Violão|E2*|82.41| ")};
        // Each line is decoded on its own. The first line's bytes are valid UTF-8 and give ü. The
        // lone E3 byte in the second line is not valid UTF-8, so that line falls back to Latin-1
        // and gives ã.
        QTest::newRow("one Latin-1 line among UTF-8 ones")
            << QByteArray("Geige \xC3\xBC\tA4\t440\t \nViol\xE3o\tE2*\t82.41\t \n")
            << QStringList{QStringLiteral("Geige ü|A4|440| "), QStringLiteral("Violão|E2*|82.41| ")};
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("no final line end") << QByteArray("Viola\tC3\t130.81\t ") << QStringList{"Viola|C3|130.81| "};
        // A UTF-8 byte order mark at the start is dropped, so it never becomes part of the first
        // name.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFViola\tC3\t130.81\t \n")
                                         << QStringList{"Viola|C3|130.81| "};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QCOMPARE(joined(InstrumentFile::parse(bytes)), rows);
    }

    void tenMegabyteFiles()
    {
        // Many lines.
        const QByteArray line("Balalaika\tE3\t164.81\tA3\t220.00\tD4\t293.66\tE4\t329.63\tE4\t329.63\tA4\t440.00\t \n");
        // Adds one extra repeat so the total is at least 10 MiB. Because the buffer is made of
        // whole lines, many.size() / line.size() gives back the repeat count exactly.
        const QByteArray many = line.repeated(10 * 1024 * 1024 / line.size() + 1);
        const QList<Row> rows = InstrumentFile::parse(many);
        QCOMPARE(rows.size(), many.size() / line.size());
        // The repeated Balalaika line has to read back equal to the first row of the default set.
        QCOMPARE(joined(rows.last()), joined(InstrumentRows::defaultSet().first()));
        // One line without TABs or line ends.
        const QList<Row> one = InstrumentFile::parse(QByteArray(10 * 1024 * 1024, 'x'));
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().first().size(), 10 * 1024 * 1024);
        // Binary noise.
        QByteArray noise(10 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 2654435761u) >> 13);
        QVERIFY(!InstrumentFile::parse(noise).isEmpty());
    }

    void writeAndReadBack()
    {
        CleanPreferences preferences;
        const QString path = InstrumentFile::path();
        QVERIFY(path.endsWith(QStringLiteral("/orvantadata.txt")));
        // Before anything is written, the file reads as Missing rather than Failed.
        QCOMPARE(InstrumentFile::read(path).status, InstrumentFile::ReadResult::Missing);

        const QList<Row> rows{cells(QStringLiteral("Violão|E2*|82.41|A2|110| |0| |0| |0| |0| ")),
                              cells(QStringLiteral("Trumpet, C|C5|523.25| "))};
        QString error;
        QVERIFY2(InstrumentFile::write(path, rows, &error), qPrintable(error));
        // Each row becomes one UTF-8 line ending in "\n". The first row's leftover " |0" cells
        // after its marker are not written.
        QCOMPARE(fileBytes(path), QStringLiteral("Violão\tE2*\t82.41\tA2\t110\t \nTrumpet, C\tC5\t523.25\t \n").toUtf8());
        const InstrumentFile::ReadResult back = InstrumentFile::read(path);
        QCOMPARE(back.status, InstrumentFile::ReadResult::Read);
        // Equal up to and including the first end marker; later cells come back empty.
        QCOMPARE(joined(back.rows), (QStringList{"Violão|E2*|82.41|A2|110| ", "Trumpet, C|C5|523.25| "}));

        // An empty table gives an existing, empty file, which reads as an empty table.
        QVERIFY(InstrumentFile::write(path, {}));
        QVERIFY(QFile::exists(path));
        // Writing an empty table still creates the file, with zero bytes and no line end.
        QCOMPARE(fileBytes(path), QByteArray());
        QCOMPARE(InstrumentFile::read(path).status, InstrumentFile::ReadResult::Read);
        QVERIFY(InstrumentFile::read(path).rows.isEmpty());
    }

    void failedWritesKeepTheOldFile()
    {
        CleanPreferences preferences;
        const QString path = InstrumentFile::path();
        const QList<Row> old{cells(QStringLiteral("Viola|C3|130.81| "))};
        QVERIFY(InstrumentFile::write(path, old));
        const QByteArray before = fileBytes(path);
        {
            // The guard lives in its own block so that its destructor restores the folder before
            // the file is compared. This also happens when QSKIP returns early.
            UnwritableFolder locked(QFileInfo(path).absolutePath());
            if (!locked.isActive())
                QSKIP("cannot make a folder unwritable here");
            QString error;
            // The write fails while the folder is locked, and it must still report a reason.
            QVERIFY(!InstrumentFile::write(path, InstrumentRows::defaultSet(), &error));
            QVERIFY(!error.isEmpty());
        }
        QCOMPARE(fileBytes(path), before);
        // The folder holds only the data file afterwards. A failed write leaves no temporary file
        // behind and does not replace the old file.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"orvantadata.txt"});
    }

    void unusablePlaces()
    {
        CleanPreferences preferences;
        const QString path = InstrumentFile::path();
        // A folder in the file's place: reading and writing fail with a reason and touch nothing.
        QVERIFY(QDir().mkpath(path));
        const InstrumentFile::ReadResult read = InstrumentFile::read(path);
        QCOMPARE(read.status, InstrumentFile::ReadResult::Failed);
        QVERIFY(!read.error.isEmpty());
        QString error;
        QVERIFY(!InstrumentFile::write(path, InstrumentRows::defaultSet(), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
        // No preferences folder at all.
        QVERIFY(!InstrumentFile::write(QString(), InstrumentRows::defaultSet(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(InstrumentFile::read(QString()).status, InstrumentFile::ReadResult::Missing);
    }

    // ---- Rows

    void defaultSet()
    {
        const QList<Row>& rows = InstrumentRows::defaultSet();
        QCOMPARE(rows.size(), 28);
        QCOMPARE(joined(rows.at(8)), QStringLiteral("Cello|C2*|65.41|G2*|98.00|D3|146.83|A3|220.00| "));
        QCOMPARE(joined(rows.at(21)), QStringLiteral("Trumpet, Bb|Bb4|466.16| "));
        QCOMPARE(joined(rows.at(3)), QStringLiteral("Baritone|B1*|61.74|E2*|82.41|G2*|98.00|D3|146.83|F#3|185.00|B3|246.94| "));
        // Every note is flagged exactly when it lies below 100 Hz, and every frequency has two decimals.
        for (const Row& row : rows) {
            QCOMPARE(row.size(), InstrumentRows::kCells);
            // k counts the notes. Note k's name is in cell 2k−1 and its hertz in cell 2k. For
            // Cello, k runs 1 to 4 (C2*, G2*, D3, A3), and at k = 5 cell 9 is the marker, so the
            // loop ends. The loop depends on every default row holding a marker.
            int k = 1;
            for (; row[2 * k - 1] != InstrumentRows::kEndMarker; ++k) {
                const double hertz = numericValue(row[2 * k]);
                // Exactly two decimals means the '.' sits three characters from the end: in
                // "65.41" (size 5) it is at index 2.
                QVERIFY2(hertz > 0 && row[2 * k].indexOf(u'.') == row[2 * k].size() - 3, qPrintable(row[0]));
                QCOMPARE(row[2 * k - 1].endsWith(u'*'), hertz < 100);
            }
            // Every cell after the marker is empty; for Cello that is cells 10 to 13. For a
            // six-note row, 2k is 14 and the loop checks nothing.
            for (int j = 2 * k; j < InstrumentRows::kCells; ++j)
                QVERIFY(row[j].isEmpty());
        }
        // Already in name order.
        QStringList names;
        for (const Row& row : rows)
            names << row[0];
        QList<int> identity(28);
        std::iota(identity.begin(), identity.end(), 0);
        // sortedByName returns row indices in name order. Getting 0 to 27 back means the default
        // set needs no reordering.
        QCOMPARE(InstrumentRows::sortedByName(names), identity);
    }

    void sortedByName_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany);
    }
    void sortedByName()
    {
        QFETCH(QLocale, locale);
        const QStringList names{"viola", "Cello", "banjo", "Viola", "cello", "Zither", "alto"};
        QStringList sorted;
        // Each returned index picks a name, so sorted lists the names in the order the function
        // chose.
        for (int i : InstrumentRows::sortedByName(names, locale))
            sorted << names[i];
        // Case does not separate names; equal names keep their order.
        QCOMPARE(sorted, (QStringList{"alto", "banjo", "Cello", "cello", "viola", "Viola", "Zither"}));
    }

    void accentsSortWithTheirLetter()
    {
        const QStringList names{"Zither", "Érhu", "Ektara"};
        QStringList sorted;
        for (int i : InstrumentRows::sortedByName(names, QLocale(QLocale::French, QLocale::France)))
            sorted << names[i];
        // With French collation, É compares as E first. "Ektara" then comes before "Érhu" because
        // k < r, and both come before Z.
        QCOMPARE(sorted, (QStringList{"Ektara", "Érhu", "Zither"}));
    }

    void frequencyText_data()
    {
        QTest::addColumn<double>("hertz");
        QTest::addColumn<QString>("text");
        QTest::newRow("two decimals") << 82.41 << "82.41";
        // Whole numbers lose the decimal point, and a value of zero prints as "0".
        QTest::newRow("whole") << 440.0 << "440";
        QTest::newRow("trailing zero") << 98.0 << "98";
        QTest::newRow("unset") << 0.0 << "0";
        // A value computed by NoteTable, not a literal, must still print as "27.5" with no extra
        // digits.
        QTest::newRow("exact table value") << NoteTable::frequency(57 - 12 * 4) << "27.5";
    }
    void frequencyText()
    {
        QFETCH(double, hertz);
        QFETCH(QString, text);
        QCOMPARE(InstrumentRows::frequencyText(hertz), text);
    }
};

// Runs the tests with a QCoreApplication only; no GUI objects are created.
QTEST_GUILESS_MAIN(TestInstrumentFile)
#include "tst_instruments_file.moc"
