// The tune-up panel of the main window: pitch reference, note table, instrument list and playing notes.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/NoteTable.h"
#include "logic/notes/PitchReference.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/text/TextNumbers.h"
#include "logic/sound/SampleRate.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The banner's heading while the note table is the choice. SelectInstrument_Action swaps in the
// instrument heading below.
const QString kNoteHeading = QStringLiteral("                     Note                                 Frequency (Hz)");
const QString kInstrumentHeading = QStringLiteral("       Instrument            -------------Notes-------------");

// Tells the tone output, when there is one, to go quiet. It is called before a new pick is taken
// and when the waveform changes.
void quiet()
{
    if (Module1::Output)
        Module1::Output->Quiet();
}

} // namespace

// Wires the tune-up controls. A radio button emits toggled both for the button turned off and for
// the one turned on, so each handler runs only on true.
void Window1::connectTuneUp()
{
    connect(Anote, &QRadioButton::toggled, this, [this](bool on) { if (on) Anote_Action(); });
    connect(SelectNote, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectNote_Action(); });
    connect(SelectInstrument, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectInstrument_Action(); });
    connect(Sine, &QRadioButton::toggled, this, [this](bool on) { if (on) Sine_Action(); });
    connect(Square, &QRadioButton::toggled, this, [this](bool on) { if (on) Square_Action(); });
    connect(Triangle, &QRadioButton::toggled, this, [this](bool on) { if (on) Triangle_Action(); });
    connect(Sawtooth, &QRadioButton::toggled, this, [this](bool on) { if (on) Sawtooth_Action(); });
    connect(A4Freq, &QComboBox::currentIndexChanged, this, &Window1::A4Freq_Change);
    connect(PlayNote, &QPushButton::clicked, this, &Window1::PlayNote_Action);
    connect(NextNote, &QPushButton::clicked, this, &Window1::NextNote_Action);
    // The instrument list shows the instrument model's rows, whenever they change.
    const InstrumentModel* rows = &InstrumentModel::instance();
    // Each of the model's three change signals rebuilds the whole list from the model's rows.
    connect(rows, &InstrumentModel::rowsReplaced, this, &Window1::fillInstrumentList);
    connect(rows, &InstrumentModel::rowChanged, this, &Window1::fillInstrumentList);
    connect(rows, &InstrumentModel::rowRemoved, this, &Window1::fillInstrumentList);

    // A pick is taken the moment a row is selected, while its choice is active (its timer runs); the
    // timers still poll, so a selection made some other way is taken at the next tick.
    ListBox1.setMaker([this] { return makeNoteTable(); }, [this](ListBox* list) {
        connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
            if (Timer2->isActive())
                Timer2_Action();
        });
        ListBox1_Open();
    });
    ListBox2.setMaker([this] { return makeInstrumentList(); }, [this](ListBox* list) {
        fillInstrumentList();
        connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
            if (Timer3->isActive())
                Timer3_Action();
        });
        // The instrument editor refills the list by emptying it and adding rows; once it is done, check
        // that the chosen instrument is still there.
        QAbstractItemModel* instruments = list->model();
        // These signals can come many times while the list is refilled. scheduleInstrumentCheck
        // folds them into a single queued check.
        connect(instruments, &QAbstractItemModel::rowsRemoved, this, &Window1::scheduleInstrumentCheck);
        connect(instruments, &QAbstractItemModel::modelReset, this, &Window1::scheduleInstrumentCheck);
    });
    connect(Timer2, &QTimer::timeout, this, &Window1::Timer2_Action);
    connect(Timer3, &QTimer::timeout, this, &Window1::Timer3_Action);
    connect(Timer4, &QTimer::timeout, this, &Window1::Timer4_Action);
}

// ---- Pitch reference and note table -------------------------------------------------------------

