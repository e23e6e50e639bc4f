/*
 * Builds the instrument editor's controls, wires them to handlers, and keeps the grid in step with
 * the window's own table. Each edit button reads the name and note fields, plus the frequencies
 * kept beside them, checks them through InstrumentRows, and changes m_table, whose signals then
 * redraw ListBox1. Use Note fills the checked note field from the picker and records that note's
 * frequency; Load Fields copies a selected row back into the fields. Opening reads the data file
 * into the table; closing writes it back and hands the rows to the shared InstrumentModel.
 */
#include "instruments/InstrumentEditor.h"

#include "logic/instruments/InstrumentFile.h"
#include "instruments/InstrumentsAtStart.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/sound/Generators.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using InstrumentRows::kCells;
using InstrumentRows::kNotes;
using InstrumentRows::Row;

namespace {

// Thirteen columns: the name at 35%, then each note at 10.5% (the sixth at 12.5%) followed by a 0%
// column that hides its frequency; 35 + 5 × 10.5 + 12.5 makes 100%.
const QString kColumnWidths = QStringLiteral("35%,10.5%,0%,10.5%,0%,10.5%,0%,10.5%,0%,10.5%,0%,12.5%,0%");

const QString kBannerText = QStringLiteral("       Instrument          ------------Notes------------");

const QString kNameAndNoteMissing = QStringLiteral("At minimum, you must enter an Instrument name and Note 1!");
const QString kSelectRowToUpdate = QStringLiteral("First, select a row to update!");
const QString kSelectRowToDelete = QStringLiteral("First, select a row to delete!");
const QString kSelectRow = QStringLiteral("First, select a row!");
const QString kClearConfirmation = QStringLiteral("Last chance - I'm going to clear the table!");
const QString kDefaultDataConfirmation =
    QStringLiteral("Last chance - I'm going to replace the table with the default data!");
const QString kBlankRowIsNoNote = QStringLiteral(
    "The blank row is not a note!  Use the blank row when you want to remove the last note in a string.");

// Makes a push button on the window; with auto-default and default both off, no button becomes the
// one that Return presses.
QPushButton* button(QWidget* window, const char* name, QRect place, const QString& caption)
{
    auto* b = placeControl<QPushButton>(window, window, name, place);
    b->setText(caption);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

// Makes a list with the instrument table's columns.
ListBox* instrumentList(QWidget* window, const char* name, QRect place)
{
    auto* list = placeControl<ListBox>(window, window, name, place, false);
    list->setColumnCount(kCells);
    list->setColumnWidths(kColumnWidths);
    return list;
}

} // namespace

// The controls must exist before the picker is filled (it reads FreqChoices and SharpFlat) and
// before the handlers are connected to them.
InstrumentEditor::InstrumentEditor() : AppWindow(QStringLiteral("Instrument Data"), kWidth, kHeight, true)
{
    setObjectName(QStringLiteral("InstrumentData"));
    setTitleBarButtons();
    buildControls();
    FreqChoices_Open();
    connectHandlers();
}

InstrumentEditor::~InstrumentEditor() = default;

void InstrumentEditor::buildControls()
{
    QWidget* w = client();

    Banner1 = placeControl<QLabel>(w, w, "Banner1", {20, 9, 397, 20}, false);
    Banner1->setText(kBannerText);
    ListBox1 = instrumentList(w, "ListBox1", {20, 34, 397, 178});
    ListBox1->setAccessibleName(QStringLiteral("Instruments"));
    // Tab leaves the grid; the arrow keys move inside it.
    ListBox1->setTabKeyNavigation(false);
    // eventFilter sees the grid's keys first, so Ctrl+Tab and Ctrl+Shift+Tab can move the focus on
    // as well.
    ListBox1->installEventFilter(this);

    StaticText2 = placeControl<QLabel>(w, w, "StaticText2", {26, 233, 83, 20});
    StaticText2->setText(QStringLiteral("Instrument"));
    IName = placeControl<QLineEdit>(w, w, "IName", {111, 232, 130, 22}, false);
    StaticText2->setBuddy(IName);

    // The labels lie under the radio buttons' group box; the box goes on top so the buttons get the clicks.
    static const int labelTops[kNotes] = {262, 286, 312, 337, 363, 389};
    static const char* const labelNames[kNotes] = {"StaticText3", "StaticText4", "StaticText5",
                                                    "StaticText6", "StaticText7", "StaticText8"};
    std::array<QLabel*, kNotes> labels{};
    // The labels read Note 1 to Note 6 and are right-aligned against their note fields.
    for (int k = 0; k < kNotes; ++k) {
        labels[k] = placeControl<QLabel>(w, w, labelNames[k], {26, labelTops[k], 74, 20});
        labels[k]->setText(QStringLiteral("Note %1").arg(k + 1));
        labels[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Clicks on a label fall through to what lies beneath it, so the label never takes them.
        labels[k]->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    StaticText3 = labels[0];
    StaticText4 = labels[1];
    StaticText5 = labels[2];
    StaticText6 = labels[3];
    StaticText7 = labels[4];
    StaticText8 = labels[5];

    // Only 27 pixels wide: it spans just the radio buttons' column.
    GroupBox1 = placeControl<QGroupBox>(w, w, "GroupBox1", {23, 259, 27, 156}, false);
    GroupBox1->setFlat(false);
    static const int radioTops[kNotes] = {262, 286, 313, 337, 363, 389};
    static const char* const radioNames[kNotes] = {"RB1", "RB2", "RB3", "RB4", "RB5", "RB6"};
    std::array<QRadioButton*, kNotes> radios{};
    for (int k = 0; k < kNotes; ++k)
        radios[k] = placeControl<QRadioButton>(w, GroupBox1, radioNames[k], {27, radioTops[k], 21, 20}, false);
    RB1 = radios[0];
    RB2 = radios[1];
    RB3 = radios[2];
    RB4 = radios[3];
    RB5 = radios[4];
    RB6 = radios[5];
    // The buttons have no text of their own: the label beside each names the note field it chooses.
    for (int k = 0; k < kNotes; ++k)
        radios[k]->setAccessibleName(labels[k]->text());
    // One button starts checked, and a click cannot leave exclusive buttons all unchecked, so Use
    // Note always finds a target field.
    RB1->setChecked(true);
    GroupBox1->raise();

    static const int toneTops[kNotes] = {261, 285, 311, 336, 362, 388};
    static const char* const toneNames[kNotes] = {"Tone1", "Tone2", "Tone3", "Tone4", "Tone5", "Tone6"};
    std::array<QLineEdit*, kNotes> tones{};
    for (int k = 0; k < kNotes; ++k) {
        tones[k] = placeControl<QLineEdit>(w, w, toneNames[k], {111, toneTops[k], 50, 22}, false);
        // Read-only: a note field changes only through Use Note or Load Fields, which also set its
        // frequency, so text and frequency stay paired.
        tones[k]->setReadOnly(true);
        tones[k]->setAlignment(Qt::AlignCenter);
        labels[k]->setBuddy(tones[k]);
    }
    Tone1 = tones[0];
    Tone2 = tones[1];
    Tone3 = tones[2];
    Tone4 = tones[3];
    Tone5 = tones[4];
    Tone6 = tones[5];

    SharpFlat = placeControl<QGroupBox>(w, w, "SharpFlat", {255, 236, 40, 61}, false);
    // Sharp and Flat share SharpFlat as parent, so they are exclusive; Sharp starts checked.
    Sharp = placeControl<QRadioButton>(w, SharpFlat, "Sharp", {259, 243, 32, 20}, false);
    Sharp->setText(QStringLiteral("#"));
    Sharp->setChecked(true);
    Flat = placeControl<QRadioButton>(w, SharpFlat, "Flat", {259, 270, 32, 20}, false);
    Flat->setText(QStringLiteral("b"));
    Sharp->setAccessibleName(QStringLiteral("Sharp"));
    Flat->setAccessibleName(QStringLiteral("Flat"));
    // Hidden until the picker shows a note with two names; FreqChoices_TextChanged switches it.
    SharpFlat->hide();

    StaticText9 = placeControl<QLabel>(w, w, "StaticText9", {313, 233, 100, 20});
    StaticText9->setText(QStringLiteral("Choose Note"));
    StaticText9->setAlignment(Qt::AlignCenter);
    FreqChoices = placeControl<QComboBox>(w, w, "FreqChoices", {313, 256, 100, 20}, false);
    FreqChoices->setMaxVisibleItems(20);
    StaticText9->setBuddy(FreqChoices);

    HearNote = button(w, "HearNote", {307, 287, 110, 20}, QStringLiteral("Hear Note"));
    UseTone = button(w, "UseTone", {307, 321, 110, 20}, QStringLiteral("Use Note"));
    LoadFields = button(w, "LoadFields", {188, 354, 100, 20}, QStringLiteral("Load Fields"));
    AddRow = button(w, "AddRow", {307, 354, 110, 20}, QStringLiteral("Add Row"));
    UpdateRow = button(w, "UpdateRow", {188, 388, 100, 20}, QStringLiteral("Update Row"));
    DeleteRow = button(w, "DeleteRow", {307, 388, 110, 20}, QStringLiteral("Delete Row"));
    ClearTable = button(w, "ClearTable", {20, 431, 96, 20}, QStringLiteral("Clear Table"));
    UseDefaultData = button(w, "UseDefaultData", {278, 431, 135, 20}, QStringLiteral("Use Default Data"));

    // Single-shot, 1100 ms: a little longer than the one-second preview, it re-enables Hear Note
    // after the preview's length has passed.
    noteTimer = new QTimer(this);
    noteTimer->setObjectName(QStringLiteral("Timer1"));
    noteTimer->setInterval(1100);
    noteTimer->setSingleShot(true);
}

void InstrumentEditor::connectHandlers()
{
    connect(AddRow, &QPushButton::clicked, this, &InstrumentEditor::AddRow_Action);
    connect(UpdateRow, &QPushButton::clicked, this, &InstrumentEditor::UpdateRow_Action);
    connect(DeleteRow, &QPushButton::clicked, this, &InstrumentEditor::DeleteRow_Action);
    connect(ClearTable, &QPushButton::clicked, this, &InstrumentEditor::ClearTable_Action);
    connect(UseDefaultData, &QPushButton::clicked, this, &InstrumentEditor::UseDefaultData_Action);
    connect(LoadFields, &QPushButton::clicked, this, &InstrumentEditor::LoadFields_Action);
    connect(UseTone, &QPushButton::clicked, this, &InstrumentEditor::UseTone_Action);
    connect(HearNote, &QPushButton::clicked, this, &InstrumentEditor::HearNote_Action);
    connect(noteTimer, &QTimer::timeout, this, &InstrumentEditor::noteTimerFired);
    connect(FreqChoices, &QComboBox::currentTextChanged, this, &InstrumentEditor::FreqChoices_TextChanged);

    // The grid never edits itself: a whole replacement redraws every row, one changed row redraws
    // only that row, and a removed row is taken out of the grid.
    connect(&m_table, &InstrumentModel::rowsReplaced, this, &InstrumentEditor::showTable);
    connect(&m_table, &InstrumentModel::rowChanged, this, [this](int row) { ListBox1->setRowCells(row, m_table.row(row)); });
    connect(&m_table, &InstrumentModel::rowRemoved, ListBox1, &ListBox::RemoveRow);
}

bool InstrumentEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses in the grid are looked at; every other event goes on to AppWindow.
    if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier)) {
            // Shift+Tab can arrive as Key_Backtab, or as Tab with Shift held; either moves back.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            back ? focusPreviousChild() : focusNextChild();
            // Returning true consumes the key, so the grid does not act on it too.
            return true;
        }
    }
    return AppWindow::eventFilter(watched, event);
}

