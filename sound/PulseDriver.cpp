#include "sound/PulseDriver.h"

#include "sound/LinkSession.h"
#include "sound/Realtime.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::int64_t nanosOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

double systemFrames(std::chrono::steady_clock::time_point t) { return double(nanosOf(t)) * (PulseDriver::kRate * 1e-9); }

std::int64_t usecToFrames(pa_usec_t usec) { return std::int64_t(usec * PulseDriver::kRate / 1'000'000); }

} // namespace

PulseDriver& PulseDriver::instance()
{
    static PulseDriver driver;
    return driver;
}

PulseDriver::PulseDriver()
{
    m_block.resize(std::size_t(kAheadFrames));
    // Mixer frame 0 is now, until a stream says otherwise.
    m_heardOffset.store(-systemFrames(std::chrono::steady_clock::now()));
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || m_wakeFd < 0) {
        std::fputs("orvanta: the sound thread cannot start; running without sound\n", stderr);
        m_outputMissing.store(true, std::memory_order_release);
        return;
    }
    m_api = pa_threaded_mainloop_get_api(m_loop);
    m_wakeEvent = m_api->io_new(m_api, m_wakeFd, PA_IO_EVENT_INPUT, &PulseDriver::onWakeEvent, this);
    // The loop's thread asks for realtime scheduling first thing, so a change is heard at once on a
    // busy machine too.
    m_api->defer_new(m_api, &PulseDriver::onLoopStarted, nullptr);
    // The server is looked up before the loop runs, so the first sound does not wait for it.
    connectContext();
    pa_threaded_mainloop_start(m_loop);
}

PulseDriver::~PulseDriver()
{
    if (m_loop) {
        pa_threaded_mainloop_stop(m_loop);
        disconnectContext();
        if (m_retry)
            m_api->time_free(m_retry);
        if (m_handoverLate)
            m_api->time_free(m_handoverLate);
        if (m_wakeEvent)
            m_api->io_free(m_wakeEvent);
        pa_threaded_mainloop_free(m_loop);
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    // The driver's thread has stopped: no session is in use.
    m_linkLeft.clear();
    m_linkOwned.reset();
}

void PulseDriver::wake()
{
    const std::uint64_t one = 1;
    if (m_wakeFd >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
}

std::optional<std::int64_t> PulseDriver::frameHeardAt(std::chrono::steady_clock::time_point when) const
{
    if (!playing())
        return std::nullopt;
    return std::int64_t(systemFrames(when) + m_heardOffset.load(std::memory_order_acquire));
}

// ---- The driver's thread ----------------------------------------------------------------------------

void PulseDriver::onWakeEvent(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = ::read(fd, &count, sizeof count);
    static_cast<PulseDriver*>(self)->service();
}

void PulseDriver::onLoopStarted(pa_mainloop_api* api, pa_defer_event* event, void*)
{
    api->defer_free(event);
    Realtime::promoteCallingThread();
}

void PulseDriver::onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    static_cast<PulseDriver*>(self)->service();
}

std::int64_t PulseDriver::freeRunningFrame() const
{
    return std::int64_t(systemFrames(std::chrono::steady_clock::now()) + m_heardOffset.load(std::memory_order_relaxed));
}

void PulseDriver::service()
{
    adoptLink();
    // Without a stream that plays, the user's tempo, Start and Stop reach the session at once.
    serveLinkAsksWithoutStream();
    if (m_reopen) {
        m_reopen = false;
        closeStream();
    }
    if (m_stream) {
        // While the stream opens, the commands wait: they apply at its first frame. While the server
        // does not ask for sound (it is stalled) they wait too; the server's next request applies them.
        if (!(m_mixer.hasCommands() || linkMoved()) || !m_decide.applyNow(std::chrono::steady_clock::now(), m_streamReady))
            return;
        if (!startAnew())
            rewrite();
        return;
    }
    // Nothing renders. While nothing sounds the mixer keeps time on the system clock; while something
    // waits for a stream it stands still, so the stream starts with it (the first click at once).
    if (!m_mixer.soundingAfter(m_mixer.position()))
        m_mixer.skipTo(freeRunningFrame());
    m_mixer.applyCommands();
    if (!m_mixer.soundingAfter(m_mixer.position())) {
        // Nothing to sound: no connection is kept (the one made at start-up only looked for a server).
        if (m_contextReady)
            disconnectContext();
        return;
    }
    if (!m_context)
        connectContext();
    else if (m_contextReady)
        openStream();
}

void PulseDriver::armTimer(pa_time_event*& event, std::chrono::microseconds after, pa_time_event_cb_t callback)
{
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), pa_usec_t(after.count()));
    if (event)
        m_api->time_restart(event, &when);
    else
        event = m_api->time_new(m_api, &when, callback, this);
}

