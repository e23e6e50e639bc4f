// The instrument model without any window: what its readers are told of each change, the data file read
// into it and written from it, and the notes and frequencies read from its rows.
#include "logic/instruments/InstrumentModel.h"
#include "support/LogicSupport.h"

#include <QtTest>

#include <QDir>
#include <QFile>

#include <cmath>

using InstrumentRows::Row;

namespace {

// Every string is put through cells, so a test can write its rows and expected rows in the same
// pipe-joined form that joined gives back.
QList<Row> rowsOf(const QStringList& pipeJoined)
{
    QList<Row> rows;
    for (const QString& row : pipeJoined)
        rows << cells(row);
    return rows;
}

// Gives "<no file>" when the path cannot be opened, so a missing file never compares equal to an
// empty one, whose bytes are an empty array.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// A failed QVERIFY here returns from this helper only: the test is marked failed, but the calling
// test keeps running.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each of the three rows ends with the " " end marker after its last frequency, and Cello's notes
// carry the "*" low-note flag, so both survive edits, sorting and saving.
const QStringList kThree{"Viola|C3|130.81|G3|196.00| ", "Horn|F3|174.61| ", "Cello|C2*|65.41|G2*|98.00| "};

// Everything a reader of the model is told, with the rows as the reader finds them when told.
struct Reader {
    // Each lambda reads the model at the moment the signal arrives, so a remove is logged with the
    // count already lowered, as in "removed 0, 2 left". The context object ties the connections to
    // this Reader, so they end when it is destroyed.
    explicit Reader(const InstrumentModel& model)
    {
        QObject::connect(&model, &InstrumentModel::rowsReplaced, &context,
                         [&] { heard << QStringLiteral("replaced %1").arg(model.rowCount()); });
        QObject::connect(&model, &InstrumentModel::rowChanged, &context,
                         [&](int row) { heard << QStringLiteral("changed %1: %2").arg(row).arg(joined(model.row(row))); });
        QObject::connect(&model, &InstrumentModel::rowRemoved, &context,
                         [&](int row) { heard << QStringLiteral("removed %1, %2 left").arg(row).arg(model.rowCount()); });
    }
    QObject context;
    QStringList heard;
};

} // namespace

class TestInstrumentModel : public QObject {
    Q_OBJECT
private slots:
    // ---- Changes and what the readers hear

