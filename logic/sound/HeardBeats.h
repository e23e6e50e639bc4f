#pragma once
// The beats the mixer has published, kept until they are heard: the interface shows a beat when the
// driver's clock says its frame is being heard. Beats that the mixer renders again after a change are
// forgotten and published anew.

#include "logic/sound/Mixer.h"

#include <cstdint>
#include <optional>
#include <vector>

class HeardBeats {
public:
    struct Beat {
        std::int64_t frame = 0;
        bool firstOfBar = false;
        std::int64_t bar = 0; // counted from 0 at the train's start
        int beat = 0;         // its place in the bar, from 0
        BeatLevel level = BeatLevel::Normal;
        bool muted = false;
        bool countIn = false;
        double tempo = 0;
        int section = -1;
        std::int64_t barInSection = 0;
    };

    // Takes what the mixer has published since the last call.
    void take(Mixer& mixer);
    void clear() { m_pending.clear(); }
    // The frame of the next beat not yet heard.
    std::optional<std::int64_t> next() const;
    // Passes the beats heard by `heardFrame`. The last of them when it was heard just now (within
    // `recentFrames`), so it is to be shown; older ones went by unseen (the interface was held up).
    std::optional<Beat> pass(std::int64_t heardFrame, std::int64_t recentFrames);

private:
    std::vector<Beat> m_pending; // in frame order
};