void PulseDriver::scheduleRetry() { armTimer(m_retry, kRetryInterval, &PulseDriver::onRetry); }

void PulseDriver::warnOnce(const char* what, const char* why)
{
    m_outputMissing.store(true, std::memory_order_release);
    if (m_warned)
        return;
    m_warned = true;
    std::fprintf(stderr, "orvanta: %s (%s); running without sound until one appears\n", what, why);
}

void PulseDriver::connectContext()
{
    // After a failure, a new try waits for the retry interval.
    if (m_decide.connectWaits(std::chrono::steady_clock::now())) {
        scheduleRetry();
        return;
    }
    m_context = pa_context_new(m_api, "Orvanta");
    if (!m_context) {
        warnOnce("no audio output device found", "the sound system cannot be reached");
        return;
    }
    pa_context_set_state_callback(m_context, &PulseDriver::onContextState, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        dropContext(pa_strerror(pa_context_errno(m_context)));
}

void PulseDriver::onContextState(pa_context* context, void* self)
{
    auto* driver = static_cast<PulseDriver*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        driver->m_contextReady = true;
        driver->m_outputMissing.store(false, std::memory_order_release);
        driver->m_decide.connected();
        driver->service();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: driver->dropContext(pa_strerror(pa_context_errno(context))); break;
    default: break;
    }
}

void PulseDriver::disconnectContext()
{
    closeStream();
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    m_contextReady = false;
}

void PulseDriver::dropContext(const char* why)
{
    warnOnce("no audio output device found", why);
    m_decide.connectionFailed(std::chrono::steady_clock::now());
    disconnectContext();
    if (m_mixer.soundingAfter(m_mixer.position()))
        scheduleRetry();
}

void PulseDriver::openStream()
{
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, std::uint32_t(kRate), 1};
    m_stream = pa_stream_new(m_context, "Orvanta", &format, nullptr);
    if (!m_stream) {
        dropContext(pa_strerror(pa_context_errno(m_context)));
        return;
    }
    m_streamReady = false;
    pa_stream_set_state_callback(m_stream, &PulseDriver::onStreamState, this);
    pa_stream_set_write_callback(m_stream, &PulseDriver::onWritable, this);
    // A second in the server's buffer; the server asks for more, and plays, 10 ms behind what it reads
    // (early requests make its play-out latency the request size). It never waits to fill a buffer
    // first, nor stops when one runs dry, so the stream's frames keep pace with the clock.
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(kAheadFrames * sizeof(float));
    attr.prebuf = 0;
    attr.minreq = std::uint32_t(kRequestFrames * sizeof(float));
    attr.fragsize = std::uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_EARLY_REQUESTS);
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        warnOnce("no audio output device found", pa_strerror(pa_context_errno(m_context)));
        closeStream();
        scheduleRetry();
    }
}

void PulseDriver::onStreamState(pa_stream* stream, void* self)
{
    auto* driver = static_cast<PulseDriver*>(self);
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY: driver->streamReady(); break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        driver->warnOnce("no audio output device found",
                         pa_strerror(pa_context_errno(pa_stream_get_context(stream))));
        driver->closeStream();
        driver->scheduleRetry();
        break;
    default: break;
    }
}

void PulseDriver::streamReady()
{
    m_streamReady = true;
    // The stream's first frame is the mixer's position: a Start heard from the stream's first frame.
    m_base = m_mixer.position();
    m_mixer.applyCommands();
    m_startedAt = std::chrono::steady_clock::now();
    m_decide.streamStarted(m_startedAt);
    m_heardOffset.store(double(m_base) - systemFrames(m_startedAt), std::memory_order_release);
    m_linkTimeline.forgetClock();
    m_linkClockFirm = false;
    followLink(m_base, true);
    writeUpTo(m_base + kAheadFrames);
    if (pa_operation* op = pa_stream_cork(m_stream, 0, nullptr, nullptr))
        pa_operation_unref(op);
    m_playing.store(true, std::memory_order_release);
    m_outputMissing.store(false, std::memory_order_release);
}