void InstrumentEditor::showTable() { ListBox1->setRows(m_table.rows()); }

std::array<QLineEdit*, kNotes> InstrumentEditor::toneFields() const { return {Tone1, Tone2, Tone3, Tone4, Tone5, Tone6}; }

std::array<QRadioButton*, kNotes> InstrumentEditor::noteButtons() const { return {RB1, RB2, RB3, RB4, RB5, RB6}; }

// ---------------------------------------------------------------------------------------------------
// Opening, closing and the transfer to the main window

void InstrumentEditor::Event_Open()
{
    // The table is kept in ascending order of names by Add Row; loading keeps the file's order.
    readInstrumentFile();
    // The window opens on its first control, the instrument grid.
    ListBox1->setFocus(Qt::OtherFocusReason);
}

void InstrumentEditor::Event_Close()
{
    // The table is saved to the file before its rows are handed to the shared instrument list.
    noteTimer->stop();
    savePlistData();
    TransferInstrumentData();
}

void InstrumentEditor::TransferInstrumentData() { InstrumentModel::instance().setRows(m_table.transferRows()); }

// ---------------------------------------------------------------------------------------------------
// The data file

void InstrumentEditor::readInstrumentFile() { InstrumentsAtStart::readInto(m_table, isVisible() ? this : nullptr); }

