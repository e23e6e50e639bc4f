#pragma once
// The driver on PulseAudio's asynchronous API (PipeWire's PulseAudio server speaks it too), on a thread
// of its own (a threaded main loop).
//
// - The stream opens when something is to sound, and starts with it: the mixer's commands are applied
//   at the stream's first frame, so the first click is heard as soon as the server plays.
// - The mixer is rendered a second ahead into the server's buffer, so a busy machine cannot starve the
//   stream; the server plays from that buffer a few milliseconds behind what it reads.
// - A change (the user-interface thread wakes the driver) goes back to a few milliseconds past the
//   frame the server reads, applies the change there and writes what follows again over the buffer, at
//   the same absolute place in the stream, so every beat keeps its frame. A change that comes while
//   only silence is left (a Start or a note after a pause) is heard sooner from a new stream that
//   starts with it; the driver counts as playing while that stream opens.
// - With nothing sounding for a few seconds the stream and the connection are closed: no wake-ups
//   while idle.
// - The driver's thread runs at a modest realtime priority when the system grants it (sound/Realtime).
// - What to do when (rewrite or start anew, wait for a stalled server, reopen, close when idle, retry)
//   is decided by StreamDecisions, from the numbers this driver reads off libpulse.
// - Without a server the program runs on silent; why is said once on stderr. While something is to
//   sound the driver tries again every second, and sounds once a server is there.
// - With Link on, the shared session (sound/LinkSession, through its module, loaded then) is made and
//   let go on the user-interface thread and handed to the driver's thread, which keeps the train on
//   the session's time (LinkTimeline): at a Start, at every change, whenever the session's tempo or
//   beat moves, and at a speed trainer's steps, it goes back to the frame about to be heard and has
//   the mixer follow the session from there, as a change of the user's is written. With Link off no
//   session exists: nothing is sent or opened.

#include "sound/SoundDriver.h"
#include "logic/sound/LinkTimeline.h"
#include "logic/sound/StreamDecisions.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <pulse/pulseaudio.h>

class LinkSession;

class PulseDriver final : public SoundDriver {
public:
    static constexpr int kRate = StreamDecisions::kRate;
    static constexpr std::int64_t kAheadFrames = StreamDecisions::kAheadFrames;
    static constexpr std::int64_t kRequestFrames = StreamDecisions::kRequestFrames;
    static constexpr std::chrono::seconds kRetryInterval = StreamDecisions::kRetryInterval;
    static constexpr std::chrono::milliseconds kStallTime = StreamDecisions::kStallTime;

    static PulseDriver& instance();
    ~PulseDriver() override;

    Mixer& mixer() override { return m_mixer; }
    void wake() override;
    std::optional<std::int64_t> frameHeardAt(std::chrono::steady_clock::time_point when) const override;
    bool playing() const override { return m_playing.load(std::memory_order_acquire); }
    bool outputMissing() const override { return m_outputMissing.load(std::memory_order_acquire); }

    // The shared session. A tempo set while Link is off is the one a new session starts with when it
    // finds no peer (with peers it takes theirs).
    void setLink(const LinkSettings& settings) override;
    LinkStatus linkStatus() const override;
    void setLinkTempo(double bpm) override;
    void setLinkPlaying(bool playing) override;
    void setLinkCountIn(int bars, LinkCountVoice voice) override;
    void setLinkTrainer(const SpeedTrainer& trainer) override;

private:
    PulseDriver();