void Window1::ListBox1_Open()
{
    // Rebuilt from scratch on each open. Each NoteTable row gives its name in column 0 and its
    // frequency text in column 1, which setCell adds when needed. Timer2_Action reads the
    // frequency back from that column.
    ListBox1->DeleteAllRows();
    for (const NoteTable::Row& row : NoteTable::rows()) {
        ListBox1->AddRow(row.name);
        ListBox1->setCell(ListBox1->RowCount() - 1, 1, row.frequency);
    }
    // Two equal halves of the viewport, reapplied on each resize.
    ListBox1->setColumnWidths(QStringLiteral("50%,50%"));
    ListBox1->setColumnAlignment(0, Qt::AlignHCenter);
    ListBox1->setColumnAlignment(1, Qt::AlignHCenter);
}

// The fixed A reference choice hides both tables and resets frequency1 to 440 until checkReference
// reads the combo box on play. No pick is needed, so Play is enabled at once and both pick timers
// stop.
void Window1::Anote_Action()
{
    frequency1 = 440.0;
    ListBox1->hide();
    ListBox2->hide();
    Banner->hide();
    Notation->show();
    SelectedNote->clear();
    Instr->clear();
    InstrNote->clear();
    A4Freq->show();
    notePicked = false;
    instrumentChosen = false;
    PlayNote->setEnabled(true);
    NextNote->hide();
    Timer2->stop();
    Timer3->stop();
}

void Window1::SelectNote_Action()
{
    // A row left selected from before is cleared first. Otherwise Timer2, started at the end,
    // would take it as a pick on its first tick.
    ListBox1->setListIndex(-1);
    SelectedNote->clear();
    Banner->setText(kNoteHeading);
    Banner->show();
    Notation->hide();
    ListBox1->show();
    ListBox2->hide();
    A4Freq->hide();
    Instr->clear();
    InstrNote->clear();
    NextNote->hide();
    notePicked = false;
    instrumentChosen = false;
    // Play stays off until Timer2_Action takes a row.
    PlayNote->setEnabled(false);
    Timer3->stop();
    update();
    Timer2->start();
}

void Window1::A4Freq_Change() { ComboBox1->setFocus(); }

// Takes the selected note-table row as the pick. It quiets the output and keeps the row in
// Module1::NoteRowSelected for tableNoteWarning. It then reads frequency1 from column 1 and clears
// the selection, so the next poll sees -1 and does not take the same pick again.
void Window1::Timer2_Action()
{
    const int row = ListBox1->ListIndex();
    if (row < 0)
        return;
    quiet();
    Warning->hide();
    Module1::NoteRowSelected = row;
    frequency1 = numericValue(ListBox1->Cell(row, 1));
    SelectedNote->setText(ListBox1->Cell(row, 0));
    SelectedNote->update();
    notePicked = true;
    PlayNote->setEnabled(true);
    ListBox1->setListIndex(-1);
}

void Window1::fillInstrumentList()
{
    // A list not made yet is filled when it is.
    if (ListBox* list = ListBox2.made())
        list->setRows(InstrumentModel::instance().rows());
}

// Reads the reference from the first three characters of the combo text. For example, "442 Hz"
// gives "442". When PitchReference::read accepts it, frequency1 takes the value and the box shows
// it with " Hz". Otherwise the message is shown, focus moves, and PlayNote_Action plays nothing.
bool Window1::checkReference()
{
    const QString s = A4Freq->currentText().left(3);
    int v = 0;
    if (!PitchReference::read(s, &v)) {
        Platform::message(this, PitchReference::message());
        ComboBox1->setFocus();
        return false;
    }
    frequency1 = v;
    // setComboText blocks the box's signals, so this does not run A4Freq_Change.
    setComboText(A4Freq, s + QStringLiteral(" Hz"));
    A4Freq->update();
    return true;
}

void Window1::tableNoteWarning()
{
    // The warning shows for a picked table note below 100 Hz. For example, a row reading 65.41
    // shows it and 110 hides it.
    Warning->setVisible(numericValue(ListBox1->Cell(Module1::NoteRowSelected, 1)) < 100);
}

