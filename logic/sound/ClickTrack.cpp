#include "logic/sound/ClickTrack.h"

#include "logic/sound/Mixer.h"

#include <algorithm>
#include <memory>

namespace {
// What a started mixer renders up to `end`, where the train is stopped, and on to the end of the clicks
// that ring past it. `longest` is the longest sound (room for the ring, so the track is not copied when it
// grows by it).
std::vector<float> renderUntil(Mixer& mixer, std::int64_t end, std::size_t longest)
{
    constexpr int kBlock = 8192;
    std::vector<float> out;
    out.reserve(std::size_t(end) + longest);
    out.resize(std::size_t(end), 0.0f);
    for (std::int64_t at = 0; at < end; at += kBlock)
        mixer.render(out.data() + at, int(std::min<std::int64_t>(kBlock, end - at)));
    mixer.stopTrain();
    mixer.applyCommands();
    const std::int64_t length = mixer.ringingUntil(end);
    out.resize(std::size_t(length), 0.0f);
    for (std::int64_t at = end; at < length; at += kBlock)
        mixer.render(out.data() + at, int(std::min<std::int64_t>(kBlock, length - at)));
    while (mixer.takeBeatEvent()) {
    }
    return out;
}

std::size_t longestOf(const ClickTrack::Sounds& sounds)
{
    return std::max({sounds.beat.size(), sounds.beatAccent.size(), sounds.subdivision.size(), sounds.subdivisionAccent.size()});
}
} // namespace

std::vector<float> ClickTrack::render(const Rhythm& rhythm, int bpm, int bars, const Sounds& sounds, float volume)
{
    if (bars <= 0 || bpm <= 0)
        return {};
    // The mixer as it plays: the sounds, the volume and a Start at frame 0, then a Stop on the frame of the
    // first beat after the last bar, which lets the clicks sounding then ring out to their ends.
    Mixer mixer;
    mixer.setBeatSounds(sounds.beat, sounds.beatAccent);
    mixer.setSubdivisionSounds(sounds.subdivision, sounds.subdivisionAccent);
    mixer.setVolume(volume);
    const Rhythm bar = rhythm.normalised();
    mixer.startTrain(bpm, bar);
    mixer.applyCommands();
    const std::int64_t end = Mixer::framesToBeat(std::int64_t(bars) * bar.beats, bpm);

    return renderUntil(mixer, end, longestOf(sounds));
}

std::int64_t ClickTrack::planFrames(const BarPlan& plan, std::int64_t bars)
{
    const std::int64_t held = plan.barCount();
    const std::int64_t n = held >= 0 ? std::min(bars, held) : bars;
    if (n <= 0)
        return 0;
    Mixer::PlanBar last = Mixer::PlanBar::first(plan, 0);
    for (std::int64_t i = 1; i < n; ++i)
        last = last.following(plan);
    return last.end;
}

std::vector<float> ClickTrack::render(const BarPlan& plan, std::int64_t bars, const Sounds& sounds, float volume,
                                      const std::vector<std::vector<float>>& counts)
{
    // The frame after the last bar: where the mixer's plan ends, or where the track stops it.
    const std::int64_t end = planFrames(plan, bars);
    if (end <= 0)
        return {};

    Mixer mixer;
    mixer.setBeatSounds(sounds.beat, sounds.beatAccent);
    mixer.setSubdivisionSounds(sounds.subdivision, sounds.subdivisionAccent);
    if (!counts.empty())
        mixer.setCountSounds(counts);
    mixer.setVolume(volume);
    // The plan belongs to the caller and outlives this mixer.
    mixer.startPlan(std::shared_ptr<const BarPlan>(std::shared_ptr<const BarPlan>(), &plan));
    mixer.applyCommands();

    std::size_t longest = longestOf(sounds);
    for (const std::vector<float>& count : counts)
        longest = std::max(longest, count.size());
    return renderUntil(mixer, end, longest);
}
