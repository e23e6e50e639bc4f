/*
 * Runs the program's single output stream through RtAudio, trying PulseAudio, then ALSA, then
 * JACK, and closes and reopens it when it fails or stalls. The user-interface thread asks for
 * sound through playNote, quiet and scheduleClick, which push commands onto m_commands. The
 * callback's render pops them, mixes the note and the clicks into each buffer, and hands finished
 * notes back on m_spent so that collectGarbage deletes them on the user-interface thread. render
 * also publishes how far its frame counter runs ahead of steady_clock, which frameAt uses to turn
 * a time into a stream frame.
 */
#include "sound/AudioEngine.h"

#include <alsa/asoundlib.h>
#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>

namespace {

// Set by onStreamError on the stream's thread and read by ensureStarted; open clears it before
// each new stream.
std::atomic<bool> g_streamFailed{false};

// ALSA reports every failed device probe on stderr; the engine reports a missing device once itself.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void onStreamError(RtAudioError::Type type, const std::string&)
{
    // Warnings are ignored; any other error marks the stream failed, so the next ensureStarted
    // closes it and tries again.
    if (type != RtAudioError::WARNING && type != RtAudioError::DEBUG_WARNING)
        g_streamFailed.store(true, std::memory_order_release);
}

std::int64_t nanosOf(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

} // namespace

AudioEngine& AudioEngine::instance()
{
    static AudioEngine engine;
    return engine;
}

// Installed before any device is probed, so ALSA's own messages about failed probes never reach
// stderr.
AudioEngine::AudioEngine() { snd_lib_error_set_handler(&quietAlsa); }

AudioEngine::~AudioEngine()
{
    // close stops the callback first; only after that are the note, the queued commands and the
    // two sounds it could still read deleted.
    close();
    collectGarbage();
    delete m_note;
    while (auto command = m_commands.pop())
        delete command->note;
    delete m_click.load();
    delete m_accent.load();
}

bool AudioEngine::ensureStarted()
{
    collectGarbage();
    const auto now = std::chrono::steady_clock::now();
    // A running stream counts only if no error was reported and its callback ran within the last
    // second.
    if (isRunning() && !g_streamFailed.load(std::memory_order_acquire) && !callbackStalled(now))
        return true;
    if (isRunning())
        close(); // the device went away (or stopped asking for sound): start over at the next try
    // Tries are spaced by kRetryInterval: a request made one second after a failed try returns
    // false without probing any device.
    if (m_triedOnce && now - m_lastTry < kRetryInterval)
        return false;
    m_triedOnce = true;
    m_lastTry = now;
    if (open())
        return true;
    if (!m_warned) {
        std::fputs("orvanta: no audio output device found; running without sound until one appears\n", stderr);
        m_warned = true;
    }
    return false;
}

bool AudioEngine::open()
{
    // The first sound system that is compiled in, has a device and opens wins; each exception
    // moves on to the next one.
    static const RtAudio::Api preferred[] = {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK};
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    for (RtAudio::Api api : preferred) {
        if (std::find(compiled.begin(), compiled.end(), api) == compiled.end())
            continue;
        try {
            auto audio = std::make_unique<RtAudio>(api);
            audio->showWarnings(false);
            if (audio->getDeviceCount() == 0)
                continue;
            RtAudio::StreamParameters parameters;
            parameters.deviceId = audio->getDefaultOutputDevice();
            parameters.nChannels = 1;
            RtAudio::StreamOptions options;
            options.numberOfBuffers = kBufferCount;
            options.flags = RTAUDIO_SCHEDULE_REALTIME;
            options.priority = 50;
            options.streamName = "Orvanta";
            // frames is in and out: the sound system may grant another buffer size, and the
            // granted one is what gets recorded.
            unsigned int frames = kBufferFrames;
            // Cleared here so that an error from an earlier stream does not mark this one as
            // failed.
            g_streamFailed.store(false);
            audio->openStream(&parameters, nullptr, RTAUDIO_FLOAT32, kSampleRate, &frames, &AudioEngine::callback,
                              this, &options, &onStreamError);
            m_info.api = QString::fromStdString(RtAudio::getApiName(api));
            m_info.bufferFrames = frames;
            m_info.reportedLatencyFrames = audio->getStreamLatency();
            // Example: 512 granted frames, 4 buffers and 256 reported latency frames give 2304
            // frames between computing a sample and hearing it.
            m_outputDelayFrames.store(std::int64_t(frames) * kBufferCount + m_info.reportedLatencyFrames);
            m_bufferedFrames = std::int64_t(frames) * kBufferCount;
            // The stream's frames count on from the system clock's, so a frame taken from either names
            // the same moment.
            m_frame = std::int64_t(double(nanosOf(std::chrono::steady_clock::now())) * (kSampleRate * 1e-9));
            audio->startStream();
            // m_audio and m_running are set only once the stream has started; if an exception is
            // thrown earlier, the unique_ptr destroys the half-opened RtAudio.
            m_audio = std::move(audio);
            m_running.store(true, std::memory_order_release);
            return true;
        } catch (const RtAudioError&) {
            // try the next sound system
        }
    }
    return false;
}

void AudioEngine::close()
{
    if (!m_audio)
        return;
    try {
        // Errors while stopping are swallowed, since the RtAudio object is dropped right after
        // either way.
        if (m_audio->isStreamRunning())
            m_audio->abortStream();
        if (m_audio->isStreamOpen())
            m_audio->closeStream();
    } catch (const RtAudioError&) {
    }
    m_audio.reset();
    m_running.store(false, std::memory_order_release);
    // The callback no longer runs: take back what it held, and forget what it was still to do.
    collectGarbage();
    while (auto command = m_commands.pop())
        delete command->note;
    delete m_note;
    m_note = nullptr;
    // Clicks and the lead estimate start fresh; a zero m_clockNanos keeps clockRunning and
    // callbackStalled false until the next stream's first callback.
    m_clickCount = 0;
    m_aheadValid = false;
    m_clockNanos.store(0, std::memory_order_release);
}

AudioEngine::StreamInfo AudioEngine::streamInfo() const { return m_info; }

void AudioEngine::playNote(std::vector<float> samples, double sampleRate)
{
    if (!ensureStarted())
        return;
    // step is source samples per stream frame: a note at half the stream's rate gets 0.5, so each
    // of its samples plays twice.
    auto* note = new Note{std::move(samples), sampleRate / double(kSampleRate), 0.0};
    // With the queue full the callback never sees the note, so it is freed here instead.
    if (!m_commands.push(Command{Command::PlayNote, note, 0}))
        delete note;
}

void AudioEngine::quiet()
{
    // Without a stream nothing is sounding: close has already dropped the note.
    if (isRunning())
        m_commands.push(Command{Command::Quiet, nullptr, 0});
}

void AudioEngine::setClickSound(std::vector<float> samples)
{
    // Only the first call takes effect; the callback may hold the pointer, so a sound that is set
    // is never replaced, and it is freed only in the destructor.
    if (!m_click.load(std::memory_order_acquire))
        m_click.store(new std::vector<float>(std::move(samples)), std::memory_order_release);
}

void AudioEngine::setAccentSound(std::vector<float> samples)
{
    if (!m_accent.load(std::memory_order_acquire))
        m_accent.store(new std::vector<float>(std::move(samples)), std::memory_order_release);
}

void AudioEngine::scheduleClick(std::int64_t frame, bool accent)
{
    // render dereferences the chosen sound, so a click whose sound is not set yet is never queued.
    if (!(accent ? hasAccentSound() : hasClickSound()) || !ensureStarted())
        return;
    m_commands.push(Command{accent ? Command::Accent : Command::Click, nullptr, frame});
}

std::int64_t AudioEngine::frameAt(std::chrono::steady_clock::time_point when) const
{
    const double ahead = m_clockAhead.load(std::memory_order_acquire);
    // Steady-clock nanoseconds converted to frames, plus the callback's estimated lead; floor
    // rounds down to the earlier frame.
    return std::int64_t(std::floor(double(nanosOf(when)) * (kSampleRate * 1e-9) + ahead));
}

bool AudioEngine::callbackStalled(std::chrono::steady_clock::time_point when) const
{
    const std::int64_t nanos = m_clockNanos.load(std::memory_order_acquire);
    // Zero means no callback has run since the stream opened, which does not count as a stall; a
    // gap of more than one second does.
    return nanos != 0 && nanosOf(when) - nanos > 1'000'000'000;
}

bool AudioEngine::clockRunning(std::chrono::steady_clock::time_point when) const
{
    if (!isRunning())
        return false;
    const std::int64_t nanos = m_clockNanos.load(std::memory_order_acquire);
    return nanos != 0 && nanosOf(when) - nanos < 100'000'000;
}

void AudioEngine::collectGarbage()
{
    while (auto note = m_spent.pop())
        delete *note;
}

int AudioEngine::callback(void* output, void*, unsigned int frames, double, unsigned int, void* self)
{
    static_cast<AudioEngine*>(self)->render(static_cast<float*>(output), frames);
    return 0;
}

void AudioEngine::render(float* out, unsigned frames)
{
    const std::int64_t nanos = nanosOf(std::chrono::steady_clock::now());
    // How many frames the stream counter leads the steady clock at this callback; bursts of
    // callbacks make this value jump.
    const double ahead = double(m_frame) - double(nanos) * (kSampleRate * 1e-9);
    if (!m_aheadValid) {
        // The stream fills its buffers in a burst at the start and then runs ahead by about that much:
        // count on the whole buffer from the first callback, so that sounds placed in the stream's first
        // second are not placed behind it.
        std::fill(std::begin(m_aheadMax), std::end(m_aheadMax), ahead + double(m_bufferedFrames));
        m_aheadBlockStart = nanos;
        m_aheadValid = true;
    } else if (nanos - m_aheadBlockStart >= kAheadBlockNanos) {
        m_aheadBlock = (m_aheadBlock + 1) % kAheadBlocks;
        m_aheadMax[m_aheadBlock] = ahead;
        m_aheadBlockStart = nanos;
    }
    m_aheadMax[m_aheadBlock] = std::max(m_aheadMax[m_aheadBlock], ahead);
    // The median of the quarter seconds' furthest: one burst or one stall does not move it.
    double sorted[kAheadBlocks];
    std::copy(std::begin(m_aheadMax), std::end(m_aheadMax), std::begin(sorted));
    // Works on the copy, so the slots stay in time order; index 4 of 8 is the upper of the two
    // middle values.
    std::nth_element(std::begin(sorted), std::begin(sorted) + kAheadBlocks / 2, std::end(sorted));
    m_clockAhead.store(sorted[kAheadBlocks / 2], std::memory_order_release);
    m_clockNanos.store(nanos, std::memory_order_release);

    // Commands are taken before mixing, so a note or click queued before this buffer can sound in
    // it.
    while (auto command = m_commands.pop()) {
        switch (command->kind) {
        case Command::PlayNote:
            if (m_note)
                m_spent.push(m_note);
            m_note = command->note;
            break;
        case Command::Quiet:
            if (m_note)
                m_spent.push(m_note);
            m_note = nullptr;
            break;
        case Command::Click:
        case Command::Accent:
            // A click that comes far too late (the stream stalled meanwhile) is dropped rather than
            // played on top of the next ones; one placed absurdly far ahead is brought within a second,
            // so it can never hold its place for good.
            if (command->frame < m_frame)
                m_lateClicks.fetch_add(1, std::memory_order_relaxed);
            // Up to kSampleRate / 10 frames (a tenth of a second) late, the click still plays,
            // starting at once; any later and it is dropped.
            if (command->frame < m_frame - kSampleRate / 10)
                break;
            // With all kMaxClicks slots in use, further clicks are dropped.
            if (m_clickCount < kMaxClicks) {
                m_clickAccents[m_clickCount] = command->kind == Command::Accent;
                // Example: a click for m_frame - 100 starts at m_frame, and one for m_frame + 3 ×
                // kSampleRate starts at m_frame + kSampleRate.
                m_clickStarts[m_clickCount++] = std::clamp<std::int64_t>(command->frame, m_frame, m_frame + kSampleRate);
            }
            break;
        case Command::None: break;
        }
    }

    std::memset(out, 0, sizeof(float) * frames);
    if (m_note) {
        const std::vector<float>& s = m_note->samples;
        double position = m_note->position;
        unsigned i = 0;
        // Takes the sample at the truncated position, without interpolation, advancing by step for
        // each frame.
        for (; i < frames && position < double(s.size()); ++i) {
            out[i] = s[std::size_t(position)];
            position += m_note->step;
        }
        m_note->position = position;
        // A finished note is handed back; otherwise its position carries over into the next
        // buffer.
        if (position >= double(s.size())) {
            m_spent.push(m_note);
            m_note = nullptr;
        }
    }

    if (m_clickCount > 0) {
        // A sound is only ever scheduled once it is set, and never unset.
        const std::vector<float>* click = m_click.load(std::memory_order_acquire);
        const std::vector<float>* accent = m_accent.load(std::memory_order_acquire);
        const std::int64_t end = m_frame + frames;
        int kept = 0;
        for (int c = 0; c < m_clickCount; ++c) {
            // Overlapping clicks add up; each one adds its samples from the later of its start and
            // m_frame up to the earlier of its end and the buffer's end.
            const std::vector<float>& sound = *(m_clickAccents[c] ? accent : click);
            const std::int64_t start = m_clickStarts[c];
            const std::int64_t length = std::int64_t(sound.size());
            const std::int64_t from = std::max(start, m_frame);
            const std::int64_t to = std::min(start + length, end);
            for (std::int64_t f = from; f < to; ++f)
                out[f - m_frame] += sound[std::size_t(f - start)];
            // A click still sounding past this buffer is kept and moved down to the front of the
            // arrays; a finished one is dropped.
            if (start + length > end) {
                m_clickAccents[kept] = m_clickAccents[c];
                m_clickStarts[kept++] = start;
            }
        }
        m_clickCount = kept;
    }

    // Clamped after all the summing, so the note and overlapping clicks never go beyond full
    // scale.
    for (unsigned i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    m_frame += frames;
}
