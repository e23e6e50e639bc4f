// The tune-up panel of the main window: pitch reference, note table, instrument list and playing notes.
#include "mainwindow/Window1.h"

#include "app/Module1.h"
#include "platform/Controls.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

void Window1::connectTuneUp()
{
    connect(Anote, &QRadioButton::toggled, this, [this](bool on) { if (on) Anote_Action(); });
    connect(SelectNote, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectNote_Action(); });
    connect(SelectInstrument, &QRadioButton::toggled, this, [this](bool on) { if (on) SelectInstrument_Action(); });
    connect(Sine, &QRadioButton::toggled, this, [this](bool on) { if (on) Sine_Action(); });
    connect(Square, &QRadioButton::toggled, this, [this](bool on) { if (on) Square_Action(); });
    connect(Triangle, &QRadioButton::toggled, this, [this](bool on) { if (on) Triangle_Action(); });
    connect(Sawtooth, &QRadioButton::toggled, this, [this](bool on) { if (on) Sawtooth_Action(); });
    connect(PlayNote, &QPushButton::clicked, this, &Window1::PlayNote_Action);
    connect(NextNote, &QPushButton::clicked, this, &Window1::NextNote_Action);
    connect(Timer2, &QTimer::timeout, this, &Window1::Timer2_Action);
    connect(Timer3, &QTimer::timeout, this, &Window1::Timer3_Action);
    connect(Timer4, &QTimer::timeout, this, &Window1::Timer4_Action);
    ListBox1_Open();
}

void Window1::Anote_Action() {}
void Window1::SelectNote_Action() {}
void Window1::A4Freq_Change() {}
void Window1::ListBox1_Open() {}
void Window1::Timer2_Action() {}
bool Window1::checkReference() { return true; }
void Window1::tableNoteWarning() {}
void Window1::SelectInstrument_Action() {}
void Window1::Timer3_Action() {}
void Window1::PlayNote_Action() {}
void Window1::Timer4_Action() {}
void Window1::NextNote_Action() {}
void Window1::Sine_Action() {}
void Window1::Square_Action() {}
void Window1::Triangle_Action() {}
void Window1::Sawtooth_Action() {}