// Both file calls get this window only while it is shown, and null otherwise.
void InstrumentEditor::savePlistData() { InstrumentsAtStart::save(m_table, isVisible() ? this : nullptr); }

// ---------------------------------------------------------------------------------------------------
// Editing

bool InstrumentEditor::fieldsForRow(InstrumentRows::Fields& fields)
{
    // The name and each note field's text are read; the frequencies come from m_noteFrequencies,
    // not from the text.
    const auto tones = toneFields();
    fields.name = IName->text();
    for (int k = 0; k < kNotes; ++k) {
        fields.notes[k] = tones[k]->text();
        fields.frequencies[k] = m_noteFrequencies[k];
    }
    // A row needs a name and Note 1; otherwise the message is shown and no row changes.
    if (!InstrumentRows::hasNameAndFirstNote(fields)) {
        Platform::message(this, kNameAndNoteMissing);
        return false;
    }
    // The low-note flags and end markers are applied, then written back to the note fields so the
    // user sees what the row will hold.
    InstrumentRows::flagLowNotes(fields);
    InstrumentRows::endNotesAtFirstEmptyField(fields);
    for (int k = 0; k < kNotes; ++k)
        tones[k]->setText(fields.notes[k]);
    return true;
}

void InstrumentEditor::AddRow_Action()
{
    InstrumentRows::Fields fields;
    if (!fieldsForRow(fields))
        return;
    // addRowSorted inserts the row in name order and returns where it went.
    const int added = m_table.addRowSorted(InstrumentRows::makeRow(fields));
    // The new row is selected, ready to be checked or updated.
    ListBox1->setListIndex(added);
    if (QTableWidgetItem* item = ListBox1->item(added, 0))
        ListBox1->scrollToItem(item);
}

