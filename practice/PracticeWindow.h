#pragma once
// The Practice window: the count-in, the speed trainer, the muted bars and the tempo map the metronome
// plays, edited live in the program's PracticeChoice (kept between runs). While the metronome plays it
// shows where the practice is: the tempo and the trainer's next step, the section, bar and beat of a map.

#include "frame/AppWindow.h"
#include "logic/sound/HeardBeats.h"

class PracticeMap;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

class PracticeWindow : public AppWindow {
    Q_OBJECT
public:
    explicit PracticeWindow(PracticeMap& practice);

    // Count-in
    QSpinBox* countInBars;
    QComboBox* countInVoice;
    // Speed trainer
    QCheckBox* trainerOn;
    QSpinBox* trainerFrom;
    QSpinBox* trainerTo;
    QSpinBox* trainerStep;
    QSpinBox* trainerEvery;
    // Muted bars
    QSpinBox* gapsPlay;
    QSpinBox* gapsMute;
    QSpinBox* gapsRandom;
    QCheckBox* flashMuted;
    // Tempo map
    QPushButton* mapOpen;
    QLabel* mapName;
    QListWidget* mapSections;
    QPushButton* mapStartHere;
    QPushButton* mapClear;
    // While it plays
    QLabel* playStatus;
    QLabel* practiceHint;

    // Asks for a tempo map file and reads it; one that cannot be read is told, and the map in use stays.
    void openMap();
    // Opens the map in `path`: false, told with its line and why, when it cannot be read.
    bool openMapFile(const QString& path);

    // The metronome's beat heard now, and its stop (the main window's beatShown and beatsStopped).
    void showBeat(const HeardBeats::Beat& beat);
    void showStopped();
    // With Link on the session keeps the bars: the hint says the muted bars and the tempo map are not
    // played, and the trainer steps the session's tempo.
    void showLinkOn(bool on);

private:
    void showChoice();
    void showMap();
    void editSetup();
    // The text for the beat heard now.
    QString beatText(const HeardBeats::Beat& beat) const;

    PracticeMap& m_practice;
    bool m_showing = false; // the controls are being set from the choice
};