    void changes_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("heard");
        QTest::addColumn<QStringList>("rows"); // afterwards
        // Editing row 1 is reported as one rowChanged carrying the new row; the other rows stay as
        // they were.
        QTest::newRow("a row edited") << "edit 1" << QStringList{"changed 1: Horn|F3|174.61|A3|220| "}
                                      << QStringList{kThree[0], "Horn|F3|174.61|A3|220| ", kThree[2]};
        QTest::newRow("a row removed") << "remove 0" << QStringList{"removed 0, 2 left"} << kThree.mid(1);
        QTest::newRow("the table cleared") << "clear" << QStringList{"replaced 0"} << QStringList();
        // Adding gives a single rowsReplaced rather than a per-row signal, and the rows come out
        // in name order: Cello, Fiddle, Horn, Viola. This places Fiddle at index 1, which
        // addRowSorted returns.
        QTest::newRow("a row added, sorted in") << "add" << QStringList{"replaced 4"}
                                                << QStringList{kThree[2], "Fiddle|G3|196| ", kThree[1], kThree[0]};
        // Row 3 is one past the last row and -1 is before the first: both are ignored, with no
        // signal and no change.
        QTest::newRow("outside the rows: nothing") << "edit 3" << QStringList() << kThree;
        QTest::newRow("removing outside the rows: nothing") << "remove -1" << QStringList() << kThree;
    }
    void changes()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, heard);
        QFETCH(QStringList, rows);
        InstrumentModel model;
        model.setRows(rowsOf(kThree));
        Reader reader(model);

        // For "clear" and "add" there is no second word, so value(1) is empty, row becomes 0, and
        // the row is not used.
        const QStringList words = change.split(u' ');
        const int row = words.value(1).toInt();
        if (words[0] == u"edit")
            model.setRow(row, cells(QStringLiteral("Horn|F3|174.61|A3|220| ")));
        else if (words[0] == u"remove")
            model.removeRow(row);
        else if (words[0] == u"clear")
            model.clear();
        else if (words[0] == u"add")
            QCOMPARE(model.addRowSorted(cells(QStringLiteral("Fiddle|G3|196| "))), 1);

        QCOMPARE(reader.heard, heard);
        QCOMPARE(joined(model.rows()), rows);
        // Every row keeps its 14 cells, and nothing is read beyond the rows.
        for (const Row& r : model.rows())
            QCOMPARE(r.size(), InstrumentRows::kCells);
        // Asking for row rowCount, one past the end, gives no notes and an empty cell instead of
        // reading outside the list.
        QVERIFY(model.notes(model.rowCount()).isEmpty());
        QCOMPARE(model.cell(model.rowCount(), 0), QString());
    }

    // The editor's table and the instruments offered are two models: the readers hear of the editor's
    // rows only when it hands them over, each row up to its first end marker.
    void handingOver()
    {
        // The default set has 28 rows, which is the count the offered model reports once the rows
        // are handed over.
        InstrumentModel table;
        table.useDefaultSet();
        QCOMPARE(joined(table.rows()), joined(InstrumentRows::defaultSet()));
        InstrumentModel offered;
        Reader reader(offered);
        table.setRow(0, cells(QStringLiteral("Cello|C2*|65.41| |0|E4|329.63| ")));
        QVERIFY(reader.heard.isEmpty());

        // transferRows cuts each row at its first end marker. "Cello|C2*|65.41| |0|E4|329.63| "
        // becomes "Cello|C2*|65.41| ", yet the row still has all kCells cells.
        offered.setRows(table.transferRows());
        QCOMPARE(reader.heard, QStringList{"replaced 28"});
        QCOMPARE(joined(offered.row(0)), QStringLiteral("Cello|C2*|65.41| "));
        QCOMPARE(offered.row(0).size(), InstrumentRows::kCells);
    }

    // ---- The data file

    void file_data()
    {
        QTest::addColumn<QByteArray>("file"); // "<none>": no file; "<folder>": a folder in its place
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("matchesFile");
        QStringList defaults = joined(InstrumentRows::defaultSet());
        // A missing file gives the defaults, with matchesFile false because nothing has been
        // written yet.
        QTest::newRow("no file: the default set, not yet saved")
            << QByteArray("<none>") << int(InstrumentFile::ReadResult::Missing) << defaults << false;
        // A folder at the file's path fails to read and also gives the defaults. Here matchesFile
        // is true, so the unreadable path is not treated as something that needs saving.
        QTest::newRow("unreadable: the default set, the file left alone")
            << QByteArray("<folder>") << int(InstrumentFile::ReadResult::Failed) << defaults << true;
        QTest::newRow("empty file: an empty table") << QByteArray() << int(InstrumentFile::ReadResult::Read)
                                                    << QStringList() << true;
        // CR LF line ends are accepted. The Horn line has no end marker, and none is added when it
        // is read.
        QTest::newRow("hand-edited, CR LF") << QByteArray("Viola\tC3\t130.81\t \r\nHorn\tF3\t174.61\r\n")
                                            << int(InstrumentFile::ReadResult::Read)
                                            << QStringList{"Viola|C3|130.81| ", "Horn|F3|174.61"} << true;
    }
    void file()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QStringList, rows);
        QFETCH(bool, matchesFile);
        CleanPreferences preferences;
        const QString path = InstrumentFile::path();
        if (file == "<folder>")
            QVERIFY(QDir().mkpath(path));
        else if (file != "<none>")
            writeFile(path, file);

        InstrumentModel model;
        Reader reader(model);
        const InstrumentFile::ReadResult result = model.load(path);
        QCOMPARE(int(result.status), status);
        // Only a failed read fills in result.error; Missing and Read leave it empty.
        QCOMPARE(result.error.isEmpty(), status != int(InstrumentFile::ReadResult::Failed));
        QCOMPARE(joined(model.rows()), rows);
        // Every load, a failed one included, is reported as exactly one rowsReplaced with the
        // final row count.
        QCOMPARE(reader.heard, QStringList{QStringLiteral("replaced %1").arg(rows.size())});
        QCOMPARE(model.matchesFile(), matchesFile);

        // Saving an unchanged table leaves an existing file as it is, whatever its line ends.
        const QByteArray before = fileBytes(path);
        // Where a folder is in the file's place, save is allowed to fail. In every other case it
        // must succeed, without rewriting a file that already matches, so CR LF bytes stay as they
        // were.
        QVERIFY(model.save(path) || file == "<folder>");
        if (file != "<none>")
            QCOMPARE(fileBytes(path), before);
    }

    void saveAndLoadAgain()
    {
        CleanPreferences preferences;
        const QString path = InstrumentFile::path();
        writeFile(path, "Viola\tC3\t130.81\t \r\n");
        InstrumentModel model;
        model.load(path);
        model.addRowSorted(cells(QStringLiteral("Horn|G4|392| |0| |0| |0| |0| |0| ")));
        QVERIFY(!model.matchesFile());
        QString error;
        QVERIFY2(model.save(path, &error), qPrintable(error));
        QVERIFY(model.matchesFile());
        // The save writes rows in name order with LF line ends and cuts each row at its end
        // marker. The padded Horn row is written as four fields, "Horn\tG4\t392\t ".
        QCOMPARE(fileBytes(path), QByteArray("Horn\tG4\t392\t \nViola\tC3\t130.81\t \n"));

        // Read back: the same rows up to their end markers.
        InstrumentModel again;
        again.load(path);
        QCOMPARE(joined(again.rows()), (QStringList{"Horn|G4|392| ", "Viola|C3|130.81| "}));

        // A failed write keeps the old file and leaves the table unsaved.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        model.removeRow(0);
        QVERIFY(!model.save(path, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!model.matchesFile());
    }

    // ---- The notes of a row

    void notes_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("names"); // without the low-note flag
        QTest::addColumn<QList<double>>("frequencies");
        QTest::addColumn<QStringList>("fields"); // Load Fields: name, notes 1 … 6
        QTest::addColumn<QList<double>>("fieldFrequencies");
        // m is the end marker cell. fieldsOf reports it as text in the note columns, while notes()
        // stops at it.
        const QString m = QStringLiteral(" ");
        QTest::newRow("Guitar, six notes")
            << "Guitar|E2*|82.41|A2|110.00|D3|146.83|G3|196.00|B3|246.94|E4|329.63| "
            << QStringList{"E2", "A2", "D3", "G3", "B3", "E4"}
            << QList<double>{82.41, 110, 146.83, 196, 246.94, 329.63}
            << QStringList{"Guitar", "E2*", "A2", "D3", "G3", "B3", "E4"}
            << QList<double>{82.41, 110, 146.83, 196, 246.94, 329.63};
        QTest::newRow("one note, as Add Row makes it")
            << "Horn|G4|392| |0| |0| |0| |0| |0| " << QStringList{"G4"} << QList<double>{392}
            << QStringList{"Horn", "G4", m, m, m, m, m} << QList<double>{392, 0, 0, 0, 0, 0};
        // notes() stops at the first marker, but fieldsOf still reads all six note columns. This
        // is why E4 and its 329.63 appear there, and why the padded sixth column comes back as ""
        // and 0.
        QTest::newRow("notes behind the end marker are none")
            << "Cello|C2*|65.41|G2*|98| |0|E4|329.63| " << QStringList{"C2", "G2"} << QList<double>{65.41, 98}
            << QStringList{"Cello", "C2*", "G2*", m, "E4", m, ""} << QList<double>{65.41, 98, 0, 329.63, 0, 0};
        // A cell of two spaces is not the marker, yet it still ends the notes; fieldsOf keeps it
        // unchanged.
        QTest::newRow("a blank cell ends the notes")
            << "Lute|A3|220|  |0|D4|293.66| " << QStringList{"A3"} << QList<double>{220}
            << QStringList{"Lute", "A3", "  ", "D4", m, "", ""} << QList<double>{220, 0, 293.66, 0, 0, 0};
        QTest::newRow("no end marker: six notes") << "X|C4|261.63|D4|293.66|E4|329.63|F4|349.23|G4|392|A4|440"
                                                  << QStringList{"C4", "D4", "E4", "F4", "G4", "A4"}
                                                  << QList<double>{261.63, 293.66, 329.63, 349.23, 392, 440}
                                                  << QStringList{"X", "C4", "D4", "E4", "F4", "G4", "A4"}
                                                  << QList<double>{261.63, 293.66, 329.63, 349.23, 392, 440};
        // When a frequency is not a positive number ("abc", 0, -5), notes() takes the frequency
        // from the note table by name, and lowercase "c#3" is accepted. H2 is not in the table, so
        // its frequency is NaN. fieldsOf instead gives 0 for text and keeps -5 as it is.
        QTest::newRow("an unplayable frequency: the note table's, by name")
            << "Odd|Bb4|abc|c#3|0|H2|-5| " << QStringList{"Bb4", "c#3", "H2"}
            << QList<double>{466.1637615, 138.5913155, std::nan("")} << QStringList{"Odd", "Bb4", "c#3", "H2", m, "", ""}
            << QList<double>{0, 0, -5, 0, 0, 0};
        QTest::newRow("name only") << "Bugle" << QStringList() << QList<double>()
                                   << QStringList{"Bugle", "", "", "", "", "", ""} << QList<double>(6, 0.0);
    }
    void notes()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, frequencies);
        QFETCH(QStringList, fields);
        QFETCH(QList<double>, fieldFrequencies);
        InstrumentModel model;
        model.setRows({cells(row)});

        const QList<InstrumentModel::Note> notes = model.notes(0);
        // noteCount must agree with notes(), so both ways of counting stop at the same cell.
        QCOMPARE(InstrumentRows::noteCount(model.row(0)), names.size());
        QCOMPARE(notes.size(), names.size());
        for (int k = 0; k < notes.size(); ++k) {
            QCOMPARE(InstrumentRows::plainNoteName(notes[k].name), names[k]);
            if (std::isnan(frequencies[k]))
                QVERIFY(std::isnan(notes[k].frequency));
            else
                QVERIFY2(std::abs(notes[k].frequency - frequencies[k]) < 1e-6, qPrintable(names[k]));
            // noteFrequency counts notes from 1, hence k + 1. QCOMPARE treats two NaN doubles as
            // equal, so H2's case passes here too.
            QCOMPARE(InstrumentRows::noteFrequency(model.row(0), k + 1), notes[k].frequency);
        }

        const InstrumentRows::Fields loaded = InstrumentRows::fieldsOf(model.row(0));
        QStringList loadedTexts{loaded.name};
        QList<double> loadedFrequencies;
        for (int k = 0; k < InstrumentRows::kNotes; ++k) {
            loadedTexts << loaded.notes[k];
            loadedFrequencies << loaded.frequencies[k];
        }
        QCOMPARE(loadedTexts, fields);
        QCOMPARE(loadedFrequencies, fieldFrequencies);
    }
};

// Runs with a QCoreApplication and no GUI, because the model is tested without any window.
QTEST_GUILESS_MAIN(TestInstrumentModel)
#include "tst_instrument_model.moc"
