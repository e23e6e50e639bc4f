// The tune-up panel of the main window: pitch reference, note table, instrument list and playing notes.
#include "mainwindow/MainWindow.h"

#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/NoteTable.h"
#include "logic/notes/PitchReference.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/text/TextNumbers.h"
#include "logic/sound/SampleRate.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Shown in Banner above the note table by SelectNote_Action; the spaces set each title over one of
// the table's two columns.
const QString kNoteHeading = QStringLiteral("                     Note                                 Frequency (Hz)");
// Shown in Banner above the instrument list by SelectInstrument_Action.
const QString kInstrumentHeading = QStringLiteral("       Instrument            -------------Notes-------------");

} // namespace

// Stops the tune-up note. Without a sound output there is nothing to stop, so it does nothing. It
// is called before a new pick takes effect and when the waveform changes.
void MainWindow::quietNote()
{
    if (m_soundOutput)
        m_soundOutput->Quiet();
}

void MainWindow::connectTuneUp()
{
    // A radio button's toggled signal fires for the button turned off as well as the one turned
    // on; acting only on `on` runs each choice's action once per change.
    connect(Anote, &QRadioButton::toggled, this, [this](bool on) { if (on) Anote_Action(); });
    connect(SelectNote, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectNote_Action(); });
    connect(SelectInstrument, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectInstrument_Action(); });
    connect(Sine, &QRadioButton::toggled, this, [this](bool on) { if (on) Sine_Action(); });
    connect(Square, &QRadioButton::toggled, this, [this](bool on) { if (on) Square_Action(); });
    connect(Triangle, &QRadioButton::toggled, this, [this](bool on) { if (on) Triangle_Action(); });
    connect(Sawtooth, &QRadioButton::toggled, this, [this](bool on) { if (on) Sawtooth_Action(); });
    connect(PlayNote, &QPushButton::clicked, this, &MainWindow::PlayNote_Action);
    connect(NextNote, &QPushButton::clicked, this, &MainWindow::NextNote_Action);
    // The instrument list shows the instrument model's rows, whenever they change.
    const InstrumentModel* rows = &InstrumentModel::instance();
    // Every kind of model change refills the whole list, so its rows always match the model's.
    connect(rows, &InstrumentModel::rowsReplaced, this, &MainWindow::fillInstrumentList);
    connect(rows, &InstrumentModel::rowChanged, this, &MainWindow::fillInstrumentList);
    connect(rows, &InstrumentModel::rowRemoved, this, &MainWindow::fillInstrumentList);

    // The chosen instrument may have left the model: checked once the change is done.
    connect(rows, &InstrumentModel::rowsReplaced, this, &MainWindow::scheduleInstrumentCheck);
    connect(rows, &InstrumentModel::rowRemoved, this, &MainWindow::scheduleInstrumentCheck);
    connect(rows, &InstrumentModel::rowChanged, this, &MainWindow::scheduleInstrumentCheck);

    // A pick is taken the moment a row is selected, while its choice is active.
    ListBox1.setMaker([this] { return makeNoteTable(); }, [this](ListBox* list) {
        // The second function runs once the list has been made. A selection change also comes when
        // code sets the list's index, so a pick counts only while Select Note is the active
        // choice.
        connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
            if (SelectNote->isChecked())
                noteTablePicked();
        });
        connect(list, &QTableWidget::cellDoubleClicked, this, &MainWindow::playPick);
        // The table is filled as soon as it exists.
        ListBox1_Open();
    });
    ListBox2.setMaker([this] { return makeInstrumentList(); }, [this](ListBox* list) {
        // fillInstrumentList skips a list that has not been made yet, so the rows are loaded here,
        // when it is.
        fillInstrumentList();
        connect(list, &QTableWidget::itemSelectionChanged, this, [this] {
            if (SelectInstrument->isChecked())
                instrumentPicked();
        });
        connect(list, &QTableWidget::cellDoubleClicked, this, &MainWindow::playPick);
    });
    connect(noteTimer, &QTimer::timeout, this, &MainWindow::noteTimerFired);
}

// Play Note stays disabled while a note sounds (until noteTimerFired), so a double click during a
// note plays nothing; it also stays disabled until something is picked.
void MainWindow::playPick()
{
    // A double click, or Return in a list: the row just picked sounds, as Play Note would sound it.
    if (PlayNote->isEnabled() && tuneUp.hasNote())
        PlayNote->click();
}

// eventFilter asks this before metronomeKey. Return or Enter in either list is taken here and
// never reaches the metronome's Enter handling. An auto-repeated key is still taken but plays
// nothing.
bool MainWindow::listKey(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != ListBox1.made() && focus != ListBox2.made()))
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    if (!event->isAutoRepeat())
        playPick();
    return true;
}

void MainWindow::hideLists()
{
    // A list not made yet is hidden already.
    if (ListBox* notes = ListBox1.made())
        notes->hide();
    if (ListBox* instruments = ListBox2.made())
        instruments->hide();
}

