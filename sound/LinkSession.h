#pragma once
// The shared session (Ableton Link), our small layer over the library. The library and this layer's
// code live in a module of their own (orvanta-link.so, built from sound/LinkSession.cpp and
// modules/link.cpp), loaded only when Link is first turned on, so that with Link off the program
// neither loads nor maps the library's code. The driver sees the session through this interface,
// which does not include the library.
//
// A session exists only while Link is on: made and let go on the user-interface thread (the library
// starts and joins its own network thread then), used for the beat on the driver's thread.
//
// Host times are microseconds of the monotonic clock std::chrono::steady_clock reads (CLOCK_MONOTONIC
// on Linux, the clock the library's sessions run on), the clock the driver's stream times are taken on.

#include "logic/sound/LinkTimeline.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

class LinkSession {
public:
    LinkSession() = default;
    virtual ~LinkSession() = default;
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // ---- Any thread ---------------------------------------------------------------------------------
    virtual void setStartStopSync(bool on) = 0;
    // Stops talking to the session (the object may still be read until it goes).
    virtual void leave() = 0;
    virtual int peers() const = 0;
    // The session's tempo and its playing state as last heard (the library's threads tell them).
    virtual double tempo() const = 0;
    virtual bool sessionPlaying() const = 0;
    static std::int64_t hostMicrosNow()
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }

    // ---- The driver's thread ------------------------------------------------------------------------
    // The session's state now, to read and change; commit() sends the changes to the session.
    virtual LinkSessionView& capture() = 0;
    virtual void commit() = 0;
};

struct LinkModuleApi {
    static constexpr int kVersion = 1;
    int version;
    // Joins the session at once; `bpm` is the tempo the session starts with when no peer is there (a
    // session with peers keeps its own). Owned by the caller.
    LinkSession* (*join)(double bpm, bool startStopSync);
};

extern "C" const LinkModuleApi* orvanta_link_module();

namespace LinkModule {
inline const QString kFileName = QStringLiteral("orvanta-link.so");
// The module's functions; nothing, with the reason in `error`, when it cannot be loaded.
const LinkModuleApi* api(QString* error);
// A session joined through the module; nothing, with what the user is told in `error` (a sentence),
// when the module cannot be loaded: Link then stays off in effect.
std::unique_ptr<LinkSession> join(double bpm, bool startStopSync, QString* error);
// The session as the module makes it (sound/LinkSession.cpp, in the module only).
LinkSession* joinHere(double bpm, bool startStopSync);
} // namespace LinkModule
