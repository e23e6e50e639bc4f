#include "logic/sound/ClickTrack.h"

#include "logic/sound/Mixer.h"

#include <algorithm>

std::vector<float> ClickTrack::render(const Rhythm& rhythm, int bpm, int bars, const Sounds& sounds, float volume)
{
    Mixer mixer;
    mixer.setBeatSounds(sounds.beat, sounds.beatAccent);
    mixer.setSubdivisionSounds(sounds.subdivision, sounds.subdivisionAccent);
    mixer.setVolume(volume);
    mixer.startTrain(bpm, rhythm);
    mixer.applyCommands();
    const std::int64_t beats = std::int64_t(std::max(bars, 0)) * rhythm.beats;
    const std::size_t longest = std::max({sounds.beat.size(), sounds.beatAccent.size(), sounds.subdivision.size(),
                                          sounds.subdivisionAccent.size()});
    const std::int64_t length = beats > 0 ? Mixer::framesToBeat(beats, bpm) + std::int64_t(longest) : 0;
    std::vector<float> out(std::size_t(length), 0.0f);
    // First draft: renders the whole train and cuts the clicks after the last bar.
    constexpr int kBlock = 4096;
    for (std::int64_t at = 0; at < length; at += kBlock)
        mixer.render(out.data() + at, int(std::min<std::int64_t>(kBlock, length - at)));
    return out;
}
