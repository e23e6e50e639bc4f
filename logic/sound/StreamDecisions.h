#pragma once
// What the sound driver does with its output stream, decided from plain numbers: where the server
// reads, what is written, whether anything sounds, and the time. The driver (PulseDriver) measures
// these and carries the answers out on libpulse; the answers themselves are here, free of any sound
// system, so they can be tried out with a made-up clock.
//
// - A change waits while the stream opens, and while the server has not asked for sound for a while
//   (it is stalled); then it is applied just past the frame the server reads and what follows is
//   written again, or, when only silence is left in the stream, it starts a new stream of its own.
// - A server that asks again after a long stall gets a fresh stream.
// - After some seconds with nothing sounding, the stream and the connection close.
// - After a failed connection, a new one waits for the retry interval.

#include "logic/sound/SampleRate.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

class StreamDecisions {
public:
    using Time = std::chrono::steady_clock::time_point;

    static constexpr int kRate = Sound::kSampleRate;
    static constexpr std::int64_t kAheadFrames = kRate;           // written ahead: one second
    static constexpr std::int64_t kRequestFrames = kRate / 100;   // the server asks for more every 10 ms
    static constexpr std::int64_t kMarginFrames = kRequestFrames; // a change lands at least this far past what the server read
    static constexpr std::int64_t kMostLandingFrames = kRate / 20;
    static constexpr std::chrono::seconds kIdleClose{4};
    static constexpr std::chrono::seconds kRetryInterval{1};
    // The server asks for more every 10 ms; when it has not for this long, it is stalled.
    static constexpr std::chrono::milliseconds kStallTime{150};
    // A server that asks again after a stall this long gets a new stream.
    static constexpr std::chrono::seconds kReopenAfter{1};

    // ---- The stream --------------------------------------------------------------------------------
    // A stream starts playing at `now`: the server counts as asking from then on, nothing is idle yet.
    void streamStarted(Time now);

    // Whether commands that woke the driver are applied now to the open stream: not while it opens,
    // nor while the server does not ask for sound (the server's next request applies them, rather than
    // rewrites piling up in the connection).
    bool applyNow(Time now, bool streamReady) const;

    // How a change reaches an open stream. When the stream's clock is known and only silence is heard
    // from now on (no earlier change is still to be heard), the change is applied at the frame heard now
    // and, if it sounds, starts a new stream that is heard at once; a rewrite would land a request's
    // length past what the server has read. Otherwise it is written over what was written ahead.
    enum class Change { Rewrite, FromFrameHeard };
    static Change change(bool clockKnown, bool onlySilenceFromHeard);
    // After a change applied at the frame heard: a new stream when it sounds, else the same stream.
    enum class AfterChange { KeepStream, NewStream };
    static AfterChange afterChange(bool soundsFromThere) { return soundsFromThere ? AfterChange::NewStream : AfterChange::KeepStream; }

    // Where a rewrite starts, given the frame the server reads and the end of what is written: just past
    // what the server reads, by the length of its requests. When that is past what is written, the
    // buffer ran dry: the mixer skips there instead of going back.
    struct Rewrite {
        std::int64_t from = 0;
        bool skip = false; // skip forward to `from` instead of going back to it
    };
    Rewrite rewrite(std::int64_t read, std::int64_t written) const;
    // The end of what is to be written: a second past what the server reads.
    static std::int64_t writeEnd(std::int64_t read) { return read + kAheadFrames; }

    // The server asks for `frames` at `now`. After a long stall its clock for the stream no longer
    // follows ours: the stream is opened anew. Otherwise its request is written, and a change lands at
    // least as far past what it read as it asks for at a time (PulseAudio asks for 10 ms; PipeWire for
    // its whole processing period).
    enum class Request { Write, Reopen };
    Request request(Time now, std::size_t frames);
    std::int64_t landingFrames() const { return m_landingFrames; }

    // After a request is written, whether the stream (and the connection) close: after kIdleClose with
    // nothing sounding from the frame heard on.
    bool closeWhenIdle(Time now, bool sounding);

    // ---- The connection ------------------------------------------------------------------------------
    void connectionFailed(Time now);
    void connected() { m_failed = false; }
    // A new connection after a failure waits for the retry interval.
    bool connectWaits(Time now) const;

private:
    Time m_lastRequest{};
    std::int64_t m_landingFrames = kMarginFrames;
    bool m_idle = false;
    Time m_idleSince{};
    bool m_failed = false;
    Time m_failedAt{};
};
