#pragma once
// The sound driver without a sound system, run by the test: it writes a while ahead of the frame being
// heard, goes back to that frame for every change, and records where the clicks and accents begin. The
// test moves the clock.

#include "sound/SoundDriver.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

class OfflineDriver : public SoundDriver {
public:
    static constexpr float kSpike = 0.75f;       // the first sample of the click
    static constexpr float kAccentSpike = 0.9f;  // the first sample of the accent
    static constexpr std::int64_t kAhead = 22050;
    Mixer mix;
    bool streamPlays = true;
    std::int64_t heard = 0; // the frame being heard
    QList<std::int64_t> rendered;
    QList<std::int64_t> renderedAccents; // those of `rendered` that are accents

    OfflineDriver()
    {
        mix.setClick(sound(kSpike));
        mix.setAccent(sound(kAccentSpike));
    }
    Mixer& mixer() override { return mix; }
    bool holdCommands = false; // a new stream is opening: the commands wait for it
    void wake() override
    {
        if (holdCommands)
            return;
        mix.rewindTo(heard);
        rendered.removeIf([&](std::int64_t f) { return f >= mix.position(); });
        renderedAccents.removeIf([&](std::int64_t f) { return f >= mix.position(); });
        mix.applyCommands();
        renderAhead();
    }
    std::optional<std::int64_t> frameHeardAt(std::chrono::steady_clock::time_point) const override
    {
        return streamPlays ? std::optional<std::int64_t>(heard) : std::nullopt;
    }
    bool playing() const override { return streamPlays; }
    bool noServer = false; // as a driver that found no sound server
    bool outputMissing() const override { return noServer; }

    // Moves the clock on by `ms` milliseconds.
    void advance(double ms)
    {
        heard += std::llround(ms * 44.1);
        renderAhead();
    }
    // The clicks (accents included) heard so far.
    QList<std::int64_t> played() const { return heardOf(rendered); }
    QList<std::int64_t> accents() const { return heardOf(renderedAccents); }

private:
    static std::vector<float> sound(float spike)
    {
        std::vector<float> s(200, 0.01f);
        s.front() = spike;
        return s;
    }
    QList<std::int64_t> heardOf(QList<std::int64_t> frames) const
    {
        frames.removeIf([&](std::int64_t f) { return f > heard; });
        return frames;
    }
    void renderAhead()
    {
        std::vector<float> block(441);
        while (mix.position() < heard + kAhead) {
            const std::int64_t at = mix.position();
            const int n = int(std::min<std::int64_t>(441, heard + kAhead - at));
            mix.render(block.data(), n);
            for (int i = 0; i < n; ++i) {
                const float v = block[std::size_t(i)];
                if (v == kSpike || v == kAccentSpike)
                    rendered << at + i;
                if (v == kAccentSpike)
                    renderedAccents << at + i;
            }
        }
    }
};
