// The instrument editor as the user drives it: editing the table, the note picker and preview, the
// data file at opening and closing, the transfer to the main window and the start-up fill.
#include "app/App.h"
#include "instruments/InstrumentEditor.h"
#include "logic/instruments/InstrumentFile.h"
#include "logic/instruments/InstrumentModel.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "support/KeyboardChecks.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <sys/stat.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using InstrumentRows::Row;

namespace {

const QString kNameAndNoteMissing = QStringLiteral("At minimum, you must enter an Instrument name and Note 1!");
const QString kBlankRow = QStringLiteral(
    "The blank row is not a note!  Use the blank row when you want to remove the last note in a string.");

// Reads the kCells cells of one grid row and joins them. The tests compare the result with
// '|'-separated strings such as "Horn|G4|392| |0| …", where a lone space is the end marker after
// the last note.
QString listRow(const ListBox* list, int row)
{
    Row cells;
    for (int j = 0; j < InstrumentRows::kCells; ++j)
        cells << list->Cell(row, j);
    return joined(cells);
}

// Returns every grid row in display order, so a whole table can be captured before an action and
// compared after it, as `refused` does.
QStringList listRows(const ListBox* list)
{
    QStringList rows;
    for (int r = 0; r < list->RowCount(); ++r)
        rows << listRow(list, r);
    return rows;
}

// Exact text `refused` expects when Hear Note is pressed while the picker stands on its blank
// item.
QStringList defaultRows()
{
    QStringList rows;
    for (const Row& row : InstrumentRows::defaultSet())
        rows << joined(row);
    return rows;
}

// Returns the instrument file's bytes, or the sentinel "<no file>" when the file cannot be opened.
// The sentinel holds no '\n', so a missing file counts zero lines, the same as an emptied one.
QByteArray fileBytes()
{
    QFile file(InstrumentFile::path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// Truncates and overwrites the file. Tests call it before the editor or the app is first made, so
// the first read sees these bytes. A failed open ends only this helper through QVERIFY, though the
// test is still marked failed.
void writeFile(const QByteArray& bytes)
{
    QFile file(InstrumentFile::path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Chooses `item` in the picker (the empty text is the blank item).
void choose(InstrumentEditor& editor, const QString& item)
{
    // MatchExactly keeps a short text from matching a longer item. An item not in the list fails
    // with its own text as the message.
    const int index = editor.FreqChoices->findText(item, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(item));
    editor.FreqChoices->setCurrentIndex(index);
}

// Puts `item` into note field k (1 … 6) through the picker, with the flat name when `flat`.
void pickNote(InstrumentEditor& editor, int k, const QString& item, bool flat = false)
{
    // The order matters. The field's radio button is checked first so Use Tone writes into Note k.
    // Sharp or Flat is set before the click because it decides which name of a two-name item lands
    // in the field: useNote shows "C#3 / Db3" giving "Db3" with Flat.
    editor.noteButtons()[k - 1]->setChecked(true);
    choose(editor, item);
    (flat ? editor.Flat : editor.Sharp)->setChecked(true);
    editor.UseTone->click();
}

// Returns the texts of the six note fields, Note 1 first. Tests compare it with lists whose " "
// entries are the end marker and whose "" entries are empty fields.
QStringList toneTexts(InstrumentEditor& editor)
{
    QStringList texts;
    for (QLineEdit* field : editor.toneFields())
        texts << field->text();
    return texts;
}

// Closes a window the way the user does; it is gone afterwards, as after a turn of the event loop.
void closeWindow(QWidget* window)
{
    // Sending the posted DeferredDelete events carries out any pending deletion now.
    // InstrumentEditor::existing() is null afterwards, and the next ref() builds a new editor from
    // the file.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Finds a row by the name in column 0 and returns the first match, or -1. Used where sorted
// insertion decides the row, and with -1 to prove a delete.
int rowNamed(const ListBox* list, const QString& name)
{
    for (int r = 0; r < list->RowCount(); ++r)
        if (list->Cell(r, 0) == name)
            return r;
    return -1;
}

} // namespace

// Each private slot is one test. Qt calls init before and cleanup after every slot and every data
// row, so each starts with fresh preferences, a fresh fake platform and a fresh recording output.
class TestInstruments : public QObject {
    Q_OBJECT

    std::unique_ptr<CleanPreferences> m_preferences;
    // Collects the messages and confirmation questions the program raises, and answers each
    // confirmation with confirmAnswer. Tests read these lists instead of showing dialogs.
    std::unique_ptr<FakePlatform> m_platform;

private slots:
    void init()
    {
        // Fresh preferences per test. firstRunWritesTheDefaultSet verifies no instrument file
        // exists at this point, and the tests expecting the 28 default rows rely on that.
        m_preferences = std::make_unique<CleanPreferences>();
        m_platform = std::make_unique<FakePlatform>();
        // Sends played notes into RecordingOutput::played. hearNote reads the bytes from it, and
        // `refused` checks that nothing was played.
        RecordingOutput::install();
    }
    void cleanup()
    {
        // The program is reset while the fake platform and the preferences it was built over still
        // exist; they are dropped only afterwards.
        resetProgram();
        m_platform.reset();
        m_preferences.reset();
    }

    // ---- The window

    void layout()
    {
        // ref() makes the editor without showing it.
        InstrumentEditor& editor = InstrumentEditor::ref();
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.windowTitle(), QStringLiteral("Instrument Data"));
        QCOMPARE(editor.client()->size(), QSize(437, 471));
        QCOMPARE(editor.Banner1->text(), QStringLiteral("       Instrument          ------------Notes------------"));
        // Places in window coordinates, also inside the group boxes.
        const struct {
            // Each expected place is in the client's coordinates. mapTo carries the control's
            // origin through any group box it sits in, so nested controls compare against the same
            // frame as ListBox1.
            QWidget* control;
            QRect place;
        } places[] = {
            {editor.ListBox1, {20, 34, 397, 178}},  {editor.IName, {111, 232, 130, 22}},
            {editor.RB3, {27, 313, 21, 20}},        {editor.StaticText5, {26, 312, 74, 20}},
            {editor.Tone6, {111, 388, 50, 22}},     {editor.Flat, {259, 270, 32, 20}},
            {editor.FreqChoices, {313, 256, 100, 20}}, {editor.UseDefaultData, {278, 431, 135, 20}},
        };
        for (const auto& p : places)
            QCOMPARE(QRect(p.control->mapTo(editor.client(), QPoint(0, 0)), p.control->size()), p.place);
        // The tone fields are read-only, so notes reach them only through the picker and Use Tone.
        QVERIFY(editor.Tone1->isReadOnly());
        QVERIFY(editor.RB1->isChecked() && editor.Sharp->isChecked());
        // SharpFlat stays hidden until a note with two names is chosen, as useNote checks.
        QVERIFY(editor.SharpFlat->isHidden());
        QVERIFY(editor.AddRow->font().bold() && editor.StaticText9->font().bold() && !editor.IName->font().bold());
    }

    // The window opens on its grid, and no control the user cannot see takes the focus.
    void opensOnItsFirstControl()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.show();
        // Focus questions only have an answer once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(QApplication::focusWidget(), editor.ListBox1);
        editor.SharpFlat->show(); // as for a note with two names
        // SharpFlat is shown first so its radio buttons are included in the check.
        QCOMPARE(KeyboardChecks::focusableOutside(&editor, editor.client()), QStringList());
    }

    // Every control a screen reader can reach has a name, and each field its label.
    void controlsHaveNames()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Shown so that the Sharp and Flat buttons are among the focusable widgets checked.
        editor.SharpFlat->show();
        QCOMPARE(KeyboardChecks::namelessFocusable(&editor), QStringList());
        // Note k's radio button and its tone field carry the same name, "Note 1" to "Note 6", so a
        // reader can pair them.
        for (int k = 0; k < InstrumentRows::kNotes; ++k) {
            const QString name = QStringLiteral("Note %1").arg(k + 1);
            QCOMPARE(KeyboardChecks::accessibleName(editor.noteButtons()[k]), name);
            QCOMPARE(KeyboardChecks::accessibleName(editor.toneFields()[k]), name);
        }
        QCOMPARE(KeyboardChecks::accessibleName(editor.IName), QStringLiteral("Instrument"));
        // Each of these three fields must have exactly one label pointing at it.
        for (QWidget* field : {static_cast<QWidget*>(editor.IName), static_cast<QWidget*>(editor.FreqChoices),
                               static_cast<QWidget*>(editor.Tone3)})
            QCOMPARE(KeyboardChecks::labels(field).size(), 1);
        QCOMPARE(KeyboardChecks::labels(editor.FreqChoices), QStringList{"Choose Note"});
        QCOMPARE(KeyboardChecks::accessibleName(editor.Sharp), QStringLiteral("Sharp"));
    }

    // Tab and its variants leave the grid for the controls beside it; the arrow keys move inside it.
    void tabLeavesTheGrid_data()
    {
        // Key and modifiers are stored as ints and cast back when the key is sent.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("next");
        QTest::newRow("Tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << "IName";
        // Shift+Tab arrives as Key_Backtab with Shift held, so the row sends it that way.
        QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << "UseDefaultData";
        // The Ctrl rows must behave like the plain ones; the grid must not keep Ctrl+Tab for
        // itself.
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "IName";
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                        << "UseDefaultData";
    }
    void tabLeavesTheGrid()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, next);
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QCOMPARE(QApplication::focusWidget(), editor.ListBox1);
        // From row 3, Down moves the selection to row 4 and keeps the focus, so the arrows stay
        // inside the grid.
        editor.ListBox1->setListIndex(3);
        QTest::keyClick(editor.ListBox1, Qt::Key_Down);
        QCOMPARE(editor.ListBox1->ListIndex(), 4);
        QCOMPARE(QApplication::focusWidget(), editor.ListBox1);

        QTest::keyClick(editor.ListBox1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget()->objectName(), next);
        // Leaving the grid keeps its selection at row 4.
        QCOMPARE(editor.ListBox1->ListIndex(), 4);
        // The whole window is in the round Tab makes.
        editor.ListBox1->setFocus();
        const QList<QWidget*> round = KeyboardChecks::tabRound(&editor);
        QVERIFY(round.contains(editor.IName) && round.contains(editor.FreqChoices) && round.contains(editor.HearNote));
        QCOMPARE(QApplication::focusWidget(), editor.ListBox1);
    }

    // ---- Adding and updating rows

    void addRow_data()
    {
        QTest::addColumn<QStringList>("picks"); // items chosen for Note 1, 2, …; "" is the blank item
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("fields"); // the note fields afterwards
        // m is the lone space shown for the end marker. In a row, every note cell after it holds "
        // " and 0.
        const QString m = QStringLiteral(" ");
        QTest::newRow("one note") << QStringList{"G4"} << "Horn|G4|392| |0| |0| |0| |0| |0| "
                                  << QStringList{"G4", m, m, m, m, m};
        // E2 (82.41) and G2 (98) get a '*' in both the row and the fields; A2 (110) does not.
        QTest::newRow("low notes flagged")
            << QStringList{"E2", "G2", "A2"} << "Horn|E2*|82.41|G2*|98|A2|110| |0| |0| |0| "
            << QStringList{"E2*", "G2*", "A2", m, m, m};
        // With Note 2 blank, the A4 chosen for Note 3 keeps its 440 in the row, but its name
        // becomes a space, and the fields show only G4.
        QTest::newRow("a gap ends the notes")
            << QStringList{"G4", "", "A4"} << "Horn|G4|392| |0| |440| |0| |0| |0| " << QStringList{"G4", m, m, m, m, m};
        // Sharp is left on, so each two-name item yields its sharp name.
        QTest::newRow("six notes, sharp and flat names")
            << QStringList{"C#3 / Db3", "A#4 / Bb4", "C4", "D4", "E4", "F4"}
            << "Horn|C#3|138.59|A#4|466.16|C4|261.63|D4|293.66|E4|329.63|F4|349.23| "
            << QStringList{"C#3", "A#4", "C4", "D4", "E4", "F4"};
    }
    void addRow()
    {
        QFETCH(QStringList, picks);
        QFETCH(QString, row);
        QFETCH(QStringList, fields);
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.IName->setText(QStringLiteral("Horn"));
        for (int k = 0; k < picks.size(); ++k)
            pickNote(editor, k + 1, picks[k]);
        // One add on top of the 28 default rows gives 29.
        editor.AddRow->click();

        QVERIFY(m_platform->messages.isEmpty());
        QCOMPARE(editor.ListBox1->RowCount(), 29);
        // Sorted in by name, after "Guitarron", and selected.
        QCOMPARE(listRow(editor.ListBox1, 17), row);
        QCOMPARE(editor.ListBox1->Cell(16, 0), QStringLiteral("Guitarron"));
        QCOMPARE(editor.ListBox1->ListIndex(), 17);
        // After the add, the fields show the row's names, with the '*' flags and the end marker.
        QCOMPARE(toneTexts(editor), fields);
    }

    void addRowSortsWithoutCase()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Clearing the editor's model empties its grid too, so only the added rows remain.
        editor.table().clear();
        pickNote(editor, 1, QStringLiteral("A4"));
        // Names sort without regard to case ("alto", "Banjo", "viola"). The second "Banjo" is
        // added beside the first rather than refused.
        for (const char* name : {"viola", "Banjo", "alto", "Banjo"}) {
            editor.IName->setText(QString::fromLatin1(name));
            editor.AddRow->click();
        }
        // Stripping the shared note cells leaves only the names, in grid order.
        QCOMPARE(listRows(editor.ListBox1).replaceInStrings(QStringLiteral("|A4|440| |0| |0| |0| |0| |0| "), QString()),
                 (QStringList{"alto", "Banjo", "Banjo", "viola"}));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note1");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("message");
        QTest::newRow("add, no name") << "AddRow" << "" << "G4" << -1 << kNameAndNoteMissing;
        QTest::newRow("add, no note 1") << "AddRow" << "Horn" << "" << -1 << kNameAndNoteMissing;
        QTest::newRow("update, no note 1") << "UpdateRow" << "Horn" << "" << 2 << kNameAndNoteMissing;
        // Name and Note 1 are empty too, yet the selection message comes, so Update Row checks the
        // selection first.
        QTest::newRow("update, nothing selected first") << "UpdateRow" << "" << "" << -1 << "First, select a row to update!";
        QTest::newRow("delete, nothing selected") << "DeleteRow" << "Horn" << "G4" << -1 << "First, select a row to delete!";
        QTest::newRow("load, nothing selected") << "LoadFields" << "Horn" << "G4" << -1 << "First, select a row!";
        // pickNote with "" leaves the picker on its blank item before Hear Note is pressed.
        QTest::newRow("hear the blank item") << "HearNote" << "Horn" << "" << 2 << kBlankRow;
    }
    void refused()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(QString, note1);
        QFETCH(int, selected);
        QFETCH(QString, message);
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.IName->setText(name);
        pickNote(editor, 1, note1);
        // A selection of -1 leaves no row selected.
        editor.ListBox1->setListIndex(selected);
        const QStringList before = listRows(editor.ListBox1);
        const QStringList fieldsBefore = toneTexts(editor);

