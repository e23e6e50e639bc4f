#pragma once
// The LucyTuning window: six note selectors, each with its play button, playing three-second sine tones
// of one octave of LucyTuning; the choices are kept by LucyFile between runs.

#include "frame/AppWindow.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <QTimer>

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

class LucyTuningWindow : public AppWindow, public SingleWindow<LucyTuningWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    static constexpr double kNoteSeconds = 3.0;
    LucyTuningWindow();

    QLabel* StaticText1;
    QPushButton* LucyTuneURL;
    QLabel* StaticText2;
    QLabel* StaticText3;
    QLabel* StaticText4;
    QComboBox* MyTone1;
    QComboBox* MyTone2;
    QComboBox* MyTone3;
    QPushButton* Tone1;
    QPushButton* Tone2;
    QPushButton* Tone3;
    QLabel* StaticText5;
    QLabel* StaticText6;
    QLabel* StaticText7;
    QComboBox* MyTone4;
    QComboBox* MyTone5;
    QComboBox* MyTone6;
    QPushButton* Tone4;
    QPushButton* Tone5;
    QPushButton* Tone6;
    QTimer* noteTimer;

    double frequency3 = 0.0; // the note being played, Hz
    SampleBuffer data3;      // its samples, kept alive while they sound

    std::array<QComboBox*, 6> selectors() const { return {MyTone1, MyTone2, MyTone3, MyTone4, MyTone5, MyTone6}; }
    std::array<QPushButton*, 6> playButtons() const { return {Tone1, Tone2, Tone3, Tone4, Tone5, Tone6}; }

    void Event_Open() override;
    void Event_Close() override;

    void LucyTuneURL_Action();
    void Tone1_Action();
    void Tone2_Action();
    void Tone3_Action();
    void Tone4_Action();
    void Tone5_Action();
    void Tone6_Action();
    void noteTimerFired();

    void GenerateSine(double frequency, SampleBuffer& buffer);

private:
    // Plays the note chosen in selector `selector` (0 … 5).
    void playTone(int selector);

    // What this window plays its notes through; made when the window first sounds (the main window: when
    // it opens). Every window's output plays into the one mixer, where a new note cuts the one that sounds.
    std::unique_ptr<SoundOutput> m_soundOutput;
};