void PulseDriver::closeStream(KeepPlaying keep)
{
    if (keep == KeepPlaying::No)
        m_playing.store(false, std::memory_order_release);
    if (!m_stream)
        return;
    std::int64_t heard = 0, read = 0;
    if (m_streamReady && streamClock(&heard, &read))
        m_mixer.rewindTo(heard); // what was written ahead was never heard
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_streamReady = false;
}

bool PulseDriver::streamClock(std::int64_t* heard, std::int64_t* read)
{
    pa_usec_t usec = 0;
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (timing && pa_stream_get_time(m_stream, &usec) == 0) {
        *heard = m_base + usecToFrames(usec);
        *read = *heard + usecToFrames(timing->sink_usec);
        return true;
    }
    // No timing from the server yet: count from the uncorking on the system clock, with room for the
    // server's play-out latency.
    const auto elapsed = std::chrono::steady_clock::now() - m_startedAt;
    *heard = m_base + std::int64_t(double(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) *
                                   (kRate * 1e-9));
    *read = *heard + 2 * kRequestFrames;
    return false;
}

bool PulseDriver::startAnew()
{
    std::int64_t heard = 0, read = 0;
    const bool clockKnown = streamClock(&heard, &read);
    if (StreamDecisions::change(clockKnown, m_mixer.onlySilenceFrom(heard)) != StreamDecisions::Change::FromFrameHeard)
        return false;
    // Only silence is heard from here on (a Start or a note after a pause). A change written into
    // the stream would land past what the server has already read, a request's length beyond what is
    // heard; a new stream starts with the sound, so it is heard at once. The commands apply here
    // first: those that sound nothing (a Stop, a Quiet) leave the stream as it is.
    const std::int64_t end = m_mixer.position();
    m_mixer.rewindTo(heard);
    m_mixer.applyCommands();
    if (StreamDecisions::afterChange(m_mixer.soundingAfter(m_mixer.position())) == StreamDecisions::AfterChange::KeepStream) {
        m_mixer.skipTo(end); // silence either way
        return true;
    }
    // The stream is let go and a new one opens at this frame; meanwhile the driver still counts as
    // playing (on the old stream's clock), so the window leaves the first beat to it and shows it
    // when heard.
    closeStream(KeepPlaying::Yes);
    openStream();
    // A new stream opens within milliseconds; one that takes longer than a stall no longer counts as
    // playing, and the window counts the beat itself until it plays.
    if (m_stream)
        armTimer(m_handoverLate, kStallTime, &PulseDriver::onHandoverLate);
    return true;
}

void PulseDriver::onHandoverLate(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* driver = static_cast<PulseDriver*>(self);
    if (!driver->m_streamReady)
        driver->m_playing.store(false, std::memory_order_release);
}

void PulseDriver::rewrite()
{
    std::int64_t heard = 0, read = 0;
    streamClock(&heard, &read);
    const std::int64_t end = m_mixer.position();
    const StreamDecisions::Rewrite at = m_decide.rewrite(read, end);
    if (at.skip)
        m_mixer.skipTo(at.from); // the buffer ran dry: go on from where the server reads
    else
        m_mixer.rewindTo(at.from);
    const bool changed = m_mixer.hasCommands();
    m_mixer.applyCommands();
    followLink(at.from, changed);
    writeUpTo(std::max(end, m_mixer.position()));
}

void PulseDriver::writeUpTo(std::int64_t end)
{
    while (m_mixer.position() < end) {
        const std::int64_t at = m_mixer.position();
        const int frames = int(std::min<std::int64_t>(end - at, std::int64_t(m_block.size())));
        m_mixer.render(m_block.data(), frames);
        pa_stream_write(m_stream, m_block.data(), std::size_t(frames) * sizeof(float), nullptr,
                        (at - m_base) * std::int64_t(sizeof(float)), PA_SEEK_ABSOLUTE);
    }
}

