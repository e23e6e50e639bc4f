/*
 * SpokenReadingPace keeps the last told text and when it was told, and decides for each offered
 * text whether to tell it now, hold it or drop it; the caller's timer waits for dueAt and then
 * calls takeHeld. InTuneArrival moves from Away to Arriving to Confirmed as readings come in, and
 * the caller calls confirm once dueAt has passed.
 */
#include "logic/tuner/TunerCues.h"

#include <cmath>

bool SpokenReadingPace::offer(const QString& text, double now)
{
    // Going back to the told text also drops a held change, so a reading that wavers and returns
    // is not told again.
    if (text == m_told) {
        m_holding = false; // back to what was told: nothing new to say
        m_held.clear();
        return false;
    }
    // A time earlier than the last telling counts as the interval being over. For example, with a
    // telling at 2.0, an offer at 2.2 is held and an offer at 2.5 is told.
    if (!m_toldAt || now - *m_toldAt >= kInterval || now < *m_toldAt) {
        m_told = text;
        m_toldAt = now;
        m_holding = false;
        m_held.clear();
        return true;
    }
    m_held = text;
    m_holding = true;
    return false;
}

void SpokenReadingPace::startFrom(const QString& text)
{
    m_told = text;
    m_toldAt.reset();
    m_holding = false;
    m_held.clear();
}

std::optional<double> SpokenReadingPace::dueAt() const
{
    // Without m_toldAt, as after startFrom, offer tells at once, so nothing can be held.
    if (!m_holding || !m_toldAt)
        return std::nullopt;
    return *m_toldAt + kInterval;
}

QString SpokenReadingPace::takeHeld(double now)
{
    if (!m_holding)
        return {};
    m_told = m_held;
    m_toldAt = now;
    m_holding = false;
    m_held.clear();
    return m_told;
}

void InTuneArrival::reading(const QString& target, double cents, bool current, double now)
{
    const bool sameNote = target == m_target;
    m_target = target;
    const double off = std::abs(cents);
    // A faded or non-finite reading ends the arrival and stops here. A new target also resets to
    // Away, but its reading is still checked below, so it can start arriving at once.
    if (!current || !std::isfinite(cents) || !sameNote) {
        m_state = State::Away;
        if (!current || !std::isfinite(cents))
            return;
    }
    switch (m_state) {
    case State::Away:
        if (off <= kInTuneCents) {
            m_state = State::Arriving;
            m_since = now;
        }
        break;
    case State::Arriving:
        if (off > kInTuneCents)
            m_state = State::Away;
        break;
    case State::Confirmed:
        // Once confirmed, only a reading past kLeaveCents counts as leaving, a wider band than
        // arriving, so hovering near one cent does not ring again.
        if (off > kLeaveCents)
            m_state = State::Away;
        break;
    }
}

void InTuneArrival::clear()
{
    m_state = State::Away;
    m_target.clear();
}

std::optional<double> InTuneArrival::dueAt() const
{
    if (m_state != State::Arriving)
        return std::nullopt;
    return m_since + kHoldSeconds;
}

bool InTuneArrival::confirm(double now)
{
    // Moving to Confirmed makes every later call false until the note leaves and arrives again.
    if (m_state != State::Arriving || now < m_since + kHoldSeconds)
        return false;
    m_state = State::Confirmed;
    return true;
}