    // All below run on the driver's thread.
    static void onWakeEvent(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);
    static void onLoopStarted(pa_mainloop_api*, pa_defer_event*, void*);
    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onHandoverLate(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onContextState(pa_context*, void* self);
    static void onStreamState(pa_stream*, void* self);
    static void onWritable(pa_stream*, std::size_t bytes, void* self);

    void service();
    void connectContext();
    void dropContext(const char* why);
    void disconnectContext();
    void openStream();
    enum class KeepPlaying { No, Yes };
    void closeStream(KeepPlaying keep = KeepPlaying::No);
    // When only silence is left in the stream, applies the waiting commands at the frame heard now
    // and, if they sound, starts a new stream with them. False when something still sounds.
    bool startAnew();
    void streamReady();
    // Sets `event` (made when first needed) to call `callback` on this thread `after` from now.
    void armTimer(pa_time_event*& event, std::chrono::microseconds after, pa_time_event_cb_t callback);
    void scheduleRetry();
    void warnOnce(const char* what, const char* why);
    // The mixer frame heard now, and the frame the server reads now (past which a change may land).
    bool streamClock(std::int64_t* heard, std::int64_t* read);
    // Applies the waiting commands at the frame just past what the server reads, and writes again
    // what follows.
    void rewrite();
    // Renders and writes from the mixer's position up to `end`.
    void writeUpTo(std::int64_t end);
    std::int64_t freeRunningFrame() const;

    // The shared session, on the driver's thread. Takes the session the interface thread offers.
    void adoptLink();
    // After the mixer went back to `from` and applied the waiting commands there (`changed`: some were
    // applied): the user's tempo, Start and Stop go to the session, and the train follows it from `from`.
    void followLink(std::int64_t from, bool changed);
    // The session moved away from what the mixer plays at the frame about to be written, or the user
    // asked something of it.
    bool linkMoved();
    void observeLinkClock();
    void observeServerTiming();
    void takeLinkTempo(LinkSessionView& session, std::int64_t from);
    void takeLinkPlaying(LinkSessionView& session);
    void serveLinkAsksWithoutStream();
    // The interface thread: frees the sessions the driver's thread has let go.
    void freeLeftSessions();

    Mixer m_mixer;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    pa_io_event* m_wakeEvent = nullptr;
    int m_wakeFd = -1;

    pa_context* m_context = nullptr;
    bool m_contextReady = false;
    pa_stream* m_stream = nullptr;
    bool m_streamReady = false;
    bool m_reopen = false;
    pa_time_event* m_retry = nullptr;
    pa_time_event* m_handoverLate = nullptr; // a new stream taking over is late to play
    bool m_warned = false;
    // Set where the missing server is said, cleared when one is reached; read by the interface thread.
    std::atomic<bool> m_outputMissing{false};
    std::int64_t m_base = 0; // the mixer frame at the stream's first frame
    std::chrono::steady_clock::time_point m_startedAt{};
    StreamDecisions m_decide;
    std::vector<float> m_block;

    // Published to the user-interface thread: heard frame = system clock in frames + offset.
    std::atomic<double> m_heardOffset{0.0};
    std::atomic<bool> m_playing{false};

    // The shared session. The interface thread owns it, and the ones left, until the driver's thread
    // has seen a generation past theirs.
    struct LeftSession {
        std::unique_ptr<LinkSession> session;
        std::uint64_t generation = 0;
    };
    LinkSettings m_linkSettings;
    std::unique_ptr<LinkSession> m_linkOwned;
    QString m_linkError; // why Link is on without a session (its module could not be loaded)
    std::vector<LeftSession> m_linkLeft;
    double m_linkStartTempo = 120;
    std::atomic<LinkSession*> m_linkOffered{nullptr};
    std::atomic<std::uint64_t> m_linkGeneration{0};
    std::atomic<std::uint64_t> m_linkSeen{0};
    std::atomic<int> m_linkOffsetMs{0};
    std::atomic<int> m_linkCountIn{0}; // bars × 4 + the voice
    std::atomic<std::uint64_t> m_linkTrainer{0}; // packTrainer()
    static std::uint64_t packTrainer(const SpeedTrainer& trainer);
    static SpeedTrainer unpackTrainer(std::uint64_t word);
    std::int64_t trainerLeadFrames() const;
    std::atomic<double> m_linkTempoAsked{0}; // 0: none
    std::atomic<int> m_linkPlayingAsked{-1}; // -1: none
    std::atomic<bool> m_linkWaiting{false};
    // The driver's thread.
    LinkSession* m_link = nullptr;
    LinkTimeline m_linkTimeline;
    bool m_linkClockFirm = false; // the stream's clock has been read from the server
    std::int64_t m_linkLastStamp = 0;
    static constexpr std::chrono::milliseconds kLinkTimingEvery{100};
    std::chrono::steady_clock::time_point m_linkTimingAskedAt{};
    std::uint64_t m_linkStarts = 0;
};
