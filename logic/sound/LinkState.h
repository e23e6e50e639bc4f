#pragma once
// Playing in time with other programs and devices on the local network (Ableton Link): what the user
// asks of the shared session, and what the interface shows of it. The session itself lives with the
// sound system's driver, on its thread; the interface thread only sets these and reads the status.

#include <QString>

struct LinkSettings {
    static constexpr int kLeastOffsetMs = -100;
    static constexpr int kMostOffsetMs = 100;
    bool enabled = false;       // off: nothing is sent or opened on the network
    bool startStopSync = false; // Start and Stop are shared with the session
    int latencyOffsetMs = 0;    // added to the sound server's output latency, for speakers or headphones
    bool operator==(const LinkSettings&) const = default;
};

// How the wait of a Start for the session's bar sounds: silent, or counted in on the session's beats
// (the accent click, or the spoken counts of the beats' places in the bar).
enum class LinkCountVoice { None, Click, Spoken };

struct LinkStatus {
    bool enabled = false;
    int peers = 0;               // other programs in the session
    double tempo = 0;            // the session's tempo (may be fractional and outside 40 … 210); 0: none yet
    bool waitingForBar = false;  // a Start waits for the session's next bar
    bool sessionPlaying = false; // with Start/Stop Sync: the session plays
    // Why Link is on but no session could be joined (the program's Link module could not be loaded),
    // a sentence for the user; empty otherwise. Without a session the program plays as with Link off.
    QString error;
    bool operator==(const LinkStatus&) const = default;
};
