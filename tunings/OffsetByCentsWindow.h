#pragma once
// The offset-by-cents window: a named note pulled up or down by up to 100 cents, its frequency shown and
// played as a sine tone of two to six seconds. Note, offset and duration are kept in "orvanoffset.txt".

#include "frame/AppWindow.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundOutput.h"
#include "logic/tunings/OffsetFile.h"

#include <QTimer>

#include <array>
#include <memory>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDownArrows;

class OffsetByCentsWindow : public AppWindow, public SingleWindow<OffsetByCentsWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    OffsetByCentsWindow();

    QLabel* StaticText1;
    QComboBox* MyTone;
    QLabel* StaticText2;
    QLabel* MyCount;
    UpDownArrows* UpDownArrows1;
    QLabel* StaticText3;
    QLineEdit* PulledFreq;
    QPushButton* Tone1;
    QLabel* StaticText4;
    QFrame* Line1;
    QFrame* Line2;
    QGroupBox* GroupBox1;
    QRadioButton* RB2;
    QRadioButton* RB3;
    QRadioButton* RB4;
    QRadioButton* RB5;
    QRadioButton* RB6;
    QTimer* noteTimer;

    double frequency4 = 0.0; // what Tone1 plays: always the value PulledFreq shows
    SampleBuffer data4;      // the note being played, kept alive while it sounds

    // The note, the offset shown and its sign, and the duration button as last kept; the note and the
    // button are taken from the controls when the window closes.
    const OffsetFile::State& state() const { return m_state; }

    // The length of this window's notes, set by its duration buttons; noteTimer runs 100 ms longer.
    double noteSeconds() const { return m_noteSeconds; }
    std::array<QRadioButton*, 5> durationButtons() const { return {RB2, RB3, RB4, RB5, RB6}; }

    void Event_Open() override;
    void Event_Close() override;

    void MyTone_Change();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void RB2_Action();
    void RB3_Action();
    void RB4_Action();
    void RB5_Action();
    void RB6_Action();
    void Tone1_Action();
    void noteTimerFired();
    void PulledFreq_Open();

    void DoCalc();
    void getOffsetData();
    void saveOffsetData();
    void GenerateSine(double frequency, SampleBuffer& buffer);

protected:
    // Return and Enter press the default button, Play Note, when no control took the key first: the
    // open note list takes the Return that confirms a choice.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setDuration(int seconds);
    void showCount();
    void setPlayControlsEnabled(bool enabled);

    OffsetFile::State m_state;
    double m_noteSeconds = 3.0;

    // What this window plays its notes through; made when the window first sounds (the main window: when
    // it opens). Every window's output plays into the one mixer, where a new note cuts the one that sounds.
    std::unique_ptr<SoundOutput> m_soundOutput;
};
