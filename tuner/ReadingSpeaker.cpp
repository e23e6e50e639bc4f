/*
 * Paces accessible announcements of a display's reading. say hands the words to SpokenReadingPace:
 * when they may be told now, they are told at once; otherwise the one-shot timer is armed for the
 * time the held words fall due. tell sends a value-change event only while the display is visible.
 */
#include "tuner/ReadingSpeaker.h"

#include "platform/Controls.h"

#include <QAccessible>
#include <QWidget>

#include <cmath>

ReadingSpeaker::ReadingSpeaker(QWidget* display, std::function<double()> value)
    : QObject(display), m_display(display), m_value(std::move(value)), m_timer(new QTimer(this))
{
    m_started.start();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!m_pace.takeHeld(now()).isEmpty())
            tell();
    });
}

double ReadingSpeaker::now() const { return m_clock ? m_clock() : m_started.nsecsElapsed() / 1e9; }

void ReadingSpeaker::say(const QString& text)
{
    if (m_pace.offer(text, now())) {
        m_timer->stop();
        tell();
        return;
    }
    if (const std::optional<double> due = m_pace.dueAt()) {
        // A running timer already covers the held words, which only the latest replace, so it is
        // left alone. The delay is rounded up to whole milliseconds so the timer does not fire
        // before the due time.
        if (!m_timer->isActive())
            m_timer->start(std::max(0, int(std::ceil((*due - now()) * 1000 - 1e-6))));
    } else {
        m_timer->stop();
    }
}

void ReadingSpeaker::tell()
{
    if (!m_display->isVisible())
        return;
    QAccessibleValueChangeEvent changed(m_display, m_value());
    announceAccessibly(changed);
}
