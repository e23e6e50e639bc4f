#include "sound/SoundOutput.h"

#include "sound/SharedNote.h"
#include "sound/SoundDriver.h"
#include "sound/SoundModule.h"
#include "logic/sound/SampleBuffer.h"

#include <QtEndian>

namespace {
SoundOutput::Factory& factory()
{
    static SoundOutput::Factory instance;
    return instance;
}
} // namespace

std::unique_ptr<SoundOutput> SoundOutput::create()
{
    if (factory())
        return factory()();
    return std::make_unique<EngineSoundOutput>();
}

void SoundOutput::setFactory(Factory f) { factory() = std::move(f); }

EngineSoundOutput::EngineSoundOutput()
{
    // The sound module is loaded as soon as the window has shown, so the first note does not wait for it.
    SoundModule::loadSoon();
}

void EngineSoundOutput::Play(const SampleBuffer& buffer, qsizetype bytes)
{
    const qsizetype count = std::min(bytes, buffer.size()) / SampleBuffer::kBytesPerSample;
    std::vector<float> samples(std::size_t(std::max<qsizetype>(count, 0)));
    const char* data = buffer.bytes().constData();
    for (qsizetype i = 0; i < count; ++i)
        samples[std::size_t(i)] = qFromBigEndian<float>(data + 4 * i);
    SoundDriver& driver = SoundDriver::current();
    driver.mixer().playNote(std::move(samples), m_sampleRate > 0 ? m_sampleRate : double(Sound::kSampleRate));
    driver.wake();
    SharedNote::instance().taken(this, double(count) / (m_sampleRate > 0 ? m_sampleRate : double(Sound::kSampleRate)));
}

void EngineSoundOutput::Quiet()
{
    // Before any sound there is nothing to quieten.
    if (SoundDriver* driver = SoundDriver::inUse()) {
        driver->mixer().quiet();
        driver->wake();
        SharedNote::instance().taken(this, 0);
    }
}