void PulseDriver::onWritable(pa_stream*, std::size_t bytes, void* self)
{
    auto* driver = static_cast<PulseDriver*>(self);
    if (!driver->m_streamReady)
        return;
    if (driver->m_decide.request(std::chrono::steady_clock::now(), bytes / sizeof(float)) ==
        StreamDecisions::Request::Reopen) {
        // The server was stalled: its clock for this stream no longer follows ours. A new stream
        // starts where the mixer is; the driver's thread opens it once this callback has returned.
        driver->m_reopen = true;
        driver->wake();
        return;
    }
    // Commands that came just before this request are written into this stream by a rewrite, even
    // after a pause: a stream is not let go inside its own callback, so they do not start a new one.
    if (driver->m_mixer.hasCommands() || driver->linkMoved())
        driver->rewrite();
    std::int64_t heard = 0, read = 0;
    if (driver->streamClock(&heard, &read)) {
        driver->m_heardOffset.store(double(heard) - systemFrames(std::chrono::steady_clock::now()),
                                    std::memory_order_release);
        driver->observeServerTiming();
    }
    // Keep a second written ahead of what the server reads, by this count rather than the server's
    // requests, which do not follow writes that go back.
    driver->writeUpTo(StreamDecisions::writeEnd(read));

    if (driver->m_decide.closeWhenIdle(std::chrono::steady_clock::now(), driver->m_mixer.soundingAfter(heard))) {
        // Silent for a while: no stream, no connection, no wake-ups. The next sound connects anew, to
        // whichever server is there then.
        driver->closeStream();
        driver->disconnectContext();
    }
}

// ---- The shared session ---------------------------------------------------------------------------

void PulseDriver::setLink(const LinkSettings& settings)
{
    freeLeftSessions();
    const LinkSettings was = m_linkSettings;
    m_linkSettings = settings;
    m_linkOffsetMs.store(std::clamp(settings.latencyOffsetMs, LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs),
                         std::memory_order_release);
    if (!settings.enabled)
        m_linkError.clear();
    if (settings.enabled && !m_linkOwned) {
        // The library is loaded now, the first time (its module). Without it Link stays off in effect,
        // and the status says why; the next time the user turns Link on it is looked for again.
        if (m_linkError.isEmpty())
            m_linkOwned = LinkModule::join(m_linkStartTempo, settings.startStopSync, &m_linkError);
        if (m_linkOwned) {
            m_linkOffered.store(m_linkOwned.get(), std::memory_order_release);
            m_linkGeneration.fetch_add(1, std::memory_order_acq_rel);
        }
    } else if (!settings.enabled && m_linkOwned) {
        m_linkOffered.store(nullptr, std::memory_order_release);
        const std::uint64_t generation = m_linkGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
        m_linkOwned->leave(); // nothing more is sent, though the driver's thread may still read it
        m_linkLeft.push_back({std::move(m_linkOwned), generation});
        m_linkWaiting.store(false, std::memory_order_release);
        if (!m_loop)
            m_linkLeft.clear(); // no driver's thread to wait for
    } else if (m_linkOwned && settings.startStopSync != was.startStopSync) {
        m_linkOwned->setStartStopSync(settings.startStopSync);
    }
    wake();
}

LinkStatus PulseDriver::linkStatus() const
{
    LinkStatus status;
    status.enabled = m_linkSettings.enabled;
    status.error = m_linkError;
    if (m_linkOwned) {
        status.peers = m_linkOwned->peers();
        status.tempo = m_linkOwned->tempo();
        status.waitingForBar = m_linkWaiting.load(std::memory_order_acquire);
        status.sessionPlaying = m_linkSettings.startStopSync && m_linkOwned->sessionPlaying();
    }
    return status;
}

void PulseDriver::setLinkTempo(double bpm)
{
    if (!(bpm > 0) || !std::isfinite(bpm))
        return;
    if (!m_linkOwned) {
        m_linkStartTempo = bpm;
        return;
    }
    m_linkTempoAsked.store(bpm, std::memory_order_release);
    wake();
}

void PulseDriver::setLinkPlaying(bool playing)
{
    if (!m_linkOwned || !m_linkSettings.startStopSync)
        return;
    m_linkPlayingAsked.store(playing ? 1 : 0, std::memory_order_release);
    wake();
}

void PulseDriver::freeLeftSessions()
{
    const std::uint64_t seen = m_linkSeen.load(std::memory_order_acquire);
    std::erase_if(m_linkLeft, [seen](const LeftSession& left) { return left.generation <= seen; });
}