// ---- Pitch reference and note table -------------------------------------------------------------

void MainWindow::ListBox1_Open()
{
    // The rows are cleared first, so opening the table again does not add them twice.
    ListBox1->DeleteAllRows();
    for (const NoteTable::Row& row : NoteTable::rows()) {
        ListBox1->AddRow(row.name);
        // The frequency goes into column 1 of the row just added, which is the last row.
        ListBox1->setCell(ListBox1->RowCount() - 1, 1, row.frequency);
    }
    ListBox1->setColumnWidths(QStringLiteral("50%,50%"));
    ListBox1->setColumnAlignment(0, Qt::AlignHCenter);
    ListBox1->setColumnAlignment(1, Qt::AlignHCenter);
}

// The reference A needs no pick, so Play Note is enabled at once. The reference combo box is shown
// so that it can be edited.
void MainWindow::Anote_Action()
{
    tuneUp.chooseReference(PitchReference::kDefault);
    hideLists();
    Banner->hide();
    Notation->show();
    SelectedNote->clear();
    Instr->clear();
    InstrNote->clear();
    A4Freq->show();
    PlayNote->setEnabled(true);
    NextNote->hide();
}

void MainWindow::SelectNote_Action()
{
    // Clears any earlier selection, so that no row counts as picked yet.
    ListBox1->setListIndex(-1);
    SelectedNote->clear();
    Banner->setText(kNoteHeading);
    Banner->show();
    Notation->hide();
    if (ListBox* instruments = ListBox2.made())
        instruments->hide();
    ListBox1->show();
    A4Freq->hide();
    Instr->clear();
    InstrNote->clear();
    NextNote->hide();
    tuneUp.waitForPick(TuneUpChoice::Kind::TableNote);
    // Play Note waits for a row to be picked (noteTablePicked).
    PlayNote->setEnabled(false);
    update();
}

// A row that tuneUp rejects changes nothing. An accepted pick silences the note playing, shows the
// new name and enables Play Note.
void MainWindow::noteTablePicked()
{
    const int row = ListBox1->ListIndex();
    if (!tuneUp.pickTableNote(row))
        return;
    quietNote();
    Warning->hide();
    SelectedNote->setText(tuneUp.noteName());
    SelectedNote->update();
    PlayNote->setEnabled(true);
    // Clearing the selection lets the same row be picked again, since selecting it once more is a
    // new selection change.
    ListBox1->setListIndex(-1);
}

void MainWindow::fillInstrumentList()
{
    // A list not made yet is filled when it is.
    if (ListBox* list = ListBox2.made())
        list->setRows(InstrumentModel::instance().rows());
}

bool MainWindow::checkReference()
{
    // Text that does not parse brings up a message and returns false, so PlayNote_Action plays
    // nothing.
    const std::optional<int> v = PitchReference::parse(A4Freq->currentText());
    if (!v) {
        Platform::message(this, PitchReference::message());
        return false;
    }
    tuneUp.chooseReference(*v);
    // The combo box is rewritten from the parsed number; for example, a value of 442 is shown as
    // “442 Hz”.
    setComboText(A4Freq, QString::number(*v) + QStringLiteral(" Hz"));
    A4Freq->update();
    return true;
}

// ---- Tune-up playback ---------------------------------------------------------------------------

void MainWindow::SelectInstrument_Action()
{
    ListBox2->setListIndex(-1);
    Banner->setText(kInstrumentHeading);
    Banner->show();
    Notation->hide();
    if (ListBox* notes = ListBox1.made())
        notes->hide();
    ListBox2->show();
    SelectedNote->clear();
    A4Freq->hide();
    // As with the note table, Play Note stays disabled until a row is picked (instrumentPicked).
    tuneUp.waitForPick(TuneUpChoice::Kind::Instrument);
    PlayNote->setEnabled(false);
    update();
}

// The instrument's name is shown and its note line cleared; the note is shown only when played.
void MainWindow::instrumentPicked()
{
    const int row = ListBox2->ListIndex();
    if (!tuneUp.pickInstrument(row))
        return;
    quietNote();
    Instr->setText(tuneUp.instrumentName());
    ListBox2->setListIndex(-1);
    Warning->hide();
    NextNote->hide();
    InstrNote->clear();
    InstrNote->update();
    PlayNote->setEnabled(true);
}

