// Practice aids of the metronome panel: beats per bar with an accented first beat, tap tempo, the
// metronome's keys, and the tempo boxes as assistive technology presents them.
#include "mainwindow/MainWindow.h"

#include "logic/metronome/RhythmChoice.h"
#include "logic/metronome/TempoTable.h"
#include "mainwindow/DeferredRun.h"
#include "platform/Controls.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundDriver.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <chrono>

void MainWindow::buildPracticeControls()
{
    QWidget* w = client();
    QGroupBox* g = GroupBox1;
    // Beside the tempo marking, and below the tempo, in space the panel leaves free.
    tapButton = placeControl<QPushButton>(w, g, "tapButton", {262, 92, 56, 20});
    tapButton->setText(QStringLiteral("Tap"));
    tapButton->setToolTip(QStringLiteral("Tap the beat to set the tempo (key T)"));
    beatsPerBar = placeControl<QComboBox>(w, g, "beatsPerBar", {55, 150, 48, 20}, false);
    for (int n = MetronomeState::kFewestBeatsPerBar; n <= MetronomeState::kMostBeatsPerBar; ++n)
        beatsPerBar->addItem(QString::number(n));
    beatsPerBar->setAccessibleName(QStringLiteral("Beats per bar"));
    beatsPerBar->setToolTip(QStringLiteral("Beats per bar; with more than one, the first beat of each bar is accented"));
    beatsPerBarLabel = placeControl<QLabel>(w, g, "beatsPerBarLabel", {129, 150, 150, 20});
    beatsPerBarLabel->setText(QStringLiteral("beats per bar"));
    beatsPerBarLabel->setBuddy(beatsPerBar);
    BeatDisplay->setAccessibleDescription(QStringLiteral("Tempo in beats per minute"));

    // The tempo boxes take the keyboard focus by Tab, not by a click, so a click looks as it always did.
    for (Canvas* box : Canvases)
        box->setFocusPolicy(Qt::TabFocus);
    UpDownArrows1->setNames(QStringLiteral("Tempo up"), QStringLiteral("Tempo down"));
    // Tab goes through the panel from top to bottom.
    QList<QWidget*> order{FlashCk, tapButton, UpDownArrows1->upButton(), UpDownArrows1->downButton(), beatsPerBar};
    for (int box = 7; box >= 0; --box)
        order << Canvases[box];
    order << StartL << StopL;
    QWidget::setTabOrder(MetronomeMode, supportButton);
    QWidget::setTabOrder(supportButton, TuneUpMode);
    QWidget::setTabOrder(TuneUpMode, order.front());
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectPractice()
{
    tapClock = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    connect(tapButton, &QPushButton::clicked, this, &MainWindow::tap);
    connect(beatsPerBar, &QComboBox::currentIndexChanged, this,
            [this](int index) { beatsPerBarChosen(index + MetronomeState::kFewestBeatsPerBar); });
    qApp->installEventFilter(this);
}

void MainWindow::beatsPerBarChosen(int beats)
{
    metronome.setBeatsPerBar(beats);
    // The choice follows, keeping the levels of the beats that stay; its change comes back, and is done.
    if (m_rhythmChoice) {
        const QScopedValueRollback changing(m_boxChanging, true);
        m_rhythmChoice->setRhythm(m_rhythmChoice->rhythm().withBeats(metronome.beatsPerBar()));
    }
    m_playingRhythm = rhythm();
    m_nextRhythm.reset();
    // A running train takes it from its next beat on, in the same place of the bar where it can.
    if (metronome.sounding()) {
        SoundDriver& driver = SoundDriver::current();
        driver.mixer().setBeatsPerBar(metronome.beatsPerBar());
        m_plan.reset(); // the plan has ended: the train goes on plain
        // The levels and subdivisions of the new bar, which it has from its next bar on.
        if (m_rhythmChoice)
            driver.mixer().setRhythm(m_playingRhythm);
        driver.wake();
    }
}

Rhythm MainWindow::rhythm() const
{
    return m_rhythmChoice ? m_rhythmChoice->rhythm() : Rhythm::standard(metronome.beatsPerBar());
}

void MainWindow::useRhythm(RhythmChoice& choice, MetronomeSounds& sounds)
{
    if (m_rhythmChoice)
        disconnect(m_rhythmChoice, nullptr, this, nullptr);
    m_rhythmChoice = &choice;
    m_metronomeSounds = &sounds;
    connect(&choice, &RhythmChoice::rhythmChanged, this, &MainWindow::rhythmChosen);
    rhythmChosen();
}

void MainWindow::rhythmChosen()
{
    if (m_boxChanging || !m_rhythmChoice)
        return;
    const Rhythm chosen = m_rhythmChoice->rhythm();
    {
        const QSignalBlocker block(beatsPerBar);
        beatsPerBar->setCurrentIndex(chosen.beats - MetronomeState::kFewestBeatsPerBar);
    }
    if (!metronome.sounding()) {
        metronome.setBeatsPerBar(chosen.beats);
        m_playingRhythm = chosen;
        m_nextRhythm.reset();
        return;
    }
    // A running train takes the new bar when its bar ends, and the count with it (countedBeatLevel).
    m_nextRhythm = chosen;
    SoundDriver& driver = SoundDriver::current();
    driver.mixer().setRhythm(chosen);
    m_plan.reset(); // the plan has ended: the train goes on plain
    driver.wake();
}

void MainWindow::tap()
{
    if (metronome.tap(tapClock()))
        tempoStepped();
}

void MainWindow::setTempo(int bpm)
{
    bpm = std::clamp(bpm, TempoTable::kSlowest, TempoTable::kFastest);
    if (bpm == metronome.tempo())
        return;
    metronome.setTempo(bpm);
    tempoStepped();
}

void MainWindow::jumpMarking(int direction)
{
    const std::optional<int> box = TempoTable::boxOf(metronome.tempo());
    const int next = box ? *box + direction : -1;
    if (next >= 0 && next < int(Canvases.size()))
        Canvases[next]->press();
}

bool MainWindow::metronomeKey(QKeyEvent* event)
{
    if (!GroupBox1->isEnabled())
        return false;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    // A focused control with keys of its own keeps them: a combo box or spin box steps with the arrows
    // and pages, a list moves with them, a text field takes every key.
    if (QWidget* focus = QApplication::focusWidget()) {
        if (qobject_cast<QComboBox*>(focus) || qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)
            || qobject_cast<QAbstractItemView*>(focus) || qobject_cast<QAbstractScrollArea*>(focus))
            return false;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            (metronome.sounding() ? StopL : StartL)->click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Plus:
        UpDownArrows1_Up();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Minus:
        UpDownArrows1_Down();
        return true;
    case Qt::Key_PageUp:
        jumpMarking(+1);
        return true;
    case Qt::Key_PageDown:
        jumpMarking(-1);
        return true;
    case Qt::Key_T:
        if (!event->isAutoRepeat())
            tap();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Space belongs to the metronome here, so the focused button or check box is pressed with Enter.
        if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
            if (!event->isAutoRepeat() && button->window() == window())
                button->click();
            return true;
        }
        return false;
    default: return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A key goes first to the focused widget of the active window (or the window itself); its
    // ancestors see it again when it is passed on, so it is looked at only the first time.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (widget->window() == window() && (widget == focus || (!focus && widget == window())))
            return listKey(static_cast<QKeyEvent*>(event)) || metronomeKey(static_cast<QKeyEvent*>(event));
    }
    return AppWindow::eventFilter(watched, event);
}

void MainWindow::describeTempoBoxes()
{
    const std::optional<int> current = TempoTable::boxOf(metronome.tempo());
    for (int box = 0; box < int(Canvases.size()); ++box) {
        const TempoTable::Marking& m = TempoTable::kMarkings[box];
        QString name = QStringLiteral("%1, %2 to %3 beats per minute").arg(QLatin1String(m.name)).arg(m.from).arg(m.to);
        if (current == box)
            name += QStringLiteral(", selected");
        if (Canvases[box]->accessibleName() != name)
            Canvases[box]->setAccessibleName(name); // announced to assistive technology
    }
    QAccessibleValueChangeEvent tempoChanged(BeatDisplay, metronome.tempo());
    announceAccessibly(tempoChanged);
}
