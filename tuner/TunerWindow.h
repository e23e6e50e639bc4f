#pragma once
// The Tuner window: it listens to the default sound input while it is open and shows the note being
// played (as written for a transposing instrument), its frequency, and how far it is in cents from the
// note's target under the chosen temperament and key, on a large meter. Its pitch reference for A4 is
// its own, 380.0 to 480.0 Hz in steps of 0.1 (TuningChoices). In instrument mode it shows the strings of an
// instrument from the instrument model, highlights the one nearest to what is played and measures
// against it. Beside the needle: a strobe that may take its place, a drone to tune by ear, and a soft
// tone that confirms a note held in tune.

#include "frame/AppWindow.h"
#include "sound/AudioInput.h"
#include "logic/tuner/TunerCues.h"
#include "logic/tuner/TunerNotes.h"

#include <QElapsedTimer>
#include <QList>

#include <functional>
#include <memory>

class CentsMeter;
class ElidedComboBox;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class StrobeView;
class TunerDrone;
class TunerEngine;
class TuningChoices;
struct TunerTuning;

class TunerWindow : public AppWindow, public SingleWindow<TunerWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    static constexpr int kMaxStrings = 6;

    TunerWindow();
    ~TunerWindow() override;

    // Tests give the window a source of their own before it starts listening.
    static void setSourceFactory(std::function<std::unique_ptr<AudioSource>()> factory);

    QLabel* NoteName;
    QLabel* Frequency;
    QLabel* Cents;
    CentsMeter* Meter;
    QDoubleSpinBox* Reference;
    // Long names end in "…" where they are cut, the whole name in a tooltip; instruments of one name
    // are told apart by their lowest and highest string.
    ElidedComboBox* Instrument;
    QList<QLabel*> Strings;
    QLabel* InputStatus;

    // The strobe, the drone and the in-tune tone (TunerAids.cpp). The strobe takes the meter's place
    // while its switch is on (off at first).
    QCheckBox* StrobeSwitch = nullptr;
    StrobeView* Strobe = nullptr;
    QCheckBox* InTuneTone = nullptr;
    QPushButton* DroneButton = nullptr;
    QComboBox* DroneNote = nullptr; // the nearest string (or note) to what is heard, or a note chosen
    QComboBox* DroneWave = nullptr;
    QSlider* DroneVolume = nullptr;
    TunerDrone& drone() { return *m_drone; }
    QTimer* chimeTimer() const { return m_chimeTimer; }
    // The frequency the tuner measures the last reading against: its nearest string's in instrument
    // mode, otherwise its nearest note's; 0 without a reading.
    double readingTarget() const;
    // The target of the note `semitone` semitones above C0 at the pitch reference.
    double noteTarget(int semitone) const;
    // What the drone plays for the note box's choice. The nearest string (or note) before anything is
    // heard: the instrument's first string, or A4.
    double droneTarget() const;
    // Tests set the clock the in-tune tone waits on (seconds).
    static void setCueClock(std::function<double()> clock);

    TunerEngine& engine() { return *m_engine; }
    double reference() const;
    // What the window measures against: the reference, the temperament and key, the transposition.
    const TunerTuning& tuning() const;
    TuningChoices& tuningChoices() { return *m_choices; }
    // The string nearest to the last reading in instrument mode, or -1.
    int nearestString() const { return m_nearestString; }

    void Event_Open() override;
    void Event_Close() override;

    // Takes the text typed in the reference box now, as Return does (the box takes it by itself on
    // Return, on its arrows and when the focus leaves it; an out-of-range or unreadable text goes back
    // to the reference in use).
    bool applyReference();

private:
    void showReading(double frequency, bool stale);
    void showInputState(AudioSource::State state, const QString& detail);
    void fillInstruments();
    void showStrings();
    void makeAids(QWidget* w);
    void fillDroneNotes();
    void showAids(const QString& name, double cents, bool stale, bool hasReading);
    void sendDrone();
    double cueNow() const;

    TunerDrone* m_drone = nullptr;
    InTuneArrival m_arrival;
    QTimer* m_chimeTimer = nullptr;
    QElapsedTimer m_cueClock;

    std::unique_ptr<TunerEngine> m_engine;
    TuningChoices* m_choices = nullptr;
    int m_nearestString = -1;
    double m_lastFrequency = 0;
    bool m_lastStale = false;
};
