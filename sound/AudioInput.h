#pragma once
// Listening: the default sound input as a stream of mono float samples at 44 100 Hz, for the tuner.
//
// AudioSource is what a listener is given; AudioInput is the real one, a PulseAudio record stream on
// libpulse's asynchronous API with a threaded main loop of its own. Opening, reopening and closing run
// on that loop's thread, never on the caller's. Without a sound server it waits for one; without an input
// device, or when the input is refused, it says so and opens the stream once a device appears. Samples
// and states reach the listener on the loop's thread. Nothing is written to disk.

#include "sound/SampleRate.h"

#include <QString>

#include <cstddef>
#include <memory>

class AudioSource {
public:
    enum class State {
        Starting,  // looking for the sound server
        Listening, // samples are coming
        NoServer,  // no sound server yet; waiting for one
        NoDevice,  // the server has no input device; waiting for one
        Refused,   // the input would not open (busy, forbidden); trying again
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void inputSamples(const float* samples, std::size_t count) = 0;
        // `detail` names the device or the reason, for the user.
        virtual void inputState(State state, const QString& detail) = 0;
    };

    static constexpr unsigned kSampleRate = Sound::kSampleRate;

    virtual ~AudioSource() = default;
    // Starts listening; returns at once.
    virtual void start(Listener* listener) = 0;
    // Stops listening; once it returns the listener is called no more.
    virtual void stop() = 0;
};

class AudioInput : public AudioSource {
public:
    // How long to wait before trying again after the input was refused or the server went away.
    static constexpr int kRetryMilliseconds = 2000;
    // Samples per delivery asked of the server (11.6 ms, one hop of the detector): a note's first
    // reading waits for no more than one hop of input beyond the hop that gives it.
    static constexpr unsigned kFragmentFrames = 512;

    AudioInput();
    ~AudioInput() override;
    void start(Listener* listener) override;
    void stop() override;

    struct Pulse; // the loop, the context and the stream, shared with the loop's callbacks

private:
    std::shared_ptr<Pulse> m_pulse;
};
