#pragma once
// What the windows play their notes through: set the sample rate, Play a big-endian
// float buffer (copied; returns at once; a new Play cuts the note that sounds), Quiet.
// Tests replace the real output with a recording one through setFactory().

#include <functional>
#include <memory>

#include <QtGlobal>

#include "logic/sound/SampleRate.h"

class SampleBuffer;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    virtual void SampleRate(double rate) { m_sampleRate = rate; }
    double sampleRate() const { return m_sampleRate; }
    // Plays the first `bytes` bytes of `buffer`.
    virtual void Play(const SampleBuffer& buffer, qsizetype bytes) = 0;
    virtual void Quiet() = 0;

    using Factory = std::function<std::unique_ptr<SoundOutput>()>;
    // Makes the program's output: the sound driver's, unless a test installed another factory.
    static std::unique_ptr<SoundOutput> create();
    static void setFactory(Factory factory);

protected:
    double m_sampleRate = Sound::kSampleRate;
};

// The output that plays through the sound driver's mixer.
class EngineSoundOutput final : public SoundOutput {
public:
    EngineSoundOutput();
    void Play(const SampleBuffer& buffer, qsizetype bytes) override;
    void Quiet() override;
};
