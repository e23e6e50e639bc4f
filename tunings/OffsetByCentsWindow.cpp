/*
 * Runs the offset-by-cents window, where a named note, a cents offset and a duration give a pulled
 * frequency that can be played as a sine tone. The constructor lays out the controls at fixed
 * positions and wires them to their handlers. Event_Open loads the saved state into m_state and
 * the controls; Event_Close copies the note and duration button back and saves. Note and arrow
 * changes end in DoCalc, which shows the frequency and sets frequency4 from the shown text.
 * Tone1_Action disables the input controls and plays frequency4 until noteTimer, set by
 * setDuration to the note length plus 100 ms, enables them again.
 */
#include "tunings/OffsetByCentsWindow.h"

#include "platform/Controls.h"
#include "platform/SaveFailureReport.h"
#include "logic/sound/Generators.h"
#include "logic/text/TextNumbers.h"
#include "logic/text/SettingsFile.h"
#include "logic/tunings/OffsetFile.h"
#include "logic/tunings/OffsetTable.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

namespace {

// Places a centred label on `w` and passes `bold` on to placeControl, so labels are bold unless a
// caller says otherwise.
QLabel* label(QWidget* w, const char* name, QRect place, const QString& text, bool bold = true)
{
    auto* l = placeControl<QLabel>(w, w, name, place, bold);
    l->setText(text);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QFrame* line(QWidget* w, const char* name, QPoint from, QPoint to)
{
    // Equal y values make a horizontal line; any other pair is drawn vertical from `from`, using
    // only from.x.
    const bool horizontal = from.y() == to.y();
    // Both end points fall inside the frame: Line1, from (176,20) to (176,223), becomes a rect at
    // (176,20) that is 1 wide and 204 high, and Line2 becomes 315 wide and 1 high.
    const QRect place = horizontal ? QRect(from.x(), from.y(), to.x() - from.x() + 1, 1)
                                   : QRect(from.x(), from.y(), 1, to.y() - from.y() + 1);
    auto* f = placeControl<QFrame>(w, w, name, place);
    f->setFrameShape(horizontal ? QFrame::HLine : QFrame::VLine);
    f->setFrameShadow(QFrame::Plain);
    f->setForegroundRole(QPalette::Mid);
    return f;
}

} // namespace

// Every control is placed and filled before any signal is connected, so the setup steps below run
// no handlers.
OffsetByCentsWindow::OffsetByCentsWindow() : AppWindow(QStringLiteral("Offset by Cents"), 510, 317, false)
{
    setObjectName(QStringLiteral("OffsetByCents"));
    setTitleBarButtons();
    QWidget* w = client();

    StaticText1 = label(w, "StaticText1", {15, 25, 140, 20}, QStringLiteral("Named Notes (Hz)"));
    MyTone = placeControl<QComboBox>(w, w, "MyTone", {20, 48, 135, 20}, false);
    MyTone->addItems(OffsetTable::namedNotes());
    // Selecting index 0 here emits nothing that reaches MyTone_Change, because currentIndexChanged
    // is connected only further down.
    MyTone->setCurrentIndex(0);
    StaticText1->setBuddy(MyTone);
    StaticText2 = label(w, "StaticText2", {29, 73, 116, 20}, QStringLiteral("cents offset"));
    // Starts as "0" until showCount replaces it with OffsetTable::countText for the loaded count.
    MyCount = label(w, "MyCount", {36, 99, 60, 30}, QStringLiteral("0"));
    UpDownArrows1 = placeControl<UpDownArrows>(w, w, "UpDownArrows1", {117, 102, 13, 25});
    // The arrows step the offset from the keyboard too (Tab to one, then Space).
    UpDownArrows1->upButton()->setFocusPolicy(Qt::TabFocus);
    UpDownArrows1->downButton()->setFocusPolicy(Qt::TabFocus);
    UpDownArrows1->upButton()->setAccessibleName(QStringLiteral("Cents up"));
    UpDownArrows1->downButton()->setAccessibleName(QStringLiteral("Cents down"));
    StaticText3 = label(w, "StaticText3", {20, 141, 135, 20}, QStringLiteral("Pulled Freq (Hz)"));
    PulledFreq = placeControl<QLineEdit>(w, w, "PulledFreq", {20, 164, 135, 22}, false);
    // Read-only, because DoCalc writes it and frequency4 is read back from this text.
    PulledFreq->setReadOnly(true);
    PulledFreq->setAlignment(Qt::AlignCenter);
    StaticText3->setBuddy(PulledFreq);
    Tone1 = placeControl<QPushButton>(w, w, "Tone1", {38, 203, 100, 20});
    Tone1->setText(QStringLiteral("Play Note"));
    // As the default button, Play Note is what keyPressEvent clicks on Return or Enter.
    Tone1->setDefault(true);
    StaticText4 = placeControl<QLabel>(w, w, "StaticText4", {195, 25, 295, 194}, false);
    StaticText4->setWordWrap(true);
    StaticText4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText4->setText(QStringLiteral(
        "The interval between notes is divided equally into 100 cents.  So, if you flatten a C note by 100 cents "
        "you have a B.  If you sharpen a C note by 100 cents you have a C#.  With 12 notes per octave, you have "
        "1200 cents, every 100 cents being a named note.  This system provides a way to identify notes precisely.  "
        "Select a named note (over four octaves provided), set the offset (negative offsets flatten the note; "
        "positive offsets sharpen the note), see the resulting frequency, and play the note."));
    Line1 = line(w, "Line1", {176, 20}, {176, 223});
    Line2 = line(w, "Line2", {176, 223}, {490, 223});

    GroupBox1 = placeControl<QGroupBox>(w, w, "GroupBox1", {20, 239, 470, 58});
    GroupBox1->setTitle(QStringLiteral("Note Duration (seconds)"));
    auto radio = [&](const char* name, int left, const char* caption) {
        auto* b = placeControl<QRadioButton>(w, GroupBox1, name, {left, 266, 71, 20});
        b->setText(QString::fromLatin1(caption));
        return b;
    };
    RB2 = radio("RB2", 39, "Two");
    RB3 = radio("RB3", 132, "Three");
    RB4 = radio("RB4", 225, "Four");
    RB5 = radio("RB5", 318, "Five");
    RB6 = radio("RB6", 411, "Six");

    noteTimer = new QTimer(this);
    noteTimer->setObjectName(QStringLiteral("Timer1"));
    // 3100 ms matches the default three-second note: setDuration gives seconds * 1000 + 100.
    noteTimer->setInterval(3100);
    noteTimer->setSingleShot(true);

    // Fills the frequency field once from the state m_state holds at construction.
    PulledFreq_Open();

    connect(MyTone, &QComboBox::currentIndexChanged, this, &OffsetByCentsWindow::MyTone_Change);
    connect(UpDownArrows1, &UpDownArrows::up, this, &OffsetByCentsWindow::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::down, this, &OffsetByCentsWindow::UpDownArrows1_Down);
    // The order must match durationButtons(), because index i connects the i-th button to the i-th
    // action, so RB4 runs RB4_Action.
    void (OffsetByCentsWindow::*const actions[5])() = {&OffsetByCentsWindow::RB2_Action, &OffsetByCentsWindow::RB3_Action,
                                                 &OffsetByCentsWindow::RB4_Action, &OffsetByCentsWindow::RB5_Action,
                                                 &OffsetByCentsWindow::RB6_Action};
    for (int i = 0; i < 5; ++i) {
        const auto action = actions[i];
        // toggled fires for the button switched off as well as the one switched on; testing `on`
        // makes setDuration run once, for the newly checked button.
        connect(durationButtons()[i], &QRadioButton::toggled, this, [this, action](bool on) {
            if (on)
                (this->*action)();
        });
    }
    connect(Tone1, &QPushButton::clicked, this, &OffsetByCentsWindow::Tone1_Action);
    connect(noteTimer, &QTimer::timeout, this, &OffsetByCentsWindow::noteTimerFired);
}

void OffsetByCentsWindow::Event_Open()
{
    // m_state must be loaded before the note, count and duration are restored from it.
    getOffsetData();
    // Selecting the index that is already current emits no currentIndexChanged, so MyTone_Change
    // is called directly to get the same recalculation.
    if (MyTone->currentIndex() == m_state.note)
        MyTone_Change();
    else
        MyTone->setCurrentIndex(m_state.note);
    // The window opens on its first control, the note list.
    MyTone->setFocus(Qt::OtherFocusReason);

    const QString& time = m_state.durationButton;
    // With no saved button the duration is three seconds; otherwise the button whose object name
    // matches is checked, and checking it runs its action through toggled. An unknown name checks
    // nothing and leaves m_noteSeconds as it was.
    if (time.isEmpty()) {
        RB3->setChecked(true);
    } else {
        for (QRadioButton* button : durationButtons()) {
            if (button->objectName() == time)
                button->setChecked(true);
        }
    }
    DoCalc();
    // Shows the loaded count, which nothing else in Event_Open puts in MyCount.
    showCount();
}

void OffsetByCentsWindow::Event_Close()
{
    // Only the note and the duration button are taken here; count and sign are already in m_state
    // because the arrow handlers write them directly.
    m_state.note = MyTone->currentIndex();
    // The first checked button's name is kept; with none checked, the previously saved name stays.
    for (QRadioButton* button : durationButtons()) {
        if (button->isChecked()) {
            m_state.durationButton = button->objectName();
            break;
        }
    }
    saveOffsetData();
}

void OffsetByCentsWindow::keyPressEvent(QKeyEvent* event)
{
    // The key is consumed even while Play Note is disabled during a note, so it never reaches
    // AppWindow then.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (Tone1->isEnabled())
            Tone1->click();
        return;
    }
    AppWindow::keyPressEvent(event);
}

