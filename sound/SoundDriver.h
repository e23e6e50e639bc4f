#pragma once
// Feeds the mixer to the sound system. The user-interface thread sends its commands to the mixer and
// then wakes the driver, which never blocks it: opening, closing and reopening the stream, and
// rendering, run on the driver's own thread.
//
// Tests install a driver of their own (one that renders the mixer when the test says so).

#include "logic/metronome/Practice.h"
#include "logic/sound/LinkState.h"
#include "logic/sound/Mixer.h"

#include <chrono>
#include <cstdint>
#include <optional>

class SoundDriver {
public:
    virtual ~SoundDriver() = default;

    virtual Mixer& mixer() = 0;
    // Commands wait in the mixer's queue. Returns at once.
    virtual void wake() = 0;
    // The mixer frame heard at `when` while a stream plays; nothing while none does.
    virtual std::optional<std::int64_t> frameHeardAt(std::chrono::steady_clock::time_point when) const = 0;
    // A stream is open and playing, or a new one is opening to take over from it (for a short while):
    // either shows the beats it is given when they are heard.
    virtual bool playing() const = 0;
    // No sound can be heard: there is no sound server (none found, or it went away; said on stderr),
    // or no sound system at all. False again once a server is reached.
    virtual bool outputMissing() const { return false; }

    // The shared session (Ableton Link): joined, left or changed as `settings` say. Returns at once; a
    // driver without a session ignores it.
    virtual void setLink(const LinkSettings& settings) { (void)settings; }
    // What the interface shows of the session (any thread; never waits).
    virtual LinkStatus linkStatus() const { return {}; }
    // A tempo the user set (arrows, boxes, tap, trainer) goes to the session while Link is on.
    virtual void setLinkTempo(double bpm) { (void)bpm; }
    // With Start/Stop Sync on, the user's Start and Stop go to the session (the interface follows
    // LinkStatus::sessionPlaying for the session's own).
    virtual void setLinkPlaying(bool playing) { (void)playing; }
    // A count-in of `bars` bars fills the wait of the next Starts for the session's bar (0: they wait in
    // silence).
    virtual void setLinkCountIn(int bars, LinkCountVoice voice)
    {
        (void)bars;
        (void)voice;
    }
    // The same for the user's practice count-in (none: the wait is silent).
    void setLinkPracticeCountIn(const CountIn& countIn)
    {
        setLinkCountIn(countIn.bars, countIn.bars == 0 ? LinkCountVoice::None
                                     : countIn.spoken  ? LinkCountVoice::Spoken
                                                       : LinkCountVoice::Click);
    }
    // A speed trainer steps the session's tempo from the next Starts on (off: none).
    virtual void setLinkTrainer(const SpeedTrainer& trainer) { (void)trainer; }

    // Gives the mixer the program's click and accent, unless it has them.
    void prepareClick();

    // The sound system's driver, unless a test installed another.
    static SoundDriver& current();
    // The driver in use when one has been asked for, else nullptr: nothing has been played yet, so there
    // is nothing to stop or quieten, and the sound module need not be waited for (a Stop at start).
    static SoundDriver* inUse();
    // Installs `driver` (not owned) in place of the sound system's; nullptr restores it.
    static void install(SoundDriver* driver);
};