// ---- Tune-up playback ---------------------------------------------------------------------------

void Window1::SelectInstrument_Action()
{
    // Cleared first for the same reason as in SelectNote_Action: Timer3, started at the end, must
    // not take an old selection.
    ListBox2->setListIndex(-1);
    Banner->setText(kInstrumentHeading);
    Banner->show();
    Notation->hide();
    ListBox1->hide();
    ListBox2->show();
    SelectedNote->clear();
    A4Freq->hide();
    notePicked = false;
    instrumentChosen = false;
    PlayNote->setEnabled(false);
    Timer2->stop();
    update();
    Timer3->start();
}

// Takes the selected instrument row. MyRow keeps the row, and M keeps the offset of the current
// note, starting at 0. Each note takes two columns: its name at M + 1 and its frequency text at M
// + 2, which noteFrequency combines. Clearing the selection keeps the poll from taking the row
// again.
void Window1::Timer3_Action()
{
    const int row = ListBox2->ListIndex();
    if (row < 0)
        return;
    quiet();
    Module1::MyRow = row;
    Module1::M = 0;
    Instr->setText(ListBox2->Cell(row, 0));
    frequency1 = InstrumentRows::noteFrequency(ListBox2->Cell(row, 1), ListBox2->Cell(row, 2));
    instrumentChosen = true;
    ListBox2->setListIndex(-1);
    Warning->hide();
    NextNote->hide();
    InstrNote->clear();
    InstrNote->update();
    PlayNote->setEnabled(true);
}

// Plays three seconds of the chosen waveform at frequency1. Each choice is checked first: the A
// reference must read, the chosen instrument row must still exist, and an instrument note with an
// unplayable frequency gets no sound.
void Window1::PlayNote_Action()
{
    Warning->hide();
    Module1::Duration = 3.0;
    if (Anote->isChecked() && !checkReference())
        return;
    if (SelectInstrument->isChecked()) {
        if (!chosenInstrumentExists()) {
            forgetInstrumentChoice();
            return;
        }
        const QString name = ListBox2->Cell(Module1::MyRow, Module1::M + 1);
        InstrNote->setText(name);
        // A note name holding '*' shows the warning.
        Warning->setVisible(name.contains(u'*'));
        // A hand-edited data file may hold a frequency that cannot sound as a note, for a name the note
        // table does not know either: the note is skipped (Next Note moves on) and the user told once.
        if (!Sound::isPlayableFrequency(frequency1)) {
            // The argument is the next note's name column. With M = 0, the current note is columns
            // 1 and 2, and the next one's name is column 3.
            NextNote->setVisible(!isEndOfInstrument(Module1::M + 3));
            if (!unplayableNoteTold) {
                unplayableNoteTold = true;
                Platform::message(this, QStringLiteral("The note \u201C%1\u201D of \u201C%2\u201D has no frequency that "
                                                       "can be played (\u201C%3\u201D), so it is skipped. Correct it "
                                                       "in the Instrument Data window.")
                                            .arg(name.trimmed(), ListBox2->Cell(Module1::MyRow, 0),
                                                 ListBox2->Cell(Module1::MyRow, Module1::M + 2)));
            }
            return;
        }
    }
    if (SelectNote->isChecked())
        tableNoteWarning();

    // The sample rate is set before the buffer is sized from Module1::Duration.
    if (Module1::Output)
        Module1::Output->SampleRate(Sound::kSampleRate);
    data1 = SampleBuffer::forSeconds(Module1::Duration);
    // Triangle is used whenever none of the other three waveform buttons is checked.
    if (Sine->isChecked())
        GenerateSine(frequency1, data1);
    else if (Sawtooth->isChecked())
        GenerateSawtooth(frequency1, data1);
    else if (Square->isChecked())
        GenerateSquare(frequency1, data1);
    else
        GenerateTriangle(frequency1, data1);

    // Both buttons stay disabled until Timer4 fires and Timer4_Action turns them back on.
    NextNote->setEnabled(false);
    PlayNote->setEnabled(false);
    NextNote->update();
    Timer4->start();
    if (Module1::Output)
        Module1::Output->Play(data1, data1.size());
    // Next Note shows only while the instrument row holds a further note.
    if (SelectInstrument->isChecked())
        NextNote->setVisible(!isEndOfInstrument(Module1::M + 3));
}