void InstrumentEditor::UpdateRow_Action()
{
    const int selected = ListBox1->ListIndex();
    if (selected < 0) {
        Platform::message(this, kSelectRowToUpdate);
        return;
    }
    InstrumentRows::Fields fields;
    if (!fieldsForRow(fields))
        return;
    // setRow emits rowChanged, so the grid redraws just this row.
    m_table.setRow(selected, InstrumentRows::makeRow(fields));
}

void InstrumentEditor::DeleteRow_Action()
{
    const int selected = ListBox1->ListIndex();
    if (selected < 0) {
        Platform::message(this, kSelectRowToDelete);
        return;
    }
    m_table.removeRow(selected);
    // The selection is cleared after removal, so the next Update or Delete needs a fresh choice.
    ListBox1->setListIndex(-1);
}

void InstrumentEditor::ClearTable_Action()
{
    if (!Platform::confirm(this, kClearConfirmation))
        return;
    m_table.clear();
}

void InstrumentEditor::UseDefaultData_Action()
{
    // The user's own rows would be lost: ask first, as Clear Table does.
    if (!Platform::confirm(this, kDefaultDataConfirmation))
        return;
    m_table.useDefaultSet();
}

void InstrumentEditor::LoadFields_Action()
{
    const int selected = ListBox1->ListIndex();
    if (selected < 0) {
        Platform::message(this, kSelectRow);
        return;
    }
    // The frequencies are copied too, so updating a loaded row keeps its notes without picking
    // them again.
    const InstrumentRows::Fields fields = InstrumentRows::fieldsOf(m_table.row(selected));
    IName->setText(fields.name);
    const auto tones = toneFields();
    for (int k = 0; k < kNotes; ++k) {
        tones[k]->setText(fields.notes[k]);
        m_noteFrequencies[k] = fields.frequencies[k];
    }
}

