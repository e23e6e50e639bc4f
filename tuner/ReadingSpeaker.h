#pragma once
// Tells assistive technology what a tuner display reads ("A4, 3 cents sharp"), at a pace a listener can
// follow: when the words change, at most once every SpokenReadingPace::kInterval (logic/tuner/TunerCues);
// a change within the interval waits on a one-shot timer and is told when it runs out (only the latest).
// A hidden display tells nothing but keeps the words, so it reads right when shown again.

#include "logic/tuner/TunerCues.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

class ReadingSpeaker : public QObject {
    Q_OBJECT
public:
    // Speaks for `display`, whose accessible value is `value()` when a change is told.
    ReadingSpeaker(QWidget* display, std::function<double()> value);

    void say(const QString& text);
    // Starts from `text` without telling it (what the display reads when made).
    void startFrom(const QString& text) { m_pace.startFrom(text); }
    // What was last told (or, hidden, last said).
    QString told() const { return m_pace.told(); }
    QTimer* heldTimer() const { return m_timer; }

    // Tests set the clock (seconds); the default is a steady clock.
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

private:
    double now() const;
    void tell();

    QWidget* m_display;
    std::function<double()> m_value;
    SpokenReadingPace m_pace;
    QTimer* m_timer;
    QElapsedTimer m_started;
    std::function<double()> m_clock;
};