void PulseDriver::setLinkCountIn(int bars, LinkCountVoice voice)
{
    m_linkCountIn.store(std::max(bars, 0) * 4 + int(voice), std::memory_order_release);
}

// The trainer as one word: on, from, to (16 bits each), step and bars (8 bits each).
std::uint64_t PulseDriver::packTrainer(const SpeedTrainer& t)
{
    const auto bits = [](int value, int width) { return std::uint64_t(std::clamp(value, 0, (1 << width) - 1)); };
    return (t.on ? 1u : 0u) | bits(t.from, 16) << 1 | bits(t.to, 16) << 17 | bits(t.step, 8) << 33 |
           bits(t.everyBars, 8) << 41;
}

SpeedTrainer PulseDriver::unpackTrainer(std::uint64_t word)
{
    SpeedTrainer t;
    t.on = (word & 1u) != 0;
    t.from = int(word >> 1 & 0xffff);
    t.to = int(word >> 17 & 0xffff);
    t.step = int(word >> 33 & 0xff);
    t.everyBars = int(word >> 41 & 0xff);
    return t;
}

void PulseDriver::setLinkTrainer(const SpeedTrainer& trainer)
{
    m_linkTrainer.store(packTrainer(trainer), std::memory_order_release);
}

std::int64_t PulseDriver::trainerLeadFrames() const
{
    // The server asks for more every landingFrames(): a step twice that far off is set at the next
    // request at the latest, and lands no sooner than needed.
    return 2 * m_decide.landingFrames();
}

void PulseDriver::adoptLink()
{
    // The generation is read first: a session offered after it is at most seen early, never let go
    // while in use.
    const std::uint64_t generation = m_linkGeneration.load(std::memory_order_acquire);
    LinkSession* offered = m_linkOffered.load(std::memory_order_acquire);
    if (offered != m_link) {
        m_link = offered;
        m_linkTimeline.stopped();
        m_linkStarts = m_mixer.trainStarts();
        if (!m_link) {
            // Left: the train goes on at the tempo it has.
            m_linkWaiting.store(false, std::memory_order_release);
            m_linkTempoAsked.store(0, std::memory_order_relaxed);
            m_linkPlayingAsked.store(-1, std::memory_order_relaxed);
        }
    }
    m_linkSeen.store(generation, std::memory_order_release);
    m_linkTimeline.setLatencyOffsetMs(m_linkOffsetMs.load(std::memory_order_acquire));
}

void PulseDriver::observeLinkClock()
{
    // Until the server has told its timing, a guess: frame f is heard at steady time (f - heard
    // offset) / rate.
    if (m_linkClockFirm)
        return;
    const auto now = std::chrono::steady_clock::now();
    const double frame = systemFrames(now) + m_heardOffset.load(std::memory_order_relaxed);
    m_linkTimeline.observeClock(frame, double(nanosOf(now)) / 1000.0, false);
}

void PulseDriver::observeServerTiming()
{
    // The server's own reading, each time it sends one: the frame it played at its time stamp (the
    // sink's latency after what it read). Its frames pass at the sink's rate, which need not be the
    // host clock's; interpolated readings between would hide that.
    if (!m_link || !m_stream)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The server's own updates come every second and a half once the stream runs: too few for a
    // clock whose readings wobble by milliseconds. Asked for ten times a second, a busy moment's
    // reading is one of many.
    if (now - m_linkTimingAskedAt >= kLinkTimingEvery) {
        m_linkTimingAskedAt = now;
        if (pa_operation* op = pa_stream_update_timing_info(m_stream, nullptr, nullptr))
            pa_operation_unref(op);
    }
    const pa_timing_info* timing = pa_stream_get_timing_info(m_stream);
    if (!timing || timing->read_index_corrupt)
        return;
    const std::int64_t stamp = std::int64_t(timing->timestamp.tv_sec) * 1'000'000 + timing->timestamp.tv_usec;
    if (stamp == m_linkLastStamp)
        return;
    m_linkLastStamp = stamp;
    // The time stamp is on the wall clock; the host clock is steady_clock.
    timeval wall{};
    pa_gettimeofday(&wall);
    const double steadyMinusWall = double(nanosOf(now)) / 1000.0 -
                                   double(std::int64_t(wall.tv_sec) * 1'000'000 + wall.tv_usec);
    const double frame = double(m_base) + double(timing->read_index) / sizeof(float) -
                         double(timing->sink_usec) * kRate / 1e6;
    m_linkTimeline.observeClock(frame, double(stamp) + steadyMinusWall, true);
    m_linkClockFirm = true;
}

