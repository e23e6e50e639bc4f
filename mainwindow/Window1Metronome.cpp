// The metronome panel of the main window: tempo display and the beat.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "mainwindow/TimeTheBeat.h"
#include "platform/Controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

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

void Window1::CheckTempo() {}
void Window1::Canvas_Paint(int, QPainter&) {}
bool Window1::Canvas_MouseDown(int, int, int) { return true; }
void Window1::Canvas_MouseUp(int, int, int) {}
void Window1::UpDownArrows1_Up() {}
void Window1::UpDownArrows1_Down() {}

void Window1::StartL_Action() { Module1::TickRun = true; }

void Window1::StopL_Action()
{
    Timer1->stop();
    Module1::TickRun = false;
}

void Window1::Thread1_Run() {}
void Window1::Timer1_Action() {}
void Window1::Blink_Action() { BlinkRect->hide(); }
