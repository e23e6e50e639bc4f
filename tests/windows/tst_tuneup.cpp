// The tune-up panel: pitch reference, note table, instrument walk-through, waveforms and the end of a
// note. Notes go to a recording output; timers are checked and fired, never waited for.
#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/PitchReference.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "logic/text/TextNumbers.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolTip>
#include <QtTest>

namespace {

const QString kEnd = QStringLiteral(" ");

// Adds an instrument to those the program offers, which the main window's instrument list shows.
void addInstrument(const QStringList& cells)
{
    InstrumentModel& instruments = InstrumentModel::instance();
    QList<InstrumentModel::Row> rows = instruments.rows();
    rows << cells;
    instruments.setRows(rows);
}

const QStringList kGuitar = {"Guitar", "E2*", "82.41", "A2", "110.00", "D3", "146.83",
                             "G3", "196.00", "B3", "246.94", "E4", "329.63", kEnd};
const QStringList kTrumpet = {"Trumpet, Bb", "Bb4", "466.16", kEnd, "", "", "", "", "", "", "", "", "", ""};
const QStringList kViolin = {"Violin", "G3", "196.00", "D4", "293.66", "A4", "440.00", "E5", "659.26", kEnd,
                             "", "", "", ""};

double lastPlayedFrequency()
{
    return measuredFrequency(RecordingOutput::played.last().bytes);
}

} // namespace

class TestTuneUp : public QObject {
    Q_OBJECT

    CleanPreferences prefs;
    FakePlatform platform;
    MainWindow* w = nullptr;

    void clickRow(ListBox* list, int row)
    {
        list->scrollToItem(list->item(row, 0));
        const QRect place = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }
    // Plays and lets the note end, as 3.1 s later.
    void playAndFinish()
    {
        QVERIFY(w->PlayNote->isEnabled());
        w->PlayNote->click();
        QVERIFY(w->noteTimer->isActive());
        w->noteTimer->stop();
        w->noteTimerFired();
    }
    void chooseInstrument(int row)
    {
        w->SelectInstrument->setChecked(true);
        clickRow(w->ListBox2, row);
    }

private slots:
    void init()
    {
        RecordingOutput::install();
        platform.messages.clear();
        w = &MainWindow::ref();
        w->TuneUpMode->click();
        addInstrument(kGuitar);
        addInstrument(kTrumpet);
        addInstrument(kViolin);
    }
    void cleanup()
    {
        resetProgram();
        w = nullptr;
    }

