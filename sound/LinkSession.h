#pragma once
// The shared session (Ableton Link), our small layer over the library, which only the sound module
// includes. It exists only while Link is on: made and let go on the user-interface thread (the library
// starts and joins its own network thread then), used for the beat on the driver's thread.
//
// Host times are microseconds of the monotonic clock std::chrono::steady_clock reads, the clock the
// driver's stream times are taken on.

#include "logic/sound/LinkTimeline.h"

#include <atomic>
#include <memory>

class LinkSession {
public:
    // Joins the session at once; `bpm` is the tempo the session starts with when no peer is there (a
    // session with peers keeps its own).
    LinkSession(double bpm, bool startStopSync);
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // ---- Any thread ---------------------------------------------------------------------------------
    void setStartStopSync(bool on);
    // Stops talking to the session (the object may still be read until it goes).
    void leave();
    int peers() const;
    // The session's tempo and its playing state as last heard (the library's threads tell them).
    double tempo() const { return m_tempo.load(std::memory_order_acquire); }
    bool sessionPlaying() const { return m_playing.load(std::memory_order_acquire); }
    static std::int64_t hostMicrosNow();

    // ---- The driver's thread ------------------------------------------------------------------------
    // The session's state now, to read and change; commit() sends the changes to the session.
    LinkSessionView& capture();
    void commit();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    std::atomic<double> m_tempo;
    std::atomic<bool> m_playing{false};
};
