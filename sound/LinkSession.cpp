/*
 * Wraps an Ableton Link instance behind LinkSession, made by LinkModule::joinHere. The audio side
 * calls capture(), reads or changes the view it returns, then calls commit(), which writes back
 * only when a setter ran. The tempo and the play state are mirrored in atomics that Link's
 * callbacks and commit() update, so tempo() and sessionPlaying() read them without touching Link.
 */
#include "sound/LinkSession.h"

#include <ableton/Link.hpp>

#include <atomic>
#include <chrono>
#include <optional>

namespace {
// The clock LinkSession::hostMicrosNow() reads: std::chrono::steady_clock is CLOCK_MONOTONIC on Linux.
using Clock = ableton::platforms::linux::ClockMonotonic;
using Link = ableton::BasicLink<Clock>;
using std::chrono::microseconds;

// The captured state as the timeline reads it.
class CapturedSession final : public LinkSessionView {
public:
    double tempo() const override { return state->tempo(); }
    double beatAtTime(std::int64_t micros, double quantum) const override
    {
        return state->beatAtTime(microseconds(micros), quantum);
    }
    bool isPlaying() const override { return state->isPlaying(); }
    void setTempo(double bpm, std::int64_t micros) override
    {
        state->setTempo(bpm, microseconds(micros));
        changed = true;
    }
    void requestBeatAtTime(double beat, std::int64_t micros, double quantum) override
    {
        state->requestBeatAtTime(beat, microseconds(micros), quantum);
        changed = true;
    }
    void setIsPlaying(bool playing, std::int64_t micros) override
    {
        state->setIsPlaying(playing, microseconds(micros));
        changed = true;
    }

    // Empty until the first capture(): until then commit() writes nothing, and the getters above
    // need a capture first.
    std::optional<Link::SessionState> state;
    bool changed = false;
};

class AbletonLinkSession final : public LinkSession {
public:
    AbletonLinkSession(double bpm, bool startStopSync);
    ~AbletonLinkSession() override;

    void setStartStopSync(bool on) override;
    void leave() override;
    int peers() const override;
    double tempo() const override { return m_tempo.load(std::memory_order_acquire); }
    bool sessionPlaying() const override { return m_playing.load(std::memory_order_acquire); }
    LinkSessionView& capture() override;
    void commit() override;

private:
    struct Parts {
        explicit Parts(double bpm) : link(bpm) {}
        Link link;
        CapturedSession captured;
    };
    // Held by pointer so that the destructor ends the Link in its body; members are destroyed in
    // reverse order, so otherwise the atomics the callbacks store to would go before the Link.
    std::unique_ptr<Parts> m_parts;
    std::atomic<double> m_tempo;
    std::atomic<bool> m_playing{false};
};

AbletonLinkSession::AbletonLinkSession(double bpm, bool startStopSync) : m_parts(std::make_unique<Parts>(bpm)), m_tempo(bpm)
{
    Link& link = m_parts->link;
    // The callbacks run on the library's thread, hence release stores paired with the acquire
    // loads in tempo() and sessionPlaying().
    link.setTempoCallback([this](double tempo) { m_tempo.store(tempo, std::memory_order_release); });
    link.setStartStopCallback([this](bool playing) { m_playing.store(playing, std::memory_order_release); });
    link.enableStartStopSync(startStopSync);
    link.enable(true);
}

AbletonLinkSession::~AbletonLinkSession()
{
    m_parts->link.enable(false);
    // The callbacks may run until the library's thread ends, with the parts.
    m_parts->link.setTempoCallback([](double) {});
    m_parts->link.setStartStopCallback([](bool) {});
    m_parts.reset();
}

void AbletonLinkSession::leave() { m_parts->link.enable(false); }

void AbletonLinkSession::setStartStopSync(bool on) { m_parts->link.enableStartStopSync(on); }

int AbletonLinkSession::peers() const { return int(m_parts->link.numPeers()); }

LinkSessionView& AbletonLinkSession::capture()
{
    CapturedSession& c = m_parts->captured;
    // Each capture replaces the last state and clears changed, so only setters called since this
    // capture make commit() write.
    c.state.emplace(m_parts->link.captureAudioSessionState());
    c.changed = false;
    return c;
}

void AbletonLinkSession::commit()
{
    CapturedSession& c = m_parts->captured;
    if (c.state && c.changed) {
        m_parts->link.commitAudioSessionState(*c.state);
        // The mirrors are updated at once, so tempo() shows this change without depending on a
        // callback.
        m_tempo.store(c.state->tempo(), std::memory_order_release);
        m_playing.store(c.state->isPlaying(), std::memory_order_release);
        c.changed = false;
    }
}
} // namespace

// The caller owns the returned session.
LinkSession* LinkModule::joinHere(double bpm, bool startStopSync) { return new AbletonLinkSession(bpm, startStopSync); }