    void noteTable_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("frequency");
        QTest::newRow("C0") << 0 << "C0" << "16.35";
        QTest::newRow("C#0") << 1 << "C#0 / Db0" << "17.32";
        QTest::newRow("A#3") << 46 << "A#3 / Bb3" << "233.08";
        QTest::newRow("middle C") << 48 << "C4" << "261.63";
        QTest::newRow("A4") << 57 << "A4" << "440.00";
        QTest::newRow("last") << 99 << "D#8 / Eb8" << "4978.03";
    }
    void noteTable()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        QFETCH(QString, frequency);
        QCOMPARE(w->ListBox1->RowCount(), 100);
        QCOMPARE(w->ListBox1->Cell(row, 0), name);
        QCOMPARE(w->ListBox1->Cell(row, 1), frequency);
        QCOMPARE(w->ListBox1->item(row, 1)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
    }

    // The whole text is read: a number, the unit optional, spaces around ignored, 398 … 445 Hz.
    void parseReference_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // 0: refused
        QTest::newRow("item") << "442 Hz" << 442;
        QTest::newRow("number") << "415" << 415;
        QTest::newRow("spaces around") << "  415 \t" << 415;
        QTest::newRow("unit without space") << "440hz" << 440;
        QTest::newRow("decimals dropped") << "441.7 Hz" << 441;
        QTest::newRow("lowest") << "398" << 398;
        QTest::newRow("highest") << "445.0" << 445;
        QTest::newRow("just below") << "397.9" << 0;
        QTest::newRow("just above") << "445.1" << 0;
        QTest::newRow("four digits") << "4400" << 0;
        QTest::newRow("many digits") << "44000000000000000000000" << 0;
        QTest::newRow("trailing letters") << "442abc" << 0;
        QTest::newRow("space inside") << "4 40" << 0;
        QTest::newRow("sign") << "+440" << 0;
        QTest::newRow("exponent") << "4.4e2" << 0;
        QTest::newRow("unit only") << "Hz" << 0;
        QTest::newRow("point only") << "." << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void parseReference()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(PitchReference::parse(text).value_or(0), value);
    }

    // The A4 choice plays the pitch reference the box holds; one it refuses gets the range message.
    void reference_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("plays"); // 0: refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("item 415") << "415 Hz" << 415.0 << "415 Hz";
        QTest::newRow("typed 442") << "442" << 442.0 << "442 Hz";
        QTest::newRow("fraction cut") << "441.7 Hz" << 441.0 << "441 Hz";
        QTest::newRow("four digits") << "4400" << 0.0 << "4400";
        QTest::newRow("leading space") << " 415" << 415.0 << "415 Hz";
        QTest::newRow("lowest") << "398 Hz" << 398.0 << "398 Hz";
        QTest::newRow("highest") << "445" << 445.0 << "445 Hz";
        QTest::newRow("too low") << "397" << 0.0 << "397";
        QTest::newRow("too high") << "446" << 0.0 << "446";
        QTest::newRow("word") << "abc" << 0.0 << "abc";
        QTest::newRow("empty") << "" << 0.0 << "";
    }
    void reference()
    {
        QFETCH(QString, typed);
        QFETCH(double, plays);
        QFETCH(QString, shown);
        w->A4Freq->setCurrentText(typed);
        w->PlayNote->click();
        QCOMPARE(w->A4Freq->currentText(), shown);
        if (plays == 0) {
            QCOMPARE(platform.messages, QStringList{"Frequency must be greater than 397 and less than 446 Hz!"});
            QVERIFY(RecordingOutput::played.isEmpty());
            QVERIFY(w->PlayNote->isEnabled());
            QVERIFY(!w->noteTimer->isActive());
            return;
        }
        QVERIFY(platform.messages.isEmpty());
        QCOMPARE(RecordingOutput::played.size(), 1);
        QCOMPARE(RecordingOutput::played[0].sampleRate, 44100.0);
        QCOMPARE(RecordingOutput::played[0].bytes.size(), 529200);
        QVERIFY(qAbs(lastPlayedFrequency() - plays) < 0.01);
    }

    void notePicks()
    {
        w->SelectNote->setChecked(true);
        QVERIFY(!w->PlayNote->isEnabled());
        QVERIFY(w->ListBox1->isVisible() && !w->Notation->isVisible() && !w->A4Freq->isVisible());
        QCOMPARE(w->Banner->text(), QString(21, u' ') + "Note" + QString(33, u' ') + "Frequency (Hz)");

        clickRow(w->ListBox1, 46);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("A#3 / Bb3"));
        QCOMPARE(w->tuneUp.tableRow(), 46);
        QCOMPARE(w->ListBox1->ListIndex(), -1);
        QVERIFY(w->ListBox1->selectedItems().isEmpty());
        QVERIFY(w->PlayNote->isEnabled());
        QCOMPARE(RecordingOutput::quiets, 1);

        // The table is the 440 Hz table whatever the reference says.
        w->A4Freq->setCurrentText("415 Hz");
        clickRow(w->ListBox1, 57);
        w->PlayNote->click();
        QVERIFY(qAbs(lastPlayedFrequency() - 440.0) < 0.01);
        QCOMPARE(w->A4Freq->currentText(), QStringLiteral("415 Hz"));

        // The same row again is a new pick: it stops the note and enables Play Note at once.
        clickRow(w->ListBox1, 57);
        QCOMPARE(RecordingOutput::quiets, 3);
        QVERIFY(w->PlayNote->isEnabled());

        // Back to the A4 choice: Play Note at once, and the pitch reference again.
        w->Anote->setChecked(true);
        QVERIFY(w->PlayNote->isEnabled());
        QVERIFY(w->SelectedNote->text().isEmpty());
        QVERIFY(w->Notation->isVisible() && !w->ListBox1->isVisible() && !w->Banner->isVisible());
        w->PlayNote->click();
        QVERIFY(qAbs(lastPlayedFrequency() - 415.0) < 0.01);
    }

    // The arrow keys go on from the row last picked, as a click would, in both lists.
    void arrowKeysPickTheNextRow()
    {
        w->SelectNote->setChecked(true);
        clickRow(w->ListBox1, 2);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("D0"));
        QTest::keyClick(w->ListBox1, Qt::Key_Down);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("D#0 / Eb0"));
        QTest::keyClick(w->ListBox1, Qt::Key_Down);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("E0"));
        QTest::keyClick(w->ListBox1, Qt::Key_Up);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("D#0 / Eb0"));
        QCOMPARE(w->tuneUp.tableRow(), 3);
        QCOMPARE(w->ListBox1->ListIndex(), -1);

        chooseInstrument(0);
        QCOMPARE(w->Instr->text(), QStringLiteral("Guitar"));
        QTest::keyClick(w->ListBox2, Qt::Key_Down);
        QCOMPARE(w->Instr->text(), QStringLiteral("Trumpet, Bb"));
        QCOMPARE(w->tuneUp.instrumentRow(), 1);
        QCOMPARE(w->ListBox2->ListIndex(), -1);
    }

    // The pitch reference box selects the item it shows, so its drop-down and arrow keys start there.
    void referenceBoxSelectsWhatItShows()
    {
        QCOMPARE(w->A4Freq->currentText(), QStringLiteral("440 Hz"));
        QCOMPARE(w->A4Freq->currentIndex(), w->A4Freq->findText(QStringLiteral("440 Hz")));
        QTest::keyClick(w->A4Freq, Qt::Key_Down);
        QCOMPARE(w->A4Freq->currentText(), QStringLiteral("442 Hz"));

        // A typed reference that matches an item selects it once played; one that matches none selects none.
        w->A4Freq->setEditText(QStringLiteral("415"));
        playAndFinish();
        QCOMPARE(w->A4Freq->currentText(), QStringLiteral("415 Hz"));
        QCOMPARE(w->A4Freq->currentIndex(), w->A4Freq->findText(QStringLiteral("415 Hz")));
        w->A4Freq->setEditText(QStringLiteral("441.7"));
        w->PlayNote->click();
        QCOMPARE(w->A4Freq->currentText(), QStringLiteral("441 Hz"));
        QCOMPARE(w->A4Freq->currentIndex(), -1);
    }

    // A name longer than its label ends in "…" inside the label's own size and shows whole as a tooltip;
    // a name that fits is drawn as it is and has none. The instrument list does the same for its cells.
    void longNamesElided()
    {
        const QString longName = QStringLiteral("Double bass, 5 string extended");
        addInstrument({longName, "C#1*", "34.65", kEnd, "", "", "", "", "", "", "", "", "", ""});
        chooseInstrument(w->ListBox2->RowCount() - 1);
        playAndFinish();
        const auto toolTipOf = [](QWidget* widget, QPoint at) {
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
            QApplication::sendEvent(widget, &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };

        auto* instr = qobject_cast<ElidedLabel*>(w->Instr);
        auto* note = qobject_cast<ElidedLabel*>(w->InstrNote);
        QVERIFY(instr && note);
        QCOMPARE(instr->text(), longName);
        QCOMPARE(instr->size(), QSize(100, 20));
        QVERIFY(instr->shownText().endsWith(u'…'));
        QVERIFY(instr->fontMetrics().horizontalAdvance(instr->shownText()) <= instr->width());
        QCOMPARE(toolTipOf(instr, instr->rect().center()), longName);
        QCOMPARE(note->text(), QStringLiteral("C#1*"));
        QCOMPARE(note->size(), QSize(24, 20));
        QVERIFY(note->fontMetrics().horizontalAdvance(note->shownText()) <= note->width());
        if (note->shownText() != note->text())
            QCOMPARE(toolTipOf(note, note->rect().center()), QStringLiteral("C#1*"));

        const int row = w->ListBox2->RowCount() - 1;
        const QRect cell = w->ListBox2->visualRect(w->ListBox2->model()->index(row, 0));
        QCOMPARE(toolTipOf(w->ListBox2->viewport(), cell.center()), longName);

        chooseInstrument(0);
        QCOMPARE(instr->shownText(), QStringLiteral("Guitar"));
        QCOMPARE(toolTipOf(instr, instr->rect().center()), QString());
        QCOMPARE(toolTipOf(w->ListBox2->viewport(), w->ListBox2->visualRect(w->ListBox2->model()->index(0, 0)).center()),
                 QString());
    }

    // Tab and Shift+Tab leave the note table, the arrows move inside it; Return plays the row picked, as
    // a double click does.
    void noteTableByKeyboard()
    {
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->SelectNote->setChecked(true);
        ListBox* table = w->ListBox1;
        clickRow(table, 57);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(table));
        QTest::keyClick(table, Qt::Key_Down);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("A#4 / Bb4"));
        QVERIFY(RecordingOutput::played.isEmpty());
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(RecordingOutput::played.size(), 1);
        QVERIFY(qAbs(lastPlayedFrequency() - 466.16) < 0.01);
        w->noteTimer->stop();
        w->noteTimerFired();

        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != table);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w->PlayNote));
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != table);

        table->scrollTo(table->model()->index(48, 0));
        // A double click as the window system gives it: a click, then the double click.
        const QPoint c4 = table->visualRect(table->model()->index(48, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, c4);
        QCOMPARE(RecordingOutput::played.size(), 1);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, c4);
        QCOMPARE(w->SelectedNote->text(), QStringLiteral("C4"));
        QCOMPARE(RecordingOutput::played.size(), 2);
        QVERIFY(qAbs(lastPlayedFrequency() - 261.63) < 0.01);
    }

    void lowNoteWarning_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("warns");
        QTest::newRow("G2, 98.00 Hz") << 31 << true;
        QTest::newRow("G#2 / Ab2, 103.83 Hz") << 32 << false;
        QTest::newRow("C0") << 0 << true;
    }
    void lowNoteWarning()
    {
        QFETCH(int, row);
        QFETCH(bool, warns);
        w->Square->setChecked(true); // whatever the waveform
        w->SelectNote->setChecked(true);
        clickRow(w->ListBox1, row);
        w->PlayNote->click();
        QCOMPARE(w->Warning->isVisible(), warns);
        clickRow(w->ListBox1, 57); // each pick hides it
        QVERIFY(!w->Warning->isVisible());
    }

    void guitarWalkThrough()
    {
        w->SelectInstrument->setChecked(true);
        QVERIFY(!w->PlayNote->isEnabled());
        QVERIFY(w->NextNote->isHidden());
        QVERIFY(w->ListBox2->isVisible() && !w->ListBox1->isVisible() && !w->A4Freq->isVisible());
        QCOMPARE(w->Banner->text(), QString(7, u' ') + "Instrument" + QString(12, u' ') + QString(13, u'-') + "Notes" +
                                        QString(13, u'-'));
        clickRow(w->ListBox2, 0);
        QCOMPARE(w->Instr->text(), QStringLiteral("Guitar"));
        QCOMPARE(w->tuneUp.instrumentRow(), 0);
        QCOMPARE(w->tuneUp.noteIndex(), 0);
        QVERIFY(w->ListBox2->selectedItems().isEmpty());
        QVERIFY(w->InstrNote->text().isEmpty());
        QVERIFY(w->PlayNote->isEnabled());

        w->PlayNote->click();
        QCOMPARE(w->InstrNote->text(), QStringLiteral("E2*"));
        QVERIFY(w->Warning->isVisible());
        QVERIFY(!w->PlayNote->isEnabled() && !w->NextNote->isEnabled());
        QVERIFY(w->NextNote->isVisible());
        QVERIFY(qAbs(lastPlayedFrequency() - 82.41) < 0.01);
        // Both buttons come back when the timer fires, 3.1 s after the press.
        QCOMPARE(w->noteTimer->interval(), 3100);
        QVERIFY(w->noteTimer->isSingleShot());
        w->noteTimer->stop();
        w->noteTimerFired();
        QVERIFY(w->PlayNote->isEnabled() && w->NextNote->isEnabled());

        const QStringList names = {"A2", "D3", "G3", "B3", "E4"};
        const double hz[] = {110.0, 146.83, 196.0, 246.94, 329.63};
        for (int k = 0; k < names.size(); ++k) {
            w->NextNote->click();
            QCOMPARE(w->InstrNote->text(), names[k]);
            QVERIFY(!w->Warning->isVisible());
            QVERIFY(qAbs(lastPlayedFrequency() - hz[k]) < 0.01);
            QCOMPARE(w->NextNote->isVisible(), k < names.size() - 1);
            w->noteTimer->stop();
            w->noteTimerFired();
        }
        QCOMPARE(w->tuneUp.noteIndex(), 5);
        QCOMPARE(RecordingOutput::played.size(), 6);
        // Play Note repeats the last note.
        playAndFinish();
        QCOMPARE(w->InstrNote->text(), QStringLiteral("E4"));
        QVERIFY(w->NextNote->isHidden());
        QVERIFY(qAbs(lastPlayedFrequency() - 329.63) < 0.01);
    }

    void oneNoteInstrument()
    {
        chooseInstrument(1);
        QCOMPARE(w->Instr->text(), QStringLiteral("Trumpet, Bb"));
        playAndFinish();
        QCOMPARE(w->InstrNote->text(), QStringLiteral("Bb4"));
        QVERIFY(w->NextNote->isHidden());
        QVERIFY(qAbs(lastPlayedFrequency() - 466.16) < 0.01);
        // Even a press from code does not step past the end marker.
        w->NextNote->click();
        QCOMPARE(w->tuneUp.noteIndex(), 0);
        QCOMPARE(RecordingOutput::played.size(), 1);
    }

    void repickWhileSounding_data()
    {
        QTest::addColumn<int>("again");
        QTest::newRow("same instrument") << 2;
        QTest::newRow("another instrument") << 0;
    }
    void repickWhileSounding()
    {
        QFETCH(int, again);
        chooseInstrument(2);
        playAndFinish();
        w->NextNote->click(); // D4 sounds
        QCOMPARE(w->tuneUp.noteIndex(), 1);
        const int quietsBefore = RecordingOutput::quiets;
        clickRow(w->ListBox2, again);
        QCOMPARE(RecordingOutput::quiets, quietsBefore + 1);
        QCOMPARE(w->tuneUp.noteIndex(), 0);
        QCOMPARE(w->tuneUp.instrumentRow(), again);
        QVERIFY(w->NextNote->isHidden());
        QVERIFY(w->InstrNote->text().isEmpty());
        QVERIFY(w->PlayNote->isEnabled());
        w->PlayNote->click();
        QCOMPARE(w->InstrNote->text(), w->ListBox2->Cell(again, 1));
        QVERIFY(qAbs(lastPlayedFrequency() - numericValue(w->ListBox2->Cell(again, 2))) < 0.01);
    }

    void waveformChangeWhileSounding_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("wave");
        QTest::newRow("square") << "Square" << int(Waveform::Square);
        QTest::newRow("triangle") << "Triangle" << int(Waveform::Triangle);
        QTest::newRow("sawtooth") << "Sawtooth" << int(Waveform::Sawtooth);
    }
    void waveformChangeWhileSounding()
    {
        QFETCH(QString, button);
        QFETCH(int, wave);
        chooseInstrument(0);
        w->PlayNote->click();
        w->beatTimer->start();
        const int quietsBefore = RecordingOutput::quiets;
        w->findChild<QRadioButton*>(button)->setChecked(true);
        QCOMPARE(RecordingOutput::quiets, quietsBefore + 1);
        QVERIFY(!w->beatTimer->isActive());
        QVERIFY(w->PlayNote->isEnabled() && w->NextNote->isEnabled());

        w->PlayNote->click();
        SampleBuffer expected = SampleBuffer::forSeconds(3.0);
        generate(Waveform(wave), 82.41, expected);
        QCOMPARE(RecordingOutput::played.last().bytes, expected.bytes());
        QCOMPARE(w->data1.bytes(), expected.bytes());
        // Back to the sine, which the table-note and A4 choices use as well.
        w->Sine->setChecked(true);
        w->Anote->setChecked(true);
        w->PlayNote->click();
        GenerateSine(440.0, expected);
        QCOMPARE(RecordingOutput::played.last().bytes, expected.bytes());
    }

    // Play Note stays disabled while the choice has nothing to play, whatever re-enables the buttons.
    void nothingToPlayKeepsPlayNoteDisabled()
    {
        w->PlayNote->click(); // A4 sounds
        w->SelectNote->setChecked(true);
        w->noteTimer->stop();
        w->noteTimerFired();
        QVERIFY(!w->PlayNote->isEnabled());
        w->Sawtooth->setChecked(true);
        QVERIFY(!w->PlayNote->isEnabled());
        w->SelectInstrument->setChecked(true);
        w->Square->setChecked(true);
        QVERIFY(!w->PlayNote->isEnabled());
        clickRow(w->ListBox2, 0);
        QVERIFY(w->PlayNote->isEnabled());
    }

    // Rows of a hand-edited file: short rows, no end marker, frequencies that are empty, not numbers or
    // cannot sound. Such a frequency gives way to the note table's for the note's name; a note whose name
    // the table does not know either is skipped, and the user told once.
    void handEditedRows_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QStringList>("names");   // note names the walk shows, in order
        QTest::addColumn<QList<double>>("hertz"); // their frequencies, 0 for a skipped note
        QTest::newRow("two notes, nothing after")
            << QStringList{"Bass", "E1*", "41.20", "A1*", "55.00"} << QStringList{"E1*", "A1*"} << QList<double>{41.2, 55.0};
        QTest::newRow("name only") << QStringList{"Nothing"} << QStringList{""} << QList<double>{0};
        QTest::newRow("name and note name") << QStringList{"Half", "C4"} << QStringList{"C4"} << QList<double>{261.63};
        QTest::newRow("six notes, no end marker")
            << QStringList{"Six", "C3", "130.81", "D3", "146.83", "E3", "164.81", "F3", "174.61", "G3", "196.00", "A3", "220.00"}
            << QStringList{"C3", "D3", "E3", "F3", "G3", "A3"} << QList<double>{130.81, 146.83, 164.81, 174.61, 196.0, 220.0};
        QTest::newRow("empty and non-numeric frequencies")
            << QStringList{"Odd", "C4", "", "D4", "abc", "E4", "329.63", kEnd}
            << QStringList{"C4", "D4", "E4"} << QList<double>{261.63, 293.66, 329.63};
        QTest::newRow("frequencies that cannot sound")
            << QStringList{"Wild", "A4", "-5", "E5*", "1e20", "Bb3", "1e308", "C#4 / Db4", "30000", "Zz", "-5", "Qq", "0", kEnd}
            << QStringList{"A4", "E5*", "Bb3", "C#4 / Db4", "Zz", "Qq"} << QList<double>{440.0, 659.26, 233.08, 277.18, 0, 0};
        QTest::newRow("a note in the end marker's cell")
            << QStringList{"Seven", "C3", "130.81", "D3", "146.83", "E3", "164.81", "F3", "174.61", "G3", "196.00", "A3", "220.00",
                           "B3"}
            << QStringList{"C3", "D3", "E3", "F3", "G3", "A3", "B3"} << QList<double>{130.81, 146.83, 164.81, 174.61, 196.0, 220.0, 246.94};
    }
    void handEditedRows()
    {
        QFETCH(QStringList, cells);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, hertz);
        InstrumentModel::instance().setRows({cells});
        chooseInstrument(0);
        QCOMPARE(w->Instr->text(), cells[0]);
        qsizetype played = 0;
        for (int k = 0; k < names.size(); ++k) {
            if (k == 0)
                w->PlayNote->click();
            else
                w->NextNote->click();
            QCOMPARE(w->InstrNote->text(), names[k]);
            if (hertz[k] == 0) {
                QCOMPARE(RecordingOutput::played.size(), played);
                QVERIFY(w->PlayNote->isEnabled());
            } else {
                QCOMPARE(RecordingOutput::played.size(), ++played);
                QVERIFY(qAbs(lastPlayedFrequency() - hertz[k]) < 0.01);
            }
            QCOMPARE(w->NextNote->isVisible(), k < names.size() - 1);
            w->noteTimer->stop();
            w->noteTimerFired();
        }
        w->NextNote->click(); // at the last note, from code: nothing
        QCOMPARE(RecordingOutput::played.size(), played);
        const bool skipped = hertz.contains(0.0);
        QCOMPARE(platform.messages.size(), skipped ? 1 : 0);
        if (skipped)
            QVERIFY(platform.messages.first().contains(QStringLiteral("\u201C%1\u201D").arg(names[hertz.indexOf(0.0)])));
    }

    // The instrument editor refills the list (all rows removed, then added) while an instrument is
    // chosen.
    // New rows (the editor closed): the picked instrument is followed to where it now stands, with its
    // note; one that is gone is dropped.
    void listReplaced_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<int>("foundAt"); // -1: gone
        // Before: Guitar, Trumpet, Violin; after: the first rowsAfter of Violin, Guitar, Trumpet.
        QTest::newRow("moved up") << 2 << 3 << 0;
        QTest::newRow("moved down") << 0 << 2 << 1;
        QTest::newRow("gone") << 1 << 2 << -1;
        QTest::newRow("emptied") << 0 << 0 << -1;
    }
    void listReplaced()
    {
        QFETCH(int, chosen);
        QFETCH(int, rowsAfter);
        QFETCH(int, foundAt);
        const QList<QStringList> before = {kGuitar, kTrumpet, kViolin};
        chooseInstrument(chosen);
        playAndFinish();
        const QList<QStringList> newList = {kViolin, kGuitar, kTrumpet};
        InstrumentModel::instance().setRows(newList.first(rowsAfter));
        // A press before the list is checked plays the same instrument, or nothing when it is gone.
        w->PlayNote_Action();
        QCOMPARE(RecordingOutput::played.size(), foundAt < 0 ? 1 : 2);
        QCoreApplication::processEvents();
        if (foundAt < 0) {
            QVERIFY(!w->PlayNote->isEnabled());
            QVERIFY(w->Instr->text().isEmpty() && w->InstrNote->text().isEmpty());
            QVERIFY(w->NextNote->isHidden());
            w->noteTimerFired();
            QVERIFY(!w->PlayNote->isEnabled());
            if (rowsAfter > 0) {
                clickRow(w->ListBox2, 0);
                QVERIFY(w->PlayNote->isEnabled());
            }
            return;
        }
        // The same instrument and note, shown where it now stands: what is shown is what plays.
        QCOMPARE(w->ListBox2->ListIndex(), foundAt);
        QCOMPARE(w->Instr->text(), before[chosen][0]);
        QCOMPARE(w->InstrNote->text(), before[chosen][1]);
        QVERIFY(qAbs(lastPlayedFrequency() - numericValue(before[chosen][2])) < 0.01);
    }

    void metronomeModeResetsTheChoice()
    {
        chooseInstrument(0);
        w->PlayNote->click();
        w->MetronomeMode->click();
        QVERIFY(w->Anote->isChecked());
        QVERIFY(w->Instr->text().isEmpty() && w->InstrNote->text().isEmpty());
        QVERIFY(!w->ListBox2->isVisible());
        QVERIFY(w->NextNote->isHidden());
    }
};

QTEST_MAIN(TestTuneUp)
#include "tst_tuneup.moc"
