#pragma once
// The program's one audio output stream. It is opened once and kept running; its callback mixes the
// note that sounds and the metronome's clicks, each at an exact sample position on the stream's own
// clock. The user-interface thread talks to the callback only through lock-free queues.
//
// Without an audio device the engine stays silent, says so once on stderr, and tries again at the
// next sound it is asked for (at most every few seconds), so it starts sounding once a device appears.

#include "sound/SampleRate.h"
#include "sound/SpscQueue.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class RtAudio;

class AudioEngine {
public:
    static constexpr unsigned kSampleRate = Sound::kSampleRate;
    static constexpr unsigned kBufferFrames = 512;
    static constexpr unsigned kBufferCount = 4;
    static constexpr std::chrono::seconds kRetryInterval{3};

    static AudioEngine& instance();
    ~AudioEngine();

    // Opens the stream when it is not open and a try is due. True while the stream runs.
    bool ensureStarted();
    bool isRunning() const { return m_running.load(std::memory_order_acquire); }

    // Plays `samples` (native floats at `sampleRate` per second) from their start, cutting any note
    // that sounds. Returns at once.
    void playNote(std::vector<float> samples, double sampleRate);
    // Silences the note that sounds within one stream buffer. Clicks are not touched.
    void quiet();

    // The click the metronome plays; set once, before the first scheduleClick.
    void setClickSound(std::vector<float> samples);
    bool hasClickSound() const { return m_click.load(std::memory_order_acquire) != nullptr; }
    // The accent that marks the first beat of a bar; set once, before the first accented scheduleClick.
    void setAccentSound(std::vector<float> samples);
    bool hasAccentSound() const { return m_accent.load(std::memory_order_acquire) != nullptr; }
    // Mixes the click, or the accent, in from stream frame `frame` on (at once when that frame has passed).
    void scheduleClick(std::int64_t frame, bool accent = false);
    // Clicks that reached the callback after their frame had passed, and so sounded late, since start.
    int lateClicks() const { return m_lateClicks.load(std::memory_order_relaxed); }

    // The stream frame that is being computed at `when`; and the frames between computing a sample and
    // hearing it (stream buffers plus the device's latency). The sound system asks for samples in
    // bursts, so a single callback's time says little: the estimate takes how far the callback ran ahead
    // of the system clock at its furthest in each quarter second, and the median of the last eight of
    // those, which stays steady from beat to beat.
    std::int64_t frameAt(std::chrono::steady_clock::time_point when) const;
    std::int64_t outputDelayFrames() const { return m_outputDelayFrames.load(std::memory_order_relaxed); }
    // True while the stream runs and its callback came within the last 100 ms, so frameAt() follows the
    // stream; false before the first callback, without a device, or when the stream has stalled.
    bool clockRunning(std::chrono::steady_clock::time_point when) const;
    // The stream is open but its callback has not run for a second: the device is gone.
    bool callbackStalled(std::chrono::steady_clock::time_point when) const;

    struct StreamInfo {
        QString api;
        unsigned bufferFrames = 0;
        long reportedLatencyFrames = 0;
    };
    StreamInfo streamInfo() const;

    // Frees spent notes handed back by the callback; called on the user-interface thread.
    void collectGarbage();

private:
    AudioEngine();
    bool open();
    void close();
    static int callback(void* output, void* input, unsigned int frames, double streamTime, unsigned int status,
                        void* self);
    void render(float* out, unsigned frames);

    struct Note {
        std::vector<float> samples;
        double step = 1.0; // source samples per stream frame
        double position = 0.0;
    };
    struct Command {
        enum Kind { None, PlayNote, Quiet, Click, Accent } kind = None;
        Note* note = nullptr;
        std::int64_t frame = 0;
    };

    std::unique_ptr<RtAudio> m_audio;
    std::atomic<bool> m_running{false};
    bool m_warned = false;
    std::chrono::steady_clock::time_point m_lastTry{};
    bool m_triedOnce = false;
    StreamInfo m_info;

    SpscQueue<Command, 256> m_commands;
    SpscQueue<Note*, 256> m_spent;
    // Set once by the user-interface thread, read by the callback.
    std::atomic<const std::vector<float>*> m_click{nullptr};
    std::atomic<const std::vector<float>*> m_accent{nullptr};

    // Owned by the callback.
    Note* m_note = nullptr;
    static constexpr int kMaxClicks = 16;
    std::int64_t m_clickStarts[kMaxClicks];
    bool m_clickAccents[kMaxClicks] = {};
    int m_clickCount = 0;
    std::int64_t m_frame = 0;

    // How far the callback runs ahead of the system clock, in frames: the largest of each quarter
    // second, for the last eight. Owned by the callback.
    static constexpr int kAheadBlocks = 8;
    static constexpr std::int64_t kAheadBlockNanos = 250'000'000;
    double m_aheadMax[kAheadBlocks];
    int m_aheadBlock = 0;
    std::int64_t m_aheadBlockStart = 0;
    bool m_aheadValid = false;
    std::int64_t m_bufferedFrames = 0; // frames the stream buffers, set before it starts

    // Published by the callback: when it last ran, and how far it runs ahead.
    std::atomic<std::int64_t> m_clockNanos{0};
    std::atomic<int> m_lateClicks{0};
    std::atomic<double> m_clockAhead{0.0};
    std::atomic<std::int64_t> m_outputDelayFrames{0};
};
