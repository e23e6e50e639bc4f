#pragma once
// The Tuner window: it listens to the default sound input while it is open and shows the note being
// played, its frequency, and how far it is from the note in cents, on a large meter. The pitch
// reference for A4 follows the main window's rules. In instrument mode it shows the strings of an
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
class QLabel;
class TunerEngine;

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
    QComboBox* Reference;
    // Long names end in "…" where they are cut, the whole name in a tooltip; instruments of one name
    // are told apart by their lowest and highest string.
    ElidedComboBox* Instrument;
    QList<QLabel*> Strings;
    QLabel* InputStatus;

    TunerEngine& engine() { return *m_engine; }
    int reference() const { return m_reference; }
    // The string nearest to the last reading in instrument mode, or -1.
    int nearestString() const { return m_nearestString; }

    void Event_Open() override;
    void Event_Close() override;

    // Reads the reference box (on Return, on a choice from its list, and when the focus leaves it by
    // Tab or a click): a valid reference is taken and written back as "NNN Hz"; an invalid one gives
    // the message and the box shows the reference in force again. What the box shows once it is left
    // is always the reference used.
    bool applyReference();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showReading(double frequency, bool stale);
    void showInputState(AudioSource::State state, const QString& detail);
    void fillInstruments();
    void showStrings();
    void showReference();

    std::unique_ptr<TunerEngine> m_engine;
    int m_reference = 440;
    int m_nearestString = -1;
    double m_lastFrequency = 0;
    bool m_lastStale = false;
    bool m_refusing = false; // the refusal's message is up
};