        // The button is found by its object name, the string in the data row.
        editor.findChild<QPushButton*>(button)->click();

        // Exactly one message comes, and the grid, fields, name and recorded sound are all
        // unchanged.
        QCOMPARE(m_platform->messages, QStringList{message});
        QCOMPARE(listRows(editor.ListBox1), before);
        QCOMPARE(toneTexts(editor), fieldsBefore);
        QCOMPARE(editor.IName->text(), name);
        QVERIFY(RecordingOutput::played.isEmpty());
    }

    void namesPassAsTheyAre()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        pickNote(editor, 1, QStringLiteral("A4"));
        // A name of spaces passes; a TAB or line break would split the file line, so it becomes a space.
        editor.IName->setText(QStringLiteral("  "));
        editor.AddRow->click();
        editor.IName->setText(QStringLiteral("Viola\tda\ngamba\r"));
        editor.AddRow->click();
        editor.IName->setText(QStringLiteral("Twice"));
        editor.AddRow->click();
        // A second click with the same name adds a duplicate row.
        editor.AddRow->click();
        QVERIFY(m_platform->messages.isEmpty());
        // The name of two spaces sorts before every letter, into row 0.
        QCOMPARE(editor.ListBox1->Cell(0, 0), QStringLiteral("  "));
        // The "\t", "\n" and "\r" each became one space.
        QVERIFY(rowNamed(editor.ListBox1, QStringLiteral("Viola da gamba ")) >= 0);
        const int twice = rowNamed(editor.ListBox1, QStringLiteral("Twice"));
        // The two "Twice" rows sit next to each other and are equal.
        QCOMPARE(listRow(editor.ListBox1, twice + 1), listRow(editor.ListBox1, twice));

        // Closing writes the file: the 28 default rows plus the four added give 32 lines, one '\n'
        // each.
        editor.close();
        QCOMPARE(fileBytes().count('\n'), 32);
        // The file line ends at the end marker; the grid row's later " " and 0 cells are not
        // written.
        QVERIFY(fileBytes().contains("\nViola da gamba \tA4\t440\t \n"));
    }

    void loadFieldsThenAdd()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Row 8 of the default set is Cello.
        editor.ListBox1->setListIndex(8);
        editor.LoadFields->click();
        QCOMPARE(editor.IName->text(), QStringLiteral("Cello"));
        // Cello has four notes: the fifth field shows the end-marker space, and the sixth stays
        // empty.
        QCOMPARE(toneTexts(editor), (QStringList{"C2*", "G2*", "D3", "A3", " ", ""}));
        // noteFrequency counts from 0, so index 3 is Note 4.
        QCOMPARE(editor.noteFrequency(0), 65.41);
        QCOMPARE(editor.noteFrequency(3), 220.0);
        QCOMPARE(editor.noteFrequency(4), 0.0); // the end marker holds no number
        QCOMPARE(editor.noteFrequency(5), 0.0); // nor does an empty cell

        // Add Row under a new name copies the loaded notes, with their frequencies and '*' flags.
        // The end marker follows A3, and the unused frequency cells hold 0.
        editor.IName->setText(QStringLiteral("Cello, tuned"));
        editor.AddRow->click();
        const int added = rowNamed(editor.ListBox1, QStringLiteral("Cello, tuned"));
        QCOMPARE(listRow(editor.ListBox1, added), QStringLiteral("Cello, tuned|C2*|65.41|G2*|98|D3|146.83|A3|220| |0| |0| "));
    }

    void updateRow_data()
    {
        QTest::addColumn<int>("noteField");
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QString>("row"); // the updated "Guitar" row
        QTest::addColumn<QString>("transferred");
        // Renamed to sort elsewhere, it keeps its place.
        QTest::newRow("rename only") << 0 << QString()
                                     << "Aaa Guitar|E2*|82.41|A2|110|D3|146.83|G3|196|B3|246.94|E4|329.63| "
                                     << "Aaa Guitar|E2*|82.41|A2|110|D3|146.83|G3|196|B3|246.94|E4|329.63| ";
        // Guitar's six notes fill the row. A blank picked into Note 6 puts the marker there with
        // 0, and the transfer stops before it.
        QTest::newRow("blank into note 6 removes the last note")
            << 6 << QString() << "Aaa Guitar|E2*|82.41|A2|110|D3|146.83|G3|196|B3|246.94| |0| "
            << "Aaa Guitar|E2*|82.41|A2|110|D3|146.83|G3|196|B3|246.94| ";
    }
    void updateRow()
    {
        QFETCH(int, noteField);
        QFETCH(QString, pick);
        QFETCH(QString, row);
        QFETCH(QString, transferred);
        // The main window is made first so it exists to receive the rows when the editor closes.
        MainWindow::ref();
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Row 15 of the default set is Guitar.
        editor.ListBox1->setListIndex(15);
        editor.LoadFields->click();
        editor.IName->setText(QStringLiteral("Aaa Guitar"));
        // A noteField of 0 picks no note, so only the name changes.
        if (noteField > 0)
            pickNote(editor, noteField, pick);
        editor.UpdateRow->click();
        QVERIFY(m_platform->messages.isEmpty());
        QCOMPARE(listRow(editor.ListBox1, 15), row);
        // Still 28 rows, because Update Row replaces the row in place.
        QCOMPARE(editor.ListBox1->RowCount(), 28);

        editor.close();
        // Closing transfers the table to the main window's ListBox2, cut at the end marker.
        QCOMPARE(listRow(MainWindow::existing()->ListBox2, 15), transferred);
    }

    // An edit goes to the editor's table, which its grid follows; the instruments the main window and
    // the tuner read hear of it only when the editor closes.
    void editsReachTheReadersAtClose()
    {
        MainWindow::ref();
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Transferring at the start gives the main window the same rows, with "Guitar" at 15,
        // before the edit.
        editor.TransferInstrumentData();
        // rowChanged comes from the editor's own table; rowsReplaced belongs to the shared
        // InstrumentModel::instance() that other windows read.
        QSignalSpy changed(&editor.table(), &InstrumentModel::rowChanged);
        QSignalSpy offered(&InstrumentModel::instance(), &InstrumentModel::rowsReplaced);
        editor.ListBox1->setListIndex(15);
        editor.LoadFields->click();
        editor.IName->setText(QStringLiteral("Aaa Guitar"));
        editor.UpdateRow->click();
        QCOMPARE(changed.size(), 1);
        // The signal's first argument is the index of the changed row.
        QCOMPARE(changed.first().first().toInt(), 15);
        // The grid mirrors the table's row and keeps the selection.
        QCOMPARE(listRow(editor.ListBox1, 15), joined(editor.table().row(15)));
        QCOMPARE(editor.ListBox1->ListIndex(), 15);
        // Until the close, the shared model stays silent and the main window still shows the old
        // name.
        QVERIFY(offered.isEmpty());
        QCOMPARE(MainWindow::existing()->ListBox2->Cell(15, 0), QStringLiteral("Guitar"));

        closeWindow(&editor);
        // Exactly one rowsReplaced comes at close, and it brings the rename to the main window.
        QCOMPARE(offered.size(), 1);
        QCOMPARE(MainWindow::existing()->ListBox2->Cell(15, 0), QStringLiteral("Aaa Guitar"));
    }

    // A note stored behind the end marker is neither transferred nor kept in the file.
    void noteBehindTheEndMarker()
    {
        MainWindow::ref();
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.ListBox1->setListIndex(8); // Cello, four notes
        editor.LoadFields->click();
        // Cells run: name, then a name and frequency for each note, then the end marker. So Note
        // 5's name is cell 9 and Note 6's is cell 11.
        pickNote(editor, 6, QStringLiteral("E4"));
        editor.UpdateRow->click();
        // Cell 9 still holds the end marker, with E4 in cell 11 behind it.
        QCOMPARE(editor.ListBox1->Cell(8, 9), QStringLiteral(" "));
        QCOMPARE(editor.ListBox1->Cell(8, 11), QStringLiteral("E4"));

        editor.close();
        // Both the transfer and the file stop at the marker after A3, so E4 goes to neither.
        QCOMPARE(listRow(MainWindow::existing()->ListBox2, 8), QStringLiteral("Cello|C2*|65.41|G2*|98|D3|146.83|A3|220| "));
        QVERIFY(fileBytes().contains("\nCello\tC2*\t65.41\tG2*\t98\tD3\t146.83\tA3\t220\t \n"));
    }

    // A frequency kept for an emptied note field stays behind the end marker and is no note; a new
    // editor starts without any.
    void keptFrequencyMakesNoNote()
    {
        InstrumentEditor& first = InstrumentEditor::ref();
        first.ListBox1->setListIndex(8); // Cello: Note 2 is G2* at 98 Hz
        first.LoadFields->click();
        // Clearing the fields leaves Cello's frequencies held in the editor.
        for (QLineEdit* field : first.toneFields())
            field->clear();
        first.IName->setText(QStringLiteral("Horn"));
        pickNote(first, 1, QStringLiteral("A4"));
        first.AddRow->click();
        // After the add, the emptied fields show the end marker.
        QCOMPARE(toneTexts(first), (QStringList{"A4", " ", " ", " ", " ", " "}));
        // Cello's 98, 146.83 and 220 for Notes 2–4 stay in the frequency cells behind the marker
        // that follows A4.
        QCOMPARE(listRow(first.ListBox1, rowNamed(first.ListBox1, QStringLiteral("Horn"))),
                 QStringLiteral("Horn|A4|440| |98| |146.83| |220| |0| |0| "));
        closeWindow(&first);

        // closeWindow destroyed the first editor, so ref() builds a new one, with empty fields and
        // zero frequencies.
        InstrumentEditor& editor = InstrumentEditor::ref();
        QCOMPARE(toneTexts(editor), QStringList(6, QString()));
        for (int k = 0; k < InstrumentRows::kNotes; ++k)
            QCOMPARE(editor.noteFrequency(k), 0.0);
    }

    void deleteRow()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // visualItemRect gives the cell's place in viewport coordinates, so the click goes to the
        // viewport at row 12, Dobro.
        const QRect dobro = editor.ListBox1->visualItemRect(editor.ListBox1->item(12, 0));
        QTest::mouseClick(editor.ListBox1->viewport(), Qt::LeftButton, {}, dobro.center());
        QCOMPARE(editor.ListBox1->ListIndex(), 12);
        editor.DeleteRow->click();
        // Delete Row asks no confirmation and shows no message.
        QVERIFY(m_platform->messages.isEmpty() && m_platform->confirmations.isEmpty());
        QCOMPARE(editor.ListBox1->RowCount(), 27);
        QCOMPARE(rowNamed(editor.ListBox1, QStringLiteral("Dobro")), -1);
        // After the delete, no row is selected.
        QCOMPARE(editor.ListBox1->ListIndex(), -1);
    }

    void clearTable_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel keeps every row") << false;
        QTest::newRow("OK clears") << true;
    }
    void clearTable()
    {
        QFETCH(bool, ok);
        MainWindow::ref();
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.TransferInstrumentData();
        // The fake platform answers the confirmation with this value.
        m_platform->confirmAnswer = ok;
        editor.ClearTable->click();
        QCOMPARE(m_platform->confirmations, QStringList{"Last chance - I'm going to clear the table!"});
        QCOMPARE(editor.ListBox1->RowCount(), ok ? 0 : 28);

        // Closing writes and transfers the table; after OK, the file is empty, with no lines.
        closeWindow(&editor);
        QCOMPARE(MainWindow::existing()->ListBox2->RowCount(), ok ? 0 : 28);
        QCOMPARE(fileBytes().count('\n'), ok ? 0 : 28);
        // The next editor reads the empty file: an empty table, not the default set.
        QCOMPARE(InstrumentEditor::ref().ListBox1->RowCount(), ok ? 0 : 28);
    }

    void useDefaultData_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel keeps the user's rows") << false;
        QTest::newRow("OK puts in the default set") << true;
    }
    void useDefaultData()
    {
        QFETCH(bool, ok);
        // Written before the editor is made, so the editor reads these two rows, kept in file
        // order rather than sorted.
        writeFile("Zither\tC4\t261.63\t \nAlto\tA4\t440\t \n");
        const QByteArray before = fileBytes();
        InstrumentEditor& editor = InstrumentEditor::ref();
        const QStringList mine{"Zither|C4|261.63| ", "Alto|A4|440| "};
        QCOMPARE(listRows(editor.ListBox1), mine);
        // A selection is set to check that it survives a cancel.
        editor.ListBox1->setListIndex(1);
        m_platform->confirmAnswer = ok;
        editor.UseDefaultData->click();
        QVERIFY(m_platform->messages.isEmpty());
        QCOMPARE(m_platform->confirmations,
                 QStringList{"Last chance - I'm going to replace the table with the default data!"});
        // OK replaces the table with the default set; Cancel leaves the two rows and the selection
        // as they were.
        QCOMPARE(listRows(editor.ListBox1), ok ? defaultRows() : mine);
        if (!ok)
            QCOMPARE(editor.ListBox1->ListIndex(), 1);

        closeWindow(&editor);
        // OK writes the 28 default rows; Cancel leaves the file byte for byte.
        QCOMPARE(fileBytes().count('\n'), ok ? 28 : 2);
        if (!ok)
            QCOMPARE(fileBytes(), before);
    }

    // ---- The note picker and preview

    void noteChoices()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        // One blank item, then 100 notes from C0 upward, twelve per octave. A4 sits at 1 + 4·12 +
        // 9 = 58, and D#8 / Eb8 at 1 + 8·12 + 3 = 100.
        QCOMPARE(editor.FreqChoices->count(), 101);
        // The picker starts on the blank item.
        QCOMPARE(editor.FreqChoices->currentIndex(), 0);
        QCOMPARE(editor.FreqChoices->itemText(0), QString());
        QCOMPARE(editor.FreqChoices->itemText(1), QStringLiteral("C0"));
        QCOMPARE(editor.FreqChoices->itemText(58), QStringLiteral("A4"));
        QCOMPARE(editor.FreqChoices->itemText(100), QStringLiteral("D#8 / Eb8"));
    }

    void useNote_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("sharpFlatShown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("frequency");
        // Both names of a two-name item share one frequency; only the text depends on the radio
        // buttons.
        QTest::newRow("sharp name") << "C#3 / Db3" << false << true << "C#3" << 138.59;
        QTest::newRow("flat name") << "C#3 / Db3" << true << true << "Db3" << 138.59;
        QTest::newRow("natural note") << "E2" << false << false << "E2" << 82.41;
        // A one-name note ignores Flat.
        QTest::newRow("natural note, flat left selected") << "A4" << true << false << "A4" << 440.0;
        // The blank item empties the field and zeroes its frequency.
        QTest::newRow("blank item") << "" << false << false << "" << 0.0;
    }
    void useNote()
    {
        QFETCH(QString, item);
        QFETCH(bool, flat);
        QFETCH(bool, sharpFlatShown);
        QFETCH(QString, text);
        QFETCH(double, frequency);
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Note 4 is given a frequency and a name first, so each row proves the pick overwrites
        // both; the blank row shows both are cleared.
        editor.setNoteFrequency(3, 999.0);
        editor.Tone4->setText(QStringLiteral("G4"));
        ::pickNote(editor, 4, item, flat);
        QCOMPARE(!editor.SharpFlat->isHidden(), sharpFlatShown);
        QCOMPARE(editor.Tone4->text(), text);
        QCOMPARE(editor.noteFrequency(3), frequency);
        // Note 1 is untouched, because only the checked field changes.
        QCOMPARE(editor.Tone1->text(), QString());
        QCOMPARE(editor.noteFrequency(0), 0.0);
    }

    // The arrow keys step on through the notes: a choice leaves the focus on the picker.
    void choosingKeepsTheFocus()
    {
        InstrumentEditor& editor = InstrumentEditor::ref();
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.FreqChoices->setFocus();
        // Two Down presses step from the blank item to index 2, and neither choice moves the focus
        // off the picker.
        QTest::keyClick(editor.FreqChoices, Qt::Key_Down);
        QTest::keyClick(editor.FreqChoices, Qt::Key_Down);
        QCOMPARE(editor.FreqChoices->currentIndex(), 2);
        QCOMPARE(QApplication::focusWidget(), editor.FreqChoices);
    }

    void hearNote_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<double>("frequency");
        QTest::newRow("A4") << "A4" << false << 440.0;
        // Both names of A#4 / Bb4 sound at 466.16.
        QTest::newRow("A#4 / Bb4, sharp") << "A#4 / Bb4" << false << 466.16;
        QTest::newRow("A#4 / Bb4, flat") << "A#4 / Bb4" << true << 466.16;
    }
    void hearNote()
    {
        QFETCH(QString, item);
        QFETCH(bool, flat);
        QFETCH(double, frequency);
        MainWindow::ref();
        InstrumentEditor& editor = InstrumentEditor::ref();
        // Clears anything recorded earlier, so the one note played is the only entry.
        RecordingOutput::clear();
        // Hear Note plays the picker's note as chosen; no note field is set first.
        choose(editor, item);
        (flat ? editor.Flat : editor.Sharp)->setChecked(true);
        editor.HearNote->click();

        QCOMPARE(RecordingOutput::played.size(), 1);
        const RecordingOutput::Played& note = RecordingOutput::played.first();
        // The length and rate of the played buffer are fixed, and measuredFrequency must land
        // within 0.05 Hz of the table's value.
        QCOMPARE(note.bytes.size(), 176400);
        QCOMPARE(note.sampleRate, 44100.0);
        QVERIFY(qAbs(measuredFrequency(note.bytes) - frequency) < 0.05);
        // frequency2 holds the frequency just played.
        QCOMPARE(editor.frequency2, frequency);
        // Back 100 ms after the note.
        QVERIFY(!editor.HearNote->isEnabled());
        // Hear Note is disabled while a single-shot timer of 1100 ms runs.
        QVERIFY(editor.noteTimer->isActive() && editor.noteTimer->isSingleShot());
        QCOMPARE(editor.noteTimer->interval(), 1100);
        // Stopping the timer and calling its handler directly re-enables the button without
        // waiting.
        editor.noteTimer->stop();
        editor.noteTimerFired();
        QVERIFY(editor.HearNote->isEnabled());
    }

    // ---- The data file through the window

    void firstRunWritesTheDefaultSet()
    {
        // Fresh preferences leave no file at this point.
        QVERIFY(!QFile::exists(InstrumentFile::path()));
        // Making the editor, with no close at all, is enough to write the default set.
        InstrumentEditor& editor = InstrumentEditor::ref();
        QCOMPARE(listRows(editor.ListBox1), defaultRows());
        const QByteArray bytes = fileBytes();
        QCOMPARE(bytes.count('\n'), 28);
        // The first-run file writes frequencies with two decimals, as "220.00". It runs in name
        // order from Balalaika to Violin.
        QVERIFY(bytes.startsWith("Balalaika\tE3\t164.81\tA3\t220.00\tD4\t293.66\tE4\t329.63\tE4\t329.63\tA4\t440.00\t \n"));
        QVERIFY(bytes.endsWith("\nViolin\tG3\t196.00\tD4\t293.66\tA4\t440.00\tE5\t659.26\t \n"));
        QVERIFY(m_platform->messages.isEmpty());
    }

    void opensTheFileInItsOrder()
    {
        // The file has CR LF endings, an empty line, and a Horn line with no end marker.
        writeFile("Zither\tC4\t261.63\t \r\n\r\nViola\tC3\t130.81\t \r\nHorn\tF3\t174.61\r\n");
        InstrumentEditor& editor = InstrumentEditor::ref();
        // File order is kept (Zither before Viola), the empty line makes no row, and the CR LF is
        // stripped.
        QCOMPARE(listRows(editor.ListBox1), (QStringList{"Zither|C4|261.63| ", "Viola|C3|130.81| ", "Horn|F3|174.61"}));
        // A row without an end marker goes to the main window up to cell 13.
        MainWindow::ref();
        editor.TransferInstrumentData();
        QCOMPARE(listRow(MainWindow::existing()->ListBox2, 2), QStringLiteral("Horn|F3|174.61"));
        // Three rows, as the blank line is skipped here too.
        QCOMPARE(MainWindow::existing()->ListBox2->RowCount(), 3);
    }

    void unreadableFileIsLeftAlone()
    {
        // A directory at the file's path cannot be read as the file.
        QVERIFY(QDir().mkpath(InstrumentFile::path()));
        InstrumentEditor& editor = InstrumentEditor::ref();
        // One message comes at opening, and the defaults stand in for the file.
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.first().contains(QStringLiteral("could not be read")));
        QCOMPARE(listRows(editor.ListBox1), defaultRows());
        editor.close();
        // Closing adds no second message and leaves the directory in place.
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(QFileInfo(InstrumentFile::path()).isDir());
    }

    void unchangedFileIsNotRewritten()
    {
        // CR LF, a Latin-1 line among UTF-8 ones, and fields past the fourteenth: kept as they are while
        // the table is not changed.
        const QByteArray file("Geige \xC3\xBC\tA4\t440\t \r\nViol\xE3o\tE2*\t82.41\t \r\n"
                              "Long\tA1\t55\tA2\t110\tA3\t220\tA4\t440\tA5\t880\tA6\t1760\t \textra\r\n");
        // Opening and closing without a change leaves the bytes untouched: the same CR LF, the
        // same Latin-1 byte and the same extra field.
        writeFile(file);
        closeWindow(&InstrumentEditor::ref());
        QCOMPARE(fileBytes(), file);

        // A change writes the whole table, every name in UTF-8.
        InstrumentEditor& editor = InstrumentEditor::ref();
        // The UTF-8 bytes read as "ü", and the lone Latin-1 byte reads as "ã".
        QCOMPARE(listRows(editor.ListBox1).mid(0, 2), (QStringList{"Geige ü|A4|440| ", "Violão|E2*|82.41| "}));
        // Row 2 is "Long"; deleting it is the change that forces a rewrite.
        editor.ListBox1->setListIndex(2);
        editor.DeleteRow->click();
        closeWindow(&editor);
        // The rewrite uses LF endings and writes "ã" as two UTF-8 bytes.
        QCOMPARE(fileBytes(), QByteArray("Geige \xC3\xBC\tA4\t440\t \nViol\xC3\xA3o\tE2*\t82.41\t \n"));
        QVERIFY(m_platform->messages.isEmpty());
    }

    void fifoInTheFilesPlaceDoesNotHang()
    {
        // Puts a FIFO at the file's path. Opening a FIFO for reading blocks until a writer
        // appears, so reaching the next line shows the editor did not wait on it.
        QCOMPARE(::mkfifo(QFile::encodeName(InstrumentFile::path()).constData(), 0600), 0);
        InstrumentEditor& editor = InstrumentEditor::ref();
        QCOMPARE(listRows(editor.ListBox1), defaultRows());
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.first().contains(QStringLiteral("not an ordinary file")));
        closeWindow(&editor);
        // Closing leaves the FIFO where it is rather than writing a file in its place.
        QVERIFY(QFileInfo(InstrumentFile::path()).exists() && !QFileInfo(InstrumentFile::path()).isFile());
        // Removed here so no FIFO outlives the test.
        QFile::remove(InstrumentFile::path());
    }

    void failedSaveSaysSoOnce()
    {
        const QString path = InstrumentFile::path();
        // Making the editor writes the default set, which is captured as before.
        InstrumentEditor* editor = &InstrumentEditor::ref();
        const QByteArray before = fileBytes();
        // The file's place becomes unusable while the window is open.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        m_platform->confirmAnswer = true;
        // confirmAnswer is true, so the table is cleared, giving a change to save.
        editor->ClearTable->click();
        closeWindow(editor);
        // Exactly one message comes, and it names the path.
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.first().contains(QStringLiteral("could not be saved")));
        QVERIFY(m_platform->messages.first().contains(path));
        QVERIFY(QFileInfo(path).isDir());

        // The same failure is not reported again.
        m_platform->messages.clear();
        // The new editor reads the directory and reports that. Its close follows Use Default Data,
        // confirmed through the same confirmAnswer, and brings no further message, so the total
        // stays at one.
        editor = &InstrumentEditor::ref();
        editor->UseDefaultData->click(); // confirmed, as above
        closeWindow(editor);
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.first().contains(QStringLiteral("could not be read")));

        // Once the place is free again, all is well.
        m_platform->messages.clear();
        // With the directory gone, the next editor finds no file. After its close, the file holds
        // the bytes captured as before, and no message comes.
        QVERIFY(QDir(path).removeRecursively());
        closeWindow(&InstrumentEditor::ref());
        QCOMPARE(fileBytes(), before);
        QVERIFY(m_platform->messages.isEmpty());
    }

    // ---- Start-up and Show Data

    void startUp_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows");
        // An empty QByteArray means no file is written.
        QTest::newRow("no file") << QByteArray() << defaultRows();
        QTest::newRow("with a file") << QByteArray("Zither\tC4\t261.63\t \nAlto\tA4\t440\t \n")
                                     << QStringList{"Zither|C4|261.63| ", "Alto|A4|440| "};
    }
    void startUp()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        if (!file.isEmpty())
            writeFile(file);
        // App::start makes the main window and fills ListBox2 from the file or from the default
        // set.
        App::instance().start();
        // Filled before the event loop has shown anything.
        MainWindow* main = MainWindow::existing();
        QVERIFY(main);
        QCOMPARE(listRows(main->ListBox2), rows);
        // The editor already exists after start, but hidden.
        InstrumentEditor* editor = &App::instance().instrumentEditor();
        QVERIFY(!editor->isVisible());

        // Show Data brings up the same editor at top 70.
        App::instance()._InstrumentDataShow_Action();
        // existing() returns the same object, so Show Data reuses the editor rather than making a
        // new one.
        QCOMPARE(InstrumentEditor::existing(), editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->Top(), 70);

        // Edits reach the file and the main window when the editor closes; the next Show Data reads them.
        editor->IName->setText(QStringLiteral("Accordion"));
        // "Accordion" sorts before every row of both sets, so it lands in row 0.
        pickNote(*editor, 1, QStringLiteral("C4"));
        editor->AddRow->click();
        closeWindow(editor);
        // Closing destroyed the editor.
        QVERIFY(!InstrumentEditor::existing());
        QCOMPARE(main->ListBox2->Cell(0, 0), QStringLiteral("Accordion"));
        App::instance()._InstrumentDataShow_Action();
        // The second Show Data makes a new editor, which reads the file the close wrote.
        editor = InstrumentEditor::existing();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->ListBox1->Cell(0, 0), QStringLiteral("Accordion"));
        // One more row than at start.
        QCOMPARE(editor->ListBox1->RowCount(), rows.size() + 1);
    }

    // A file that cannot be read gives the default instruments at start, says so once, and is left alone;
    // the editor is still not made, and when it is, it shows what was read at start without a second message.
    void unreadableFileAtStart()
    {
        const QString path = InstrumentFile::path();
        QVERIFY(QDir().mkpath(path));
        App::instance().start();
        QCOMPARE(listRows(MainWindow::existing()->ListBox2), defaultRows());
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.first().contains(QStringLiteral("could not be read")));
        // start fills the main window without making the editor.
        QVERIFY(!InstrumentEditor::existing());
        App::instance()._InstrumentDataShow_Action();
        // The editor shows the same default rows, and the message count stays at one.
        QCOMPARE(listRows(InstrumentEditor::existing()->ListBox1), defaultRows());
        QCOMPARE(m_platform->messages.size(), 1);
        closeWindow(InstrumentEditor::existing());
        QVERIFY(QFileInfo(path).isDir());
        // Removes the directory to free the path.
        QVERIFY(QDir(path).removeRecursively());
    }

    // A first run whose write failed at start tries again at quit, though the editor was never made.
    void firstRunSaveIsTriedAgainAtQuit()
    {
        // The preferences folder's place is taken by a file: no instrument file, and none can be written.
        const QString folder = QFileInfo(InstrumentFile::path()).absolutePath();
        // Removes the preferences folder and puts an ordinary file of the same name in its place.
        QVERIFY(QDir(folder).removeRecursively());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // start falls back on the default set and reports that the save failed.
        App::instance().start();
        QCOMPARE(listRows(MainWindow::existing()->ListBox2), defaultRows());
        QVERIFY(m_platform->messages.join('\n').contains(QStringLiteral("could not be saved")));
        // The folder is restored before quitting.
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        // quitProgram writes the 28 default lines into the restored folder, and the editor is
        // still never made.
        App::instance().quitProgram();
        QVERIFY(!InstrumentEditor::existing());
        QCOMPARE(fileBytes().count('\n'), 28);
    }

    void quitSavesTheHiddenEditor()
    {
        App::instance().start();
        // This is the hidden editor made by start; edits go to it without showing it.
        InstrumentEditor* editor = &App::instance().instrumentEditor();
        // Row 0 is Balalaika.
        editor->ListBox1->setListIndex(0);
        editor->DeleteRow->click();
        // Quitting saves the hidden editor's deletion: 27 lines, with "Banjo, 5 string" now first.
        App::instance().quitProgram();
        QCOMPARE(fileBytes().count('\n'), 27);
        QVERIFY(fileBytes().startsWith("Banjo, 5 string\t"));
    }
};

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because a Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestInstruments)
#include "tst_instruments.moc"
