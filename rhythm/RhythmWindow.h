#pragma once
// The Rhythm window: the bar's beats and their levels, the meter and its grouping, the subdivisions and
// their swing, the beat's and the subdivisions' sounds with a preview, the volume, and a click track
// written to a file. It shows the program's RhythmChoice and changes it; the main window follows the
// same choice.

#include "frame/AppWindow.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class BarPlan;
class BeatCell;
class LinkMonitor;
class QCheckBox;
class MetronomeSounds;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
struct Rhythm;
class RhythmChoice;

class RhythmWindow : public AppWindow {
    Q_OBJECT
public:
    // The tempo a click track is written at: the main window's.
    using Tempo = std::function<int()>;
    RhythmWindow(RhythmChoice& choice, MetronomeSounds& sounds, Tempo tempo);

    // Writes a click track's samples to a file, or says why not; tests give their own.
    using TrackWriter = std::function<bool(const QString& path, const std::vector<float>& samples, QString* error)>;
    static void setTrackWriter(TrackWriter writer);
    // The longest click track written, in seconds.
    static constexpr int kLongestTrackSeconds = 30 * 60;
    // The practice set-up a click track is written with, when one is in use (a count-in, a speed trainer,
    // muted bars, a tempo map): the plan a Start at `bpm` with `rhythm` would play, or none.
    using PlanSource = std::function<std::shared_ptr<const BarPlan>(int bpm, const Rhythm& rhythm)>;
    void setPlanSource(PlanSource source) { m_planSource = std::move(source); }

    // The bar
    QSpinBox* rhythmBeats;
    QComboBox* meter;
    QLineEdit* grouping;
    QLabel* groupingMessage;
    QList<BeatCell*> beatCells; // one for each possible beat; those past the bar's end are hidden
    // Subdivisions
    QSpinBox* subdivisions;
    QComboBox* subdivisionLevel;
    QComboBox* subdivisionSound;
    QLabel* swingLabel;
    QSlider* swing;
    QLabel* swingValue;
    // Sound
    QComboBox* beatSound;
    QPushButton* preview;
    QSlider* volume;
    QLabel* volumeValue;
    // Click track
    QSpinBox* exportBars;
    QPushButton* exportButton;
    QLabel* exportStatus;

    // Link (RhythmWindowLink.cpp): playing in time with other programs on the local network; the group
    // is added by useLink, which gives the window the program's session.
    QGroupBox* linkGroup = nullptr;
    QCheckBox* linkEnabled = nullptr;
    QLabel* linkPeers = nullptr;
    QCheckBox* linkStartStopSync = nullptr;
    QSpinBox* linkLatencyOffset = nullptr;
    void useLink(LinkMonitor& monitor);

    // Reads the grouping field: a good grouping splits the bar (levels as its default); a bad one is told
    // below the field and changes nothing. True when the field holds a good grouping.
    bool applyGrouping();
    // Asks for a file and writes the click track of the bars asked for to it.
    void exportClickTrack();

private:
    void cellClicked(int beat);
    void meterChosen(int index);
    void soundChosen(QComboBox* box, bool beat);
    void showRhythm();
    void showSounds();
    void showVolume();
    void fillSoundBox(QComboBox* box, const QString& sound);
    void showLink();

    RhythmChoice& m_choice;
    MetronomeSounds& m_sounds;
    Tempo m_tempo;
    PlanSource m_planSource;
    QPointer<LinkMonitor> m_link;
};