bool PulseDriver::linkMoved()
{
    adoptLink();
    if (!m_link || !m_streamReady)
        return false;
    if (m_linkTempoAsked.load(std::memory_order_acquire) > 0 || m_linkPlayingAsked.load(std::memory_order_acquire) >= 0)
        return true;
    if (!m_mixer.trainRunning())
        return false;
    observeLinkClock();
    LinkSessionView& session = m_link->capture();
    const std::int64_t heard = freeRunningFrame();
    m_linkWaiting.store(m_linkTimeline.waitingForBar(session, heard), std::memory_order_release);
    if (m_mixer.trainStarts() != m_linkStarts)
        return true;
    if (m_linkTimeline.trainerStepPending()) {
        std::int64_t heardNow = 0, read = 0;
        streamClock(&heardNow, &read);
        if (m_linkTimeline.trainerStepDue(m_decide.rewrite(read, m_mixer.position()).from, trainerLeadFrames()))
            return true;
    }
    const int quantum = std::max(m_mixer.trainBeatsPerBar(), 1);
    if (m_link->peers() == 0 && m_linkTimeline.keepSessionWithTrain(session, heard, quantum)) {
        m_link->commit();
        return false;
    }
    return m_linkTimeline.drifted(session, m_mixer.position(), quantum);
}

void PulseDriver::followLink(std::int64_t from, bool changed)
{
    adoptLink();
    if (!m_link)
        return;
    observeLinkClock();
    LinkSessionView& session = m_link->capture();
    const int quantum = std::max(m_mixer.trainBeatsPerBar(), 1);
    takeLinkTempo(session, from);
    std::optional<LinkTimeline::Follow> follow;
    if (!m_mixer.trainRunning())
        m_linkTimeline.stopped();
    else if (m_mixer.trainStarts() != m_linkStarts) {
        const int countIn = m_linkCountIn.load(std::memory_order_acquire);
        m_linkTimeline.setCountIn(countIn / 4, LinkCountVoice(countIn % 4));
        m_linkTimeline.setTrainer(unpackTrainer(m_linkTrainer.load(std::memory_order_acquire)));
        follow = m_linkTimeline.start(session, from, quantum);
    }
    else if (m_linkTimeline.stepTrainer(session, from, trainerLeadFrames()))
        follow = m_linkTimeline.follow(session, from, quantum, true);
    else
        follow = m_linkTimeline.follow(session, from, quantum, changed, m_link->peers() == 0);
    m_linkStarts = m_mixer.trainStarts();
    if (follow)
        m_mixer.followTimeline(follow->from, follow->beat, follow->bpm, follow->firstBeat, follow->countVoice);
    takeLinkPlaying(session);
    m_link->commit();
    m_linkWaiting.store(m_linkTimeline.waitingForBar(session, freeRunningFrame()), std::memory_order_release);
}

void PulseDriver::takeLinkTempo(LinkSessionView& session, std::int64_t from)
{
    if (const double bpm = m_linkTempoAsked.exchange(0, std::memory_order_acq_rel); bpm > 0)
        m_linkTimeline.userTempo(session, bpm, from);
}

void PulseDriver::takeLinkPlaying(LinkSessionView& session)
{
    if (const int playing = m_linkPlayingAsked.exchange(-1, std::memory_order_acq_rel); playing >= 0)
        m_linkTimeline.userPlaying(session, playing == 1, freeRunningFrame());
}

void PulseDriver::serveLinkAsksWithoutStream()
{
    if (!m_link || m_streamReady)
        return;
    if (m_linkTempoAsked.load(std::memory_order_acquire) <= 0 && m_linkPlayingAsked.load(std::memory_order_acquire) < 0)
        return;
    observeLinkClock();
    LinkSessionView& session = m_link->capture();
    takeLinkTempo(session, freeRunningFrame());
    takeLinkPlaying(session);
    m_link->commit();
}
