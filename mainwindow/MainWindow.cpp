/*
 * Builds the main window's controls at fixed places on the client area, makes its timers and
 * connects its buttons, then sets the opening state and switches between the two panels. The
 * constructor places the top-row buttons and calls the panel builders before the timers and
 * connections are made; the note table and instrument list are made only on first use. Event_Open
 * runs after construction to set the starting tempo, the stopped state and the pitch reference.
 * Metronome mode enables GroupBox1 and disables GroupBox2, and tune-up mode does the reverse.
 */
#include "mainwindow/MainWindow.h"

#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/PitchReference.h"
#include "mainwindow/DeferredRun.h"
#include "orvanta_config.h"
#include "platform/Controls.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Fill of the tempo box that holds the current tempo; at opening that is Allegro.
const QColor kHighlight(127, 197, 255);

QString notationText()
{
    return QStringLiteral("Notation is as follows:\n"
                          "\n"
                          "Middle C is C4\n"
                          "The C one octave below C4 is C3.\n"
                          "The C one octave above C4 is C5.\n"
                          "Sharp is marked as #.  Flat is marked as b.\n"
                          "\n"
                          "B flat 3, one wholetone or\n"
                          "two semitones below\n"
                          "middle C, is A#3 / Bb3.");
}

// Makes a T owned by `parent`, so it is deleted with it, and gives it a name and an interval in
// milliseconds. Callers set single shot and timer type themselves.
template <typename T>
T* timer(QObject* parent, const char* name, int interval)
{
    auto* t = new T(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setInterval(interval);
    return t;
}

} // namespace

// tuneUp is built on the shared instrument model.
MainWindow::MainWindow()
    : AppWindow(QStringLiteral("Orvanta"), kWidth, kHeight, true), tuneUp(InstrumentModel::instance())
{
    setObjectName(QStringLiteral("Window1"));
    setTitleBarButtons(true);
    QWidget* w = client();

    // Rectangles are x, y, width, height. Those of controls inside a group box fall within the
    // box's rectangle on the client, as FlashCk at 55,92 lies inside GroupBox1 at 20,52 with size
    // 319 by 426.
    MetronomeMode = placeControl<QPushButton>(w, w, "MetronomeMode", {159, 20, 150, 20});
    MetronomeMode->setText(QStringLiteral("Metronome Mode"));
    supportButton = placeControl<QPushButton>(w, w, "Kagi", {339, 20, 130, 20});
    supportButton->setText(QStringLiteral("Support Qumo"));
    TuneUpMode = placeControl<QPushButton>(w, w, "TuneUpMode", {499, 20, 150, 20});
    TuneUpMode->setText(QStringLiteral("Tune-up Mode"));

    buildMetronomePanel();
    buildTuneUpPanel();
    buildPracticeControls();
    // buildLinkNotice places its label in GroupBox1, so it runs after buildMetronomePanel.
    buildLinkNotice();

    // BlinkRect straddles the gap between the panels (GroupBox1 ends at x 339 and GroupBox2 starts
    // at 354). Made after them, it stacks above both.
    BlinkRect = placeControl<Rectangle>(w, w, "BlinkRect", {331, 68, 30, 407});
    BlinkRect->setFillColor(QColor(0xFF, 0x12, 0x0C));
    BlinkRect->hide();
    noSoundNotice = placeControl<QLabel>(w, w, "noSoundNotice", {20, 480, 762, 18}, false);
    noSoundNotice->setAlignment(Qt::AlignCenter);
    noSoundNotice->setText(QStringLiteral("No sound output: the sound server cannot be reached. "
                                          "Sound comes back as soon as it can be."));
    noSoundNotice->hide();

    beatTimer = timer<QTimer>(this, "Timer1", 60000);
    // Qt's default coarse timer may fire up to 5% of the interval off, which would shift the
    // beats.
    beatTimer->setTimerType(Qt::PreciseTimer);
    Blink = timer<QTimer>(this, "Blink", 50);
    Blink->setSingleShot(true);
    // BeatHeard has no fixed interval, so it is made without timer(). It is set anew for each
    // coming beat.
    BeatHeard = new QTimer(this);
    BeatHeard->setObjectName(QStringLiteral("BeatHeard"));
    BeatHeard->setTimerType(Qt::PreciseTimer);
    BeatHeard->setSingleShot(true);
    noteTimer = timer<QTimer>(this, "Timer4", 3100);
    noteTimer->setSingleShot(true);
    beatStart = new DeferredRun(this);
    beatStart->setObjectName(QStringLiteral("Thread1"));

    // The mode buttons' clicks run the mode handlers. The other panels' signals are connected by
    // the helpers below.
    connect(MetronomeMode, &QPushButton::clicked, this, &MainWindow::MetronomeMode_Action);
    connect(TuneUpMode, &QPushButton::clicked, this, &MainWindow::TuneUpMode_Action);
    connect(supportButton, &QPushButton::clicked, this, &MainWindow::openSupportPage);
    connectMetronome();
    connectTuneUp();
    connectPractice();
}

