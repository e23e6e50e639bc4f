#pragma once
// What a listener is given: a stream of mono float samples at 44 100 Hz and the input's state. The real
// one is the sound module's AudioInput (sound/AudioInput.h); tests give their own.

#include "logic/sound/SampleRate.h"

#include <QString>

#include <cstddef>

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