void OffsetByCentsWindow::MyTone_Change() { DoCalc(); }

void OffsetByCentsWindow::UpDownArrows1_Up()
{
    // The count stays within ±kMaxCents. A press at the limit leaves it unchanged but still
    // refreshes the sign, the display and the frequency.
    if (m_state.count < OffsetTable::kMaxCents)
        ++m_state.count;
    m_state.sign = OffsetTable::signText(m_state.count);
    showCount();
    DoCalc();
}

void OffsetByCentsWindow::UpDownArrows1_Down()
{
    if (m_state.count > -OffsetTable::kMaxCents)
        --m_state.count;
    m_state.sign = OffsetTable::signText(m_state.count);
    showCount();
    DoCalc();
}

void OffsetByCentsWindow::RB2_Action() { setDuration(2); }
void OffsetByCentsWindow::RB3_Action() { setDuration(3); }
void OffsetByCentsWindow::RB4_Action() { setDuration(4); }
void OffsetByCentsWindow::RB5_Action() { setDuration(5); }
void OffsetByCentsWindow::RB6_Action() { setDuration(6); }

void OffsetByCentsWindow::setDuration(int seconds)
{
    m_noteSeconds = seconds;
    // For example, four seconds gives a 4100 ms timer, so the controls come back just after the
    // note ends.
    noteTimer->setInterval(seconds * 1000 + 100);
}