MainWindow::~MainWindow()
{
    // Removed first so that no application event reaches eventFilter while the window is being
    // destroyed.
    qApp->removeEventFilter(this);
    // The instrument list's model announces its reset while the list is destroyed with this window's
    // children, after this object has stopped being a MainWindow: no handler of it may run then.
    if (ListBox2.made())
        disconnect(ListBox2.made()->model(), nullptr, this, nullptr);
}

void MainWindow::buildMetronomePanel()
{
    QWidget* w = client();
    GroupBox1 = placeControl<QGroupBox>(w, w, "GroupBox1", {20, 52, 319, 426});
    GroupBox1->setTitle(QStringLiteral("Metronome"));
    QGroupBox* g = GroupBox1;

    FlashCk = placeControl<QCheckBox>(w, g, "FlashCk", {55, 92, 62, 20});
    FlashCk->setText(QStringLiteral("Flash"));
    Pace = placeControl<QLabel>(w, g, "Pace", {102, 87, 150, 30});
    Pace->setAlignment(Qt::AlignCenter);
    BeatDisplay = placeControl<QLabel>(w, g, "BeatDisplay", {43, 119, 60, 30});
    BeatDisplay->setAlignment(Qt::AlignCenter);
    UpDownArrows1 = placeControl<UpDownArrows>(w, g, "UpDownArrows1", {104, 124, 13, 23});
    StaticText1 = placeControl<QLabel>(w, g, "StaticText1", {129, 124, 184, 20});
    StaticText1->setText(QStringLiteral("beats per minute"));

    // From Largo (bottom) up to Prestissimo (top).
    static const struct {
        // Object names of the box's Rectangle, the Canvas laid over it and its range label.
        const char* rect;
        const char* canvas;
        const char* label;
        // Shared y of all three controls. Each row sits 32 above the one before, from 395 for
        // Largo up to 395 − 7·32 = 171 for Prestissimo.
        int top;
        const char* range;
    } boxes[8] = {
        {"Largo1", "Canvas1", "StaticText2", 395, "40-60 bpm"},
        {"Larghetto1", "Canvas2", "StaticText3", 363, "61 - 67 bpm"},
        {"Adagio1", "Canvas3", "StaticText4", 331, "68 - 76 bpm"},
        {"Andante1", "Canvas4", "StaticText5", 299, "77 - 105 bpm"},
        {"Moderato1", "Canvas5", "StaticText6", 267, "106 - 115 bpm"},
        {"Allegro1", "Canvas6", "StaticText7", 235, "116 - 175 bpm"},
        {"Presto1", "Canvas7", "StaticText8", 203, "176 - 202 bpm"},
        {"Prestissimo1", "Canvas8", "StaticText9", 171, "203 - 210 bpm"},
    };
    // Index i follows the table's order, Largo 0 to Prestissimo 7. Canvases and RangeLabels use
    // that same order.
    std::array<Rectangle*, 8> rects{};
    for (int i = 0; i < 8; ++i) {
        rects[i] = placeControl<Rectangle>(w, g, boxes[i].rect, {70, boxes[i].top, 100, 20});
        rects[i]->setFillColor(Qt::white);
        // Same rectangle as the box and made after it, so the Canvas lies on top of the box.
        Canvases[i] = placeControl<Canvas>(w, g, boxes[i].canvas, {70, boxes[i].top, 100, 20});
        RangeLabels[i] = placeControl<QLabel>(w, g, boxes[i].label, {184, boxes[i].top, 110, 20});
        RangeLabels[i]->setAlignment(Qt::AlignCenter);
        RangeLabels[i]->setText(QString::fromLatin1(boxes[i].range));
    }
    // These must match tempoBoxes(), which returns them in this same order.
    Largo1 = rects[0];
    Larghetto1 = rects[1];
    Adagio1 = rects[2];
    Andante1 = rects[3];
    Moderato1 = rects[4];
    Allegro1 = rects[5];
    Presto1 = rects[6];
    Prestissimo1 = rects[7];

    StartL = placeControl<QPushButton>(w, g, "StartL", {64, 440, 80, 20});
    StartL->setText(QStringLiteral("Start"));
    StopL = placeControl<QPushButton>(w, g, "StopL", {213, 440, 80, 20});
    StopL->setText(QStringLiteral("Stop"));
}

