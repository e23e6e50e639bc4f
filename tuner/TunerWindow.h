#pragma once
// The Tuner window: it listens to the default sound input while it is open and shows the note being
// played (as written for a transposing instrument), its frequency, and how far it is in cents from the
// note's target under the chosen temperament and key, on a large meter. Its pitch reference for A4 is
// its own, 380.0 to 480.0 Hz in steps of 0.1 (TuningChoices). In instrument mode it shows the strings of an
// instrument from the instrument model, highlights the one nearest to what is played and measures
// against it.

#include "frame/AppWindow.h"
#include "sound/AudioInput.h"
#include "logic/tuner/TunerNotes.h"

#include <QList>

#include <memory>

class CentsMeter;
class ElidedComboBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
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

    std::unique_ptr<TunerEngine> m_engine;
    TuningChoices* m_choices = nullptr;
    int m_nearestString = -1;
    double m_lastFrequency = 0;
    bool m_lastStale = false;
};
