// The metronome panel of the main window: the tempo and its display, and the beat.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "mainwindow/TempoTable.h"
#include "mainwindow/TimeTheBeat.h"
#include "platform/Controls.h"
#include "sound/Click.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
const QColor kHighlight(127, 197, 255);
const QColor kPlain(255, 255, 255);
} // namespace

void Window1::connectMetronome()
{
    connect(StartL, &QPushButton::clicked, this, &Window1::StartL_Action);
    connect(StopL, &QPushButton::clicked, this, &Window1::StopL_Action);
    connect(Timer1, &QTimer::timeout, this, &Window1::Timer1_Action);
    connect(Blink, &QTimer::timeout, this, &Window1::Blink_Action);
    Thread1->Run = [this] { Thread1_Run(); };
    connect(UpDownArrows1, &UpDownArrows::up, this, &Window1::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::down, this, &Window1::UpDownArrows1_Down);
    for (int box = 0; box < 8; ++box) {
        Canvases[box]->paintHandler = [this, box](QPainter& g) { Canvas_Paint(box, g); };
        Canvases[box]->mouseDownHandler = [this, box](int x, int y) { return Canvas_MouseDown(box, x, y); };
        Canvases[box]->mouseUpHandler = [this, box](int x, int y) { Canvas_MouseUp(box, x, y); };
    }
}

// ---- Tempo -------------------------------------------------------------------------------------------

void Window1::CheckTempo()
{
    if (const std::optional<int> found = TempoTable::boxOf(Module1::MyBeat)) {
        Pace->setText(QString::fromLatin1(TempoTable::kMarkings[*found].name));
        const std::array<Rectangle*, 8> boxes = tempoBoxes();
        for (int box = 0; box < 8; ++box)
            boxes[box]->setFillColor(box == *found ? kHighlight : kPlain);
    }
    BeatDisplay->setText(QString::number(Module1::MyBeat));
    BeatDisplay->update();
    describeTempoBoxes();
}

void Window1::Canvas_Paint(int box, QPainter& g)
{
    QFont font = QApplication::font(); // the system's default font and size
    font.setBold(true);
    g.setFont(font);
    // Greyed with the rest of the panel while it is disabled.
    const QWidget* canvas = Canvases[box];
    g.setPen(canvas->isEnabled() ? QColor(Qt::black) : canvas->palette().color(QPalette::Disabled, QPalette::WindowText));
    g.drawText(TempoTable::kMarkings[box].nameX, 15, QString::fromLatin1(TempoTable::kMarkings[box].name));
}

bool Window1::Canvas_MouseDown(int, int, int) { return true; }

void Window1::Canvas_MouseUp(int box, int, int)
{
    const bool restart = metronome.jumpToMarking(box);
    CheckTempo();
    if (restart)
        StartL->click();
}

void Window1::UpDownArrows1_Up()
{
    if (metronome.stepTempo(+1))
        tempoStepped();
}

void Window1::UpDownArrows1_Down()
{
    if (metronome.stepTempo(-1))
        tempoStepped();
}

void Window1::tempoStepped()
{
    BeatDisplay->setText(QString::number(Module1::MyBeat));
    BeatDisplay->update();
    // A running timer restarts with the new period: the next beat comes one new period from now.
    const int period = TempoTable::beatPeriodMs(Module1::MyBeat);
    const bool running = Timer1->isActive();
    Timer1->setInterval(period);
    if (running)
        m_beats.restartCount(ClickPlayer::current().targetFrame(), period);
    CheckTempo();
}

// ---- Beat --------------------------------------------------------------------------------------------

void Window1::oneBeat(std::int64_t frame)
{
    const bool accent = metronome.beat();
    if (FlashCk->isChecked()) {
        BlinkRect->show();
        Blink->start(accent ? kAccentFlashMs : kFlashMs);
        return;
    }
    ClickPlayer& player = ClickPlayer::current();
    if (player.prepare())
        accent ? player.playAccentAt(frame) : player.playAt(frame);
}

void Window1::StartL_Action()
{
    metronome.start();
    ClickPlayer& player = ClickPlayer::current();
    if (!FlashCk->isChecked())
        player.prepare(); // the stream's clock must run before the first beat is placed on it
    oneBeat(m_beats.start(player.targetFrame(), TempoTable::beatPeriodMs(Module1::MyBeat)));
    Thread1->Start();
}

void Window1::StopL_Action()
{
    Timer1->stop();
    metronome.stop();
}

void Window1::Thread1_Run()
{
    // A Stop, or Tune-up Mode, that came before this run has the last word: the metronome stays
    // stopped, or silent.
    if (!metronome.sounding())
        return;
    const int period = TempoTable::beatPeriodMs(Module1::MyBeat);
    Timer1->setSingleShot(false);
    Timer1->start(period);
    if (period != m_beats.periodMs())
        m_beats.restartCount(ClickPlayer::current().targetFrame(), period);
}

void Window1::Timer1_Action()
{
    // Until the beat thread has run, a firing is the timer as it ran before the latest Start: no beat.
    if (Thread1->isPending())
        return;
    oneBeat(m_beats.next(ClickPlayer::current().targetFrame()));
}

void Window1::Blink_Action() { BlinkRect->hide(); }
