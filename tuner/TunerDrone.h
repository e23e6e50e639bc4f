#pragma once
// The Tuner's sounds through the mixer: the drone, a reference tone that loops until it is stopped
// (logic/tuner/TunerTones renders a loop of whole cycles, so its pitch is exact), and the in-tune chime.
//
// The mixer sounds one note at a time (sound/SharedNote). The last note asked for sounds: a drone
// started while a tune-up note plays cuts that note; a note played by another window (the main window's
// tune-up panel, the tunings, the instrument editor) or its Quiet cuts the drone, and the drone says it
// has stopped (`stoppedByOther`), so the Drone button shows it stopped. The chime would cut what sounds,
// so it is played only when nothing the program knows of sounds: no drone, and no other window's note
// still playing.

#include "logic/sound/Generators.h"

#include <QObject>

#include <chrono>

class TunerDrone : public QObject {
    Q_OBJECT
public:
    explicit TunerDrone(QObject* parent = nullptr);
    ~TunerDrone() override;

    // Starts the drone, or moves it, at `frequency` Hz in `waveform` at `gain` (0 … 1). False, and the
    // drone stopped, when the frequency cannot be played (none, or at or above half the sample rate).
    bool play(double frequency, Waveform waveform, double gain);
    void stop();
    bool sounding() const { return m_sounding; }
    // The frequency asked for (the loop sounds within 0.003 cent of it), 0 when stopped.
    double frequency() const { return m_sounding ? m_frequency : 0.0; }

    // Plays the in-tune chime, unless a note sounds. True when it was played.
    bool chime();

signals:
    // Another window's note or Quiet took the mixer from the drone.
    void stoppedByOther();

private:
    void takenBy(const void* owner);

    bool m_sounding = false;
    double m_frequency = 0;
    Waveform m_waveform = Waveform::Sine;
    double m_gain = 0;
};
