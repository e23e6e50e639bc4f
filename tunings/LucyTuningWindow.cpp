/*
 * Lays out the LucyTuning window at fixed places: a text with a button that opens the LucyTuning
 * site, and six headed note selectors, each with a play button. A play button disables all six,
 * fills data3 with a sine at the chosen note's frequency and plays it; the single-shot noteTimer
 * turns the buttons back on when it fires. Opening the window focuses its first control and loads
 * the saved choices; closing it saves them.
 */
#include "tunings/LucyTuningWindow.h"

#include "orvanta_config.h"
#include "platform/Controls.h"
#include "platform/Platform.h"
#include "logic/sound/Generators.h"
#include "logic/tunings/LucyNotes.h"
#include "tunings/LucyFile.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace {

QLabel* heading(QWidget* w, const char* name, QRect place, const char* text)
{
    auto* label = placeControl<QLabel>(w, w, name, place);
    label->setText(QString::fromLatin1(text));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QComboBox* noteSelector(QWidget* w, const char* name, QRect place)
{
    // Every selector lists the same LucyNotes items and starts on the first.
    auto* box = placeControl<QComboBox>(w, w, name, place, false);
    box->addItems(LucyNotes::items());
    box->setCurrentIndex(0);
    return box;
}

QPushButton* button(QWidget* w, const char* name, QRect place, const char* caption)
{
    auto* b = placeControl<QPushButton>(w, w, name, place);
    b->setText(QString::fromLatin1(caption));
    return b;
}

} // namespace

LucyTuningWindow::LucyTuningWindow() : AppWindow(QStringLiteral("LucyTuning"), 437, 305, false)
{
    setObjectName(QStringLiteral("LucyTune"));
    setTitleBarButtons();
    QWidget* w = client();

    StaticText1 = placeControl<QLabel>(w, w, "StaticText1", {20, 16, 223, 63}, false);
    StaticText1->setText(QStringLiteral("Use this window to use LucyTuning tones instead of the standard tones.  "
                                        "See LucyTune homepage for details on this tuning method."));
    StaticText1->setAlignment(Qt::AlignCenter);
    StaticText1->setWordWrap(true);
    LucyTuneURL = button(w, "LucyTuneURL", {265, 34, 150, 20}, "Go to LucyTune Site");

    StaticText2 = heading(w, "StaticText2", {20, 85, 104, 20}, "Tone 1 (Hz)");
    StaticText3 = heading(w, "StaticText3", {168, 85, 104, 20}, "Tone 2 (Hz)");
    StaticText4 = heading(w, "StaticText4", {311, 85, 104, 20}, "Tone 3 (Hz)");
    MyTone1 = noteSelector(w, "MyTone1", {20, 108, 104, 20});
    MyTone2 = noteSelector(w, "MyTone2", {170, 108, 104, 20});
    MyTone3 = noteSelector(w, "MyTone3", {313, 108, 104, 20});
    Tone1 = button(w, "Tone1", {20, 148, 104, 20}, "Play Tone 1");
    Tone2 = button(w, "Tone2", {168, 148, 104, 20}, "Play Tone 2");
    Tone3 = button(w, "Tone3", {311, 148, 104, 20}, "Play Tone 3");

    StaticText5 = heading(w, "StaticText5", {20, 202, 104, 20}, "Tone 4 (Hz)");
    StaticText6 = heading(w, "StaticText6", {170, 202, 104, 20}, "Tone 5 (Hz)");
    StaticText7 = heading(w, "StaticText7", {313, 202, 104, 20}, "Tone 6 (Hz)");
    MyTone4 = noteSelector(w, "MyTone4", {20, 225, 104, 20});
    MyTone5 = noteSelector(w, "MyTone5", {170, 225, 104, 20});
    MyTone6 = noteSelector(w, "MyTone6", {313, 225, 104, 20});
    // Each selector is labelled by the heading above it.
    const std::array<QLabel*, 6> headings = {StaticText2, StaticText3, StaticText4, StaticText5, StaticText6, StaticText7};
    for (int i = 0; i < 6; ++i)
        headings[i]->setBuddy(selectors()[i]);
    Tone4 = button(w, "Tone4", {20, 265, 104, 20}, "Play Tone 4");
    Tone5 = button(w, "Tone5", {170, 265, 104, 20}, "Play Tone 5");
    Tone6 = button(w, "Tone6", {313, 265, 104, 20}, "Play Tone 6");

    noteTimer = new QTimer(this);
    noteTimer->setObjectName(QStringLiteral("Timer1"));
    // 3.1 seconds: the play buttons come back a little after the kNoteSeconds (3 s) note has
    // ended, so no new note from here cuts it.
    noteTimer->setInterval(3100);
    noteTimer->setSingleShot(true);

    connect(LucyTuneURL, &QPushButton::clicked, this, &LucyTuningWindow::LucyTuneURL_Action);
    // Pointers to the six play actions, in the order of playButtons(), so that button i is wired
    // to the action that plays selector i.
    void (LucyTuningWindow::*const plays[6])() = {&LucyTuningWindow::Tone1_Action, &LucyTuningWindow::Tone2_Action, &LucyTuningWindow::Tone3_Action,
                                          &LucyTuningWindow::Tone4_Action, &LucyTuningWindow::Tone5_Action, &LucyTuningWindow::Tone6_Action};
    for (int i = 0; i < 6; ++i)
        connect(playButtons()[i], &QPushButton::clicked, this, plays[i]);
    connect(noteTimer, &QTimer::timeout, this, &LucyTuningWindow::noteTimerFired);
}