void OffsetByCentsWindow::Tone1_Action()
{
    // The note, offset and duration cannot change while a note sounds; noteTimerFired turns them
    // back on.
    setPlayControlsEnabled(false);
    // The output is made on the first play and reused for every later note.
    if (!m_soundOutput)
        m_soundOutput = SoundOutput::create();
    m_soundOutput->SampleRate(Sound::kSampleRate);
    // The buffer is a member so the samples outlive this call while they are played.
    data4 = SampleBuffer::forSeconds(m_noteSeconds);
    GenerateSine(frequency4, data4);
    // The timer starts before Play, so its interval counts from the moment playing begins.
    noteTimer->start();
    m_soundOutput->Play(data4, data4.size());
}

void OffsetByCentsWindow::noteTimerFired() { setPlayControlsEnabled(true); }

void OffsetByCentsWindow::PulledFreq_Open() { DoCalc(); }

void OffsetByCentsWindow::DoCalc()
{
    // The ratio table is built on the first call and shared by every later call.
    static const QList<OffsetTable::RatioRow> rows = OffsetTable::ratioRows();
    const double base = OffsetTable::baseFrequency(MyTone->currentText());
    // The base frequency of the selected note text is pulled by the signed cent count using the
    // ratio rows.
    const double pulled = OffsetTable::pulledFrequency(base, m_state.count, m_state.sign, rows);
    PulledFreq->setText(OffsetTable::frequencyText(pulled));
    // frequency4 is parsed back from the shown text, so the played tone equals the displayed
    // value, rounding included.
    frequency4 = numericValue(PulledFreq->text());
    MyCount->update();
}

void OffsetByCentsWindow::getOffsetData() { m_state = OffsetFile::getOffsetData(); }
void OffsetByCentsWindow::saveOffsetData()
{
    QString error;
    // A failed save is reported through SaveFailureReport::tellOnce, with no parent window when
    // this one is not visible.
    if (!OffsetFile::saveOffsetData(m_state, &error))
        SaveFailureReport::tellOnce(isVisible() ? this : nullptr, OffsetFile::path(), error);
}

// The `::` reaches the global GenerateSine; without it, the call would resolve to this member and
// call itself.
void OffsetByCentsWindow::GenerateSine(double frequency, SampleBuffer& buffer) { ::GenerateSine(frequency, buffer); }

void OffsetByCentsWindow::showCount()
{
    MyCount->setText(OffsetTable::countText(m_state.count, m_state.sign));
    MyCount->update();
}

void OffsetByCentsWindow::setPlayControlsEnabled(bool enabled)
{
    // The four input controls are switched together; Tone1_Action turns them off and
    // noteTimerFired turns them on.
    Tone1->setEnabled(enabled);
    UpDownArrows1->setEnabled(enabled);
    MyTone->setEnabled(enabled);
    GroupBox1->setEnabled(enabled);
}
