/*
 * Sounds the tuner's drone and chime through the current sound driver's mixer and keeps SharedNote
 * told who holds it. play and chime claim the mixer, and stop quiets it and reports that. takenBy
 * hears every claim from SharedNote: when another owner takes the mixer, it marks the drone
 * stopped and emits stoppedByOther.
 */
#include "tuner/TunerDrone.h"

#include "logic/tuner/TunerTones.h"
#include "sound/SharedNote.h"
#include "sound/SoundDriver.h"

TunerDrone::TunerDrone(QObject* parent) : QObject(parent)
{
    connect(&SharedNote::instance(), &SharedNote::takenBy, this, &TunerDrone::takenBy);
}

TunerDrone::~TunerDrone() { stop(); }

bool TunerDrone::play(double frequency, Waveform waveform, double gain)
{
    // The same tone again: nothing to do (a new loop would restart it with a jump).
    if (m_sounding && frequency == m_frequency && waveform == m_waveform && gain == m_gain)
        return true;
    TunerTones::Loop loop = TunerTones::drone(frequency, waveform, gain);
    // An empty loop means the frequency cannot be played. Stopping clears m_sounding, so
    // frequency() then reads 0.
    if (loop.samples.empty()) {
        stop();
        return false;
    }
    SoundDriver& driver = SoundDriver::current();
    driver.mixer().playNote(std::move(loop.samples), Sound::kSampleRate, /*loop*/ true);
    driver.wake();
    m_sounding = true;
    m_frequency = frequency;
    m_waveform = waveform;
    m_gain = gain;
    SharedNote::instance().taken(this, 0);
    return true;
}

void TunerDrone::stop()
{
    if (!m_sounding)
        return;
    m_sounding = false;
    // inUse is used rather than current, so stopping never requires a driver.
    if (SoundDriver* driver = SoundDriver::inUse()) {
        driver->mixer().quiet();
        driver->wake();
    }
    SharedNote::instance().taken(this, 0);
}

bool TunerDrone::chime()
{
    // The chime is refused while the drone sounds, or while another owner's note still holds the
    // mixer by SharedNote's reckoning.
    if (m_sounding || SharedNote::instance().othersUntil(this) > std::chrono::steady_clock::now())
        return false;
    std::vector<float> samples = TunerTones::chime();
    // The chime's length in seconds is what it claims from SharedNote, so a later chime or another
    // note can tell when it ends.
    const double seconds = double(samples.size()) / Sound::kSampleRate;
    SoundDriver& driver = SoundDriver::current();
    driver.mixer().playNote(std::move(samples), Sound::kSampleRate);
    driver.wake();
    SharedNote::instance().taken(this, seconds);
    return true;
}

void TunerDrone::takenBy(const void* owner)
{
    // This drone's own claims come back through the same signal, so they are ignored; a drone that
    // is already silent has nothing to report.
    if (owner == this || !m_sounding)
        return;
    m_sounding = false;
    emit stoppedByOther();
}
