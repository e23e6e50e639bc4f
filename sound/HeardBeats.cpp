/*
 * Keeps the frames of beats the mixer has scheduled but not yet heard; a Forget event drops every
 * pending beat from its frame on, and pass assumes the frames are in rising order.
 */
#include "sound/HeardBeats.h"

#include <algorithm>

void HeardBeats::take(Mixer& mixer)
{
    while (auto event = mixer.takeBeatEvent()) {
        if (event->kind == Mixer::BeatEvent::Forget)
            std::erase_if(m_pending, [&](std::int64_t f) { return f >= event->frame; });
        else
            m_pending.push_back(event->frame);
    }
}

std::optional<std::int64_t> HeardBeats::next() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.front();
}

bool HeardBeats::pass(std::int64_t heardFrame, std::int64_t recentFrames)
{
    // E.g. pending 100, 200 and 300, heard 250, recent 60: 200 ≥ 190 gives true, and 100 and 200
    // are dropped.
    const auto heard = std::upper_bound(m_pending.begin(), m_pending.end(), heardFrame);
    if (heard == m_pending.begin())
        return false;
    const bool recent = *(heard - 1) >= heardFrame - recentFrames;
    m_pending.erase(m_pending.begin(), heard);
    return recent;
}