// ---------------------------------------------------------------------------------------------------
// Note picker and preview

void InstrumentEditor::FreqChoices_Open()
{
    // Signals are blocked while the list is filled, so adding items does not run
    // FreqChoices_TextChanged each time.
    QSignalBlocker quiet(FreqChoices);
    FreqChoices->clear();
    for (int item = 0; item < InstrumentRows::kNoteChoices; ++item)
        FreqChoices->addItem(InstrumentRows::noteChoiceName(item));
    FreqChoices->setCurrentIndex(0);
    quiet.unblock();
    // The shared choice follows what the picker shows: the blank item, no note.
    FreqChoices_TextChanged();
}

void InstrumentEditor::FreqChoices_TextChanged()
{
    // The sharp and flat choice is offered for the notes that have both names.
    SharpFlat->setVisible(InstrumentRows::noteChoiceName(FreqChoices->currentIndex()).contains(u'/'));
}

void InstrumentEditor::UseTone_Action()
{
    // The blank item, or none, is no note: an empty text at 0 Hz.
    const int index = FreqChoices->currentIndex();
    const QString item = InstrumentRows::noteChoiceName(index);
    // The frequency comes from the item itself, so the sharp and flat spellings of one note get
    // the same value.
    const double frequency = InstrumentRows::noteChoiceFrequency(index);
    QString text = item;
    if (item.contains(u'/'))
        text = Sharp->isChecked() ? item.left(3) : item.right(3);
    const auto tones = toneFields();
    const auto buttons = noteButtons();
    // Only the first checked button's field receives the note; the exclusive group has exactly one
    // checked.
    for (int k = 0; k < kNotes; ++k) {
        if (buttons[k]->isChecked()) {
            tones[k]->setText(text);
            m_noteFrequencies[k] = frequency;
            return;
        }
    }
}

void InstrumentEditor::HearNote_Action()
{
    const int index = FreqChoices->currentIndex();
    // Index 0 is the blank item and -1 means no item, so both get the message instead of a sound.
    if (index < 1) {
        Platform::message(this, kBlankRowIsNoNote);
        return;
    }
    // Hear Note stays disabled until noteTimer fires, 1100 ms on.
    HearNote->setEnabled(false);
    // The sound output is made on the first preview and kept for later ones.
    if (!m_soundOutput)
        m_soundOutput = SoundOutput::create();
    m_soundOutput->SampleRate(Sound::kSampleRate);
    frequency2 = InstrumentRows::noteChoiceFrequency(index);
    // A buffer one preview long (kPreviewSeconds) is filled with a triangle wave at the chosen
    // frequency.
    data2 = SampleBuffer::forSeconds(kPreviewSeconds);
    GenerateTriangle(frequency2, data2);
    // The timer starts just before playback, so its 1100 ms count from the note's start.
    noteTimer->start();
    m_soundOutput->Play(data2, data2.size());
}

void InstrumentEditor::noteTimerFired() { HearNote->setEnabled(true); }