// Ends the lock-out begun in PlayNote_Action. Play returns only if the current choice still has
// something to play.
void Window1::Timer4_Action()
{
    NextNote->setEnabled(true);
    PlayNote->setEnabled(somethingToPlay());
}

// Steps one note, which is two columns. From M = 0 it goes to M = 2, whose name is column 3 and
// frequency text column 4. It then plays through PlayNote's click, which runs the same checks as a
// press.
void Window1::NextNote_Action()
{
    if (!chosenInstrumentExists()) {
        forgetInstrumentChoice();
        return;
    }
    // Next Note is shown only while a further note exists; a press from code at the last note stays
    // on it instead of stepping past the row's end.
    if (isEndOfInstrument(Module1::M + 3))
        return;
    Module1::M += 2;
    frequency1 = InstrumentRows::noteFrequency(ListBox2->Cell(Module1::MyRow, Module1::M + 1),
                                               ListBox2->Cell(Module1::MyRow, Module1::M + 2));
    InstrNote->setText(ListBox2->Cell(Module1::MyRow, Module1::M + 1));
    PlayNote->click();
}

void Window1::Sine_Action() { waveformChosen(); }
void Window1::Square_Action() { waveformChosen(); }
void Window1::Triangle_Action() { waveformChosen(); }
void Window1::Sawtooth_Action() { waveformChosen(); }

// A waveform change stops the metronome's timer, silences the metronome and quiets the tone. It
// then turns the buttons back on as Timer4_Action does.
void Window1::waveformChosen()
{
    Timer1->stop();
    metronome.silence();
    quiet();
    NextNote->setEnabled(true);
    PlayNote->setEnabled(somethingToPlay());
}

// ---- Keeping the choice sound -------------------------------------------------------------------

bool Window1::somethingToPlay() const
{
    if (SelectNote->isChecked())
        return notePicked;
    if (SelectInstrument->isChecked())
        return instrumentChosen;
    return true;
}

bool Window1::chosenInstrumentExists() const
{
    // The row is checked against the list's current row count, since a refill of the list may have
    // shortened it since the pick.
    return instrumentChosen && Module1::MyRow >= 0 && Module1::MyRow < ListBox2->RowCount();
}

bool Window1::isEndOfInstrument(int column) const
{
    // Cell returns empty text outside the table, so a column past the row's end reaches endsNotes
    // as empty text.
    return InstrumentRows::endsNotes(ListBox2->Cell(Module1::MyRow, column));
}

// Back to no instrument chosen. Play stays off until Timer3_Action takes a new pick.
void Window1::forgetInstrumentChoice()
{
    instrumentChosen = false;
    Instr->clear();
    InstrNote->clear();
    Warning->hide();
    NextNote->hide();
    PlayNote->setEnabled(false);
}

// Folds a burst of rowsRemoved and modelReset signals into one check queued on the event loop. The
// flag drops further requests until it runs, so the check runs after the code that emitted the
// signals has returned.
void Window1::scheduleInstrumentCheck()
{
    if (instrumentCheckPending)
        return;
    instrumentCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            instrumentCheckPending = false;
            // instrumentChosen is tested again because the choice may have been dropped between
            // scheduling and running.
            if (instrumentChosen && !chosenInstrumentExists())
                forgetInstrumentChoice();
        },
        Qt::QueuedConnection);
}