void LucyTuningWindow::Event_Open()
{
    // The window opens on its first control; a chosen note keeps the focus on its selector.
    LucyTuneURL->setFocus(Qt::OtherFocusReason);
    // loadPrefs sets all six selectors from the saved file.
    LucyFile::loadPrefs();
}

// Saving on close keeps the six choices for the next run.
void LucyTuningWindow::Event_Close() { LucyFile::savePrefs(); }

void LucyTuningWindow::LucyTuneURL_Action()
{
    // When no browser opens the address, the user is told and shown it.
    if (!Platform::openAddress(QUrl(QStringLiteral(ORVANTA_LUCYTUNING_URL))))
        Platform::message(this, QStringLiteral("The LucyTuning web site could not be opened: no web browser "
                                               "is set up to open %1.")
                                    .arg(QStringLiteral(ORVANTA_LUCYTUNING_URL)));
}

// The actions number tones from 1; playTone takes 0-based selector indices.
void LucyTuningWindow::Tone1_Action() { playTone(0); }
void LucyTuningWindow::Tone2_Action() { playTone(1); }
void LucyTuningWindow::Tone3_Action() { playTone(2); }
void LucyTuningWindow::Tone4_Action() { playTone(3); }
void LucyTuningWindow::Tone5_Action() { playTone(4); }
void LucyTuningWindow::Tone6_Action() { playTone(5); }

void LucyTuningWindow::noteTimerFired()
{
    // Fired once per played note; it re-enables all six buttons, whichever one was pressed.
    for (QPushButton* play : playButtons())
        play->setEnabled(true);
}

// The :: reaches the free generator; without it the call would go to this member itself.
void LucyTuningWindow::GenerateSine(double frequency, SampleBuffer& buffer) { ::GenerateSine(frequency, buffer); }

void LucyTuningWindow::playTone(int selector)
{
    // All play buttons stay off until noteTimer fires, so this window plays one note at a time.
    for (QPushButton* play : playButtons())
        play->setEnabled(false);
    // Made on the first note and kept for later ones.
    if (!m_soundOutput)
        m_soundOutput = SoundOutput::create();
    m_soundOutput->SampleRate(Sound::kSampleRate);
    // A fresh kNoteSeconds buffer replaces the last note's samples on each play.
    data3 = SampleBuffer::forSeconds(kNoteSeconds);
    // The frequency is looked up from the selector's text, not from its index.
    frequency3 = LucyNotes::frequency(selectors()[selector]->currentText());
    GenerateSine(frequency3, data3);
    // The timer starts just before Play, so its 3.1 s count runs from when the note is handed
    // over.
    noteTimer->start();
    m_soundOutput->Play(data3, data3.size());
}