void MainWindow::buildTuneUpPanel()
{
    QWidget* w = client();
    GroupBox2 = placeControl<QGroupBox>(w, w, "GroupBox2", {354, 52, 428, 426});
    GroupBox2->setTitle(QStringLiteral("Tune-up"));
    // The window opens in metronome mode, so the tune-up panel starts disabled.
    GroupBox2->setEnabled(false);
    QGroupBox* g = GroupBox2;

    GroupBox4 = placeControl<QGroupBox>(w, g, "GroupBox4", {372, 77, 283, 124});
    GroupBox4->setTitle(QStringLiteral("Choices"));
    Anote = placeControl<QRadioButton>(w, GroupBox4, "Anote", {380, 103, 169, 20});
    Anote->setText(QStringLiteral("A4, A above middle C"));
    Anote->setChecked(true);
    SelectNote = placeControl<QRadioButton>(w, GroupBox4, "SelectNote", {380, 134, 100, 20});
    SelectNote->setText(QStringLiteral("Select Note"));
    SelectInstrument = placeControl<QRadioButton>(w, GroupBox4, "SelectInstrument", {380, 166, 142, 20});
    SelectInstrument->setText(QStringLiteral("Select Instrument"));
    // The trailing `false` is also passed for the other controls that start out of view or get
    // their own accessible name.
    A4Freq = placeControl<QComboBox>(w, GroupBox4, "A4Freq", {563, 103, 80, 20}, false);
    A4Freq->setEditable(true);
    // NoInsert leaves a typed value in the edit field without adding it to the list.
    A4Freq->setInsertPolicy(QComboBox::NoInsert);
    A4Freq->addItems({"398 Hz", "415 Hz", "440 Hz", "442 Hz", "445 Hz"});
    // Its caption is the A4 choice's beside it, which is no label to be its buddy: named after it.
    A4Freq->setAccessibleName(QStringLiteral("Pitch of A4, A above middle C"));
    A4Freq->setAccessibleDescription(QStringLiteral("398 to 445 Hz"));
    // The editable combo's text field is a separate widget, so it gets the same name and is
    // announced alike.
    A4Freq->lineEdit()->setAccessibleName(A4Freq->accessibleName());
    SelectedNote = placeControl<QLabel>(w, GroupBox4, "SelectedNote", {498, 134, 145, 20});
    SelectedNote->setAlignment(Qt::AlignCenter);
    Warning = placeControl<QLabel>(w, GroupBox4, "Warning", {403, 150, 225, 20});
    Warning->setAlignment(Qt::AlignCenter);
    Warning->setText(QStringLiteral("*Note is too low for sine wave."));
    // Red through the palette: a style sheet would build Qt's style-sheet style at start for one colour.
    QPalette warningColours = Warning->palette();
    warningColours.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    Warning->setPalette(warningColours);
    Warning->hide();
    // Instrument and note names longer than their labels end in "…", the whole name in a tooltip.
    Instr = placeControl<ElidedLabel>(w, GroupBox4, "Instr", {522, 166, 100, 20});
    Instr->setAlignment(Qt::AlignCenter);
    Instr->setContentsMargins(4, 0, 0, 0); // keeps a cut name off the caption of Select Instrument
    InstrNote = placeControl<ElidedLabel>(w, GroupBox4, "InstrNote", {628, 166, 24, 20});
    InstrNote->setAlignment(Qt::AlignCenter);

    GroupBox5 = placeControl<QGroupBox>(w, g, "GroupBox5", {670, 77, 98, 124});
    GroupBox5->setTitle(QStringLiteral("Sound"));
    // Sine is the waveform chosen at start.
    Sine = placeControl<QRadioButton>(w, GroupBox5, "Sine", {677, 100, 73, 20}, false);
    Sine->setText(QStringLiteral("Sine"));
    Sine->setChecked(true);
    Square = placeControl<QRadioButton>(w, GroupBox5, "Square", {677, 125, 73, 20}, false);
    Square->setText(QStringLiteral("Square"));
    Triangle = placeControl<QRadioButton>(w, GroupBox5, "Triangle", {677, 150, 73, 20}, false);
    Triangle->setText(QStringLiteral("Triangle"));
    Sawtooth = placeControl<QRadioButton>(w, GroupBox5, "Sawtooth", {677, 175, 80, 20}, false);
    Sawtooth->setText(QStringLiteral("Sawtooth"));

    Banner = placeControl<QLabel>(w, g, "Banner", {371, 212, 397, 20}, false);
    Banner->hide();
    // Notation takes nearly the rectangle the note table and instrument list use later.
    // MetronomeMode_Action hides the lists and shows Notation.
    Notation = placeControl<QLabel>(w, g, "Notation", {371, 241, 397, 176}, false);
    Notation->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Notation->setText(notationText());
    // The note table and the instrument list are made when first used (connectTuneUp).

    PlayNote = placeControl<QPushButton>(w, g, "PlayNote", {457, 443, 100, 20});
    PlayNote->setText(QStringLiteral("Play Note"));
    NextNote = placeControl<QPushButton>(w, g, "NextNote", {588, 443, 100, 20});
    NextNote->setText(QStringLiteral("Next Note"));
    NextNote->hide();
}

