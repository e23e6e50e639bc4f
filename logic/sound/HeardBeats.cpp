/*
 * Collects the beats the mixer publishes and hands each one out once the driver's clock reaches
 * its frame. take drains the mixer's queue into a frame-ordered list, and pass trims that list as
 * frames are heard.
 */
#include "logic/sound/HeardBeats.h"

#include <algorithm>

void HeardBeats::take(Mixer& mixer)
{
    while (auto event = mixer.takeBeatEvent()) {
        // A Forget drops every pending beat at or after its frame; the mixer then publishes the
        // re-rendered beats anew, so none is held twice.
        if (event->kind == Mixer::BeatEvent::Forget)
            std::erase_if(m_pending, [&](const Beat& b) { return b.frame >= event->frame; });
        else
            m_pending.push_back({event->frame, event->firstOfBar, event->bar, event->beat, event->level, event->muted,
                                 event->countIn, event->tempo, event->section, event->barInSection});
    }
}

std::optional<std::int64_t> HeardBeats::next() const
{
    if (m_pending.empty())
        return std::nullopt;
    return m_pending.front().frame;
}

std::optional<HeardBeats::Beat> HeardBeats::pass(std::int64_t heardFrame, std::int64_t recentFrames)
{
    // Binary search, so m_pending must stay in frame order. With beats at 100, 200 and 300 and
    // heardFrame 250, 100 and 200 are erased; 200 is returned only if 250 − recentFrames ≤ 200.
    const auto heard = std::upper_bound(m_pending.begin(), m_pending.end(), heardFrame,
                                        [](std::int64_t frame, const Beat& b) { return frame < b.frame; });
    if (heard == m_pending.begin())
        return std::nullopt;
    const Beat last = *(heard - 1);
    m_pending.erase(m_pending.begin(), heard);
    if (last.frame < heardFrame - recentFrames)
        return std::nullopt;
    return last;
}