void MainWindow::PlayNote_Action()
{
    Warning->hide();
    // In A-reference mode the typed reference must parse before anything is generated.
    if (Anote->isChecked() && !checkReference())
        return;
    if (SelectInstrument->isChecked()) {
        // The rows may have changed since the pick, so the pick is first found again in the
        // current rows.
        if (!tuneUp.followPick()) { // new rows no longer hold it
            forgetInstrumentChoice();
            return;
        }
        const QString name = tuneUp.noteName();
        InstrNote->setText(name);
        Warning->setVisible(tuneUp.isLowNote());
        // A hand-edited data file may hold a frequency that cannot sound as a note, for a name the note
        // table does not know either: the note is skipped (Next Note moves on) and the user told once.
        if (!Sound::isPlayableFrequency(tuneUp.frequency())) {
            // Next Note stays available past an unplayable note, so the rest of the instrument can
            // still be played.
            NextNote->setVisible(!tuneUp.isLastNote());
            // Only the first unplayable note brings up a message while unplayableNoteTold stays
            // set.
            if (!unplayableNoteTold) {
                unplayableNoteTold = true;
                Platform::message(this, QStringLiteral("The note \u201C%1\u201D of \u201C%2\u201D has no frequency that "
                                                       "can be played (\u201C%3\u201D), so it is skipped. Correct it "
                                                       "in the Instrument Data window.")
                                            .arg(name.trimmed(), tuneUp.instrumentName(), tuneUp.frequencyCell()));
            }
            return;
        }
    }
    if (SelectNote->isChecked())
        Warning->setVisible(tuneUp.isLowNote());

    if (m_soundOutput)
        m_soundOutput->SampleRate(Sound::kSampleRate);
    const double frequency = tuneUp.frequency();
    // The buffer is sized for TuneUpChoice::kNoteSeconds at the sample rate set just above.
    data1 = SampleBuffer::forSeconds(TuneUpChoice::kNoteSeconds);
    // When none of Sine, Sawtooth or Square is checked, a triangle wave is generated.
    if (Sine->isChecked())
        GenerateSine(frequency, data1);
    else if (Sawtooth->isChecked())
        GenerateSawtooth(frequency, data1);
    else if (Square->isChecked())
        GenerateSquare(frequency, data1);
    else
        GenerateTriangle(frequency, data1);

    // Both buttons stay disabled until noteTimer fires, so a note cannot be restarted or skipped
    // while it plays.
    NextNote->setEnabled(false);
    PlayNote->setEnabled(false);
    NextNote->update();
    noteTimer->start();
    if (m_soundOutput)
        m_soundOutput->Play(data1, data1.size());
    updateSoundNotice();
    if (SelectInstrument->isChecked())
        NextNote->setVisible(!tuneUp.isLastNote());
}

void MainWindow::noteTimerFired()
{
    NextNote->setEnabled(true);
    // Play Note comes back only if a note is still chosen.
    PlayNote->setEnabled(tuneUp.hasNote());
    updateSoundNotice();
}

void MainWindow::NextNote_Action()
{
    // The instrument may have left the model since it was picked; if it has, the choice is
    // dropped.
    if (!tuneUp.instrumentExists()) {
        forgetInstrumentChoice();
        return;
    }
    // Next Note is shown only while a further note exists; a press from code at the last note stays
    // on it instead of stepping past the row's end.
    if (!tuneUp.nextNote())
        return;
    InstrNote->setText(tuneUp.noteName());
    // The next note is played through PlayNote_Action, so it gets the same checks as a note played
    // by hand.
    PlayNote->click();
}

void MainWindow::Sine_Action() { waveformChosen(); }
void MainWindow::Square_Action() { waveformChosen(); }
void MainWindow::Triangle_Action() { waveformChosen(); }
void MainWindow::Sawtooth_Action() { waveformChosen(); }

// Changing the waveform stops the metronome's beat and the tune-up note, so nothing keeps sounding
// in the old waveform. The buttons are re-enabled as noteTimerFired does.
void MainWindow::waveformChosen()
{
    beatTimer->stop();
    metronome.silence();
    quietNote();
    NextNote->setEnabled(true);
    PlayNote->setEnabled(tuneUp.hasNote());
}

// ---- Keeping the choice sound -------------------------------------------------------------------

void MainWindow::forgetInstrumentChoice()
{
    // Clears the pick and everything shown for it; Play Note stays disabled until a new instrument
    // is picked.
    tuneUp.forgetPick();
    Instr->clear();
    InstrNote->clear();
    Warning->hide();
    NextNote->hide();
    PlayNote->setEnabled(false);
}

void MainWindow::scheduleInstrumentCheck()
{
    // A change can raise several model signals in a row. The pending flag folds them into one
    // queued check, which runs after the current signal's handlers, including fillInstrumentList,
    // have finished.
    if (instrumentCheckPending)
        return;
    instrumentCheckPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            instrumentCheckPending = false;
            // Only an instrument pick that still has a note needs to be followed into the new
            // rows.
            if (tuneUp.kind() != TuneUpChoice::Kind::Instrument || !tuneUp.hasNote())
                return;
            // The same instrument, wherever the new rows put it; gone, nothing is picked.
            if (!tuneUp.followPick()) {
                forgetInstrumentChoice();
            } else if (ListBox* list = ListBox2.made()) {
                const QSignalBlocker quiet(list); // shown where it now stands, not picked anew
                list->setListIndex(tuneUp.instrumentRow());
            }
        },
        Qt::QueuedConnection);
}