ListBox* MainWindow::makeNoteTable()
{
    // Made hidden inside GroupBox2 the first time the note table is needed.
    auto* list = placeControl<ListBox>(client(), GroupBox2, "ListBox1", {372, 240, 396, 178}, false);
    list->setColumnCount(2);
    list->setAccessibleName(QStringLiteral("Notes"));
    list->setTabKeyNavigation(false); // Tab leaves the table; the arrows move inside it
    list->hide();
    // Either list may be made first. Each goes directly before PlayNote, or the note table goes
    // before an existing instrument list, so Tab order stays note table, instrument list,
    // PlayNote.
    placeBefore(list, ListBox2.made() ? static_cast<QWidget*>(ListBox2.made()) : PlayNote);
    return list;
}

ListBox* MainWindow::makeInstrumentList()
{
    auto* list = placeControl<ListBox>(client(), GroupBox2, "ListBox2", {371, 242, 397, 178}, false);
    list->setColumnCount(14);
    list->setAccessibleName(QStringLiteral("Instruments"));
    list->setTabKeyNavigation(false);
    // The widths add to 100%: 35 + 5 × 10.5 + 12.5. The 0% columns exist but take no width.
    list->setColumnWidths(QStringLiteral("35%,10.5%,0%,10.5%,0%,10.5%,0%,10.5%,0%,10.5%,0%,12.5%,0%"));
    list->hide();
    placeBefore(list, PlayNote);
    return list;
}

// Largo at index 0 through Prestissimo at 7, the order the tempo table in buildMetronomePanel
// uses.
std::array<Rectangle*, 8> MainWindow::tempoBoxes() const
{
    return {Largo1, Larghetto1, Adagio1, Andante1, Moderato1, Allegro1, Presto1, Prestissimo1};
}

void MainWindow::Event_Open()
{
    // The sound output is made when the window opens. Until then m_soundOutput is null.
    m_soundOutput = SoundOutput::create();
    // 146 lies in Allegro's range of 116 to 175, so the Allegro box, the Pace label and
    // BeatDisplay are set to agree with it.
    metronome.setTempo(146);
    Allegro1->setFillColor(kHighlight);
    BeatDisplay->setText(QStringLiteral("146"));
    BeatDisplay->update();
    Pace->setText(QStringLiteral("Allegro"));
    Pace->update();
    // Stopping through the button runs the Stop handler as a user's click would.
    StopL->click();
    tuneUp.chooseReference(PitchReference::kDefault);
    // The box shows 440 Hz.
    setComboText(A4Freq, QStringLiteral("440 Hz"));
    // Runs after the highlight is set, so each box's accessible name reflects the selected one.
    describeTempoBoxes();
}


void MainWindow::MetronomeMode_Action()
{
    GroupBox1->setEnabled(true);
    GroupBox2->setEnabled(false);
    // The lists are hidden only if they have been made. Notation then takes their place.
    hideLists();
    Banner->hide();
    Notation->show();
    // Selecting the button runs its handler, also when it was selected already.
    if (Anote->isChecked())
        Anote_Action();
    else
        Anote->setChecked(true);
    // The note and instrument readouts are emptied for the next visit to tune-up mode.
    SelectedNote->clear();
    Instr->clear();
    InstrNote->clear();
    update();
    // Null before Event_Open, so a click before opening only skips the silencing.
    if (m_soundOutput)
        m_soundOutput->Quiet();
}

void MainWindow::TuneUpMode_Action()
{
    // MetronomeMode_Action checks Anote, so coming from metronome mode this does not return. It
    // leaves a note or instrument choice already open in tune-up mode as it is.
    if (SelectNote->isChecked() || SelectInstrument->isChecked())
        return;
    GroupBox1->setEnabled(false);
    GroupBox2->setEnabled(true);
    Notation->show();
    A4Freq->show();
    Instr->clear();
    InstrNote->clear();
    update();
    // The beat timer, train and coming flashes stop first, then the metronome state is silenced.
    silenceBeat();
    metronome.silence();
}

void MainWindow::openSupportPage()
{
    // The address comes from the build configuration. When the browser cannot be opened, the user
    // is told in a message.
    if (!Platform::openAddress(QUrl(QStringLiteral(ORVANTA_ORDER_URL))))
        Platform::message(this, QStringLiteral("The web browser could not be opened."));
}
