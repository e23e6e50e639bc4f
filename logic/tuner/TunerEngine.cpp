/*
 * Samples pass from the AudioSource through the PitchDetector and the PitchNeedle on the input's
 * thread. The needle's frequency and the input's state then reach this object's thread through
 * post, where they are stored and signalled. start resets the detector, the needle and the
 * throttle state before the source starts.
 */
#include "logic/tuner/TunerEngine.h"

#include <QThread>

TunerEngine::TunerEngine(std::unique_ptr<AudioSource> source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
}

TunerEngine::~TunerEngine() { stop(); }

void TunerEngine::start()
{
    if (m_running)
        return;
    m_running = true;
    m_detector.reset();
    m_needle.reset();
    // With -1 and showing false, the first change after start passes the throttle, because its
    // time minus -1 is far above kUpdateSeconds.
    m_passedTime = -1;
    m_passedShowing = false;
    m_source->start(this);
}

void TunerEngine::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_source->stop();
}

template <typename F>
void TunerEngine::post(F f)
{
    // When called on this object's own thread, as through feed in tests, the values are stored and
    // the signal is emitted before the call returns.
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void TunerEngine::inputSamples(const float* samples, std::size_t count)
{
    // Only where the needle ends up is posted, and while it holds a note at most once per
    // kUpdateSeconds, so the interface thread does not wake for every hop.
    bool changed = false;
    double time = 0;
    for (const PitchReading& reading : m_detector.feed(samples, count)) {
        m_readings.fetch_add(1, std::memory_order_relaxed);
        if (m_needle.update(reading)) {
            changed = true;
            time = reading.time;
        }
    }
    if (!changed)
        return;
    const double frequency = m_needle.frequency();
    const bool stale = m_needle.stale();
    const bool showing = m_needle.hasValue() && !stale;
    // A change in showing, such as a first reading or going stale, always passes. Otherwise
    // kUpdateSeconds of input time must have gone: after passing at 1.000 s, a move at 1.010 s is
    // skipped and one at 1.025 s goes. The 1e-9 keeps exactly 0.025 from failing through rounding.
    if (showing == m_passedShowing && time - m_passedTime < kUpdateSeconds - 1e-9)
        return;
    m_passedTime = time;
    m_passedShowing = showing;
    // Only where the needle stood after the last reading of this batch is sent, and it is captured
    // by value.
    post([this, time, frequency, stale] {
        m_frequency = frequency;
        m_stale = stale;
        emit needleChanged(time, frequency, stale);
    });
}

void TunerEngine::inputState(AudioSource::State state, const QString& detail)
{
    post([this, state, detail] {
        m_state = state;
        m_detail = detail;
        emit inputStateChanged(state, detail);
    });
}

QString TunerEngine::describe(AudioSource::State state, const QString& detail)
{
    switch (state) {
    case AudioSource::State::Starting:
        return QStringLiteral("Looking for a sound input…");
    case AudioSource::State::Listening:
        return QStringLiteral("Listening to %1. Play one note at a time.").arg(detail);
    case AudioSource::State::NoServer:
        return QStringLiteral("No sound system is running. The tuner starts listening as soon as one is.");
    case AudioSource::State::NoDevice:
        return QStringLiteral("No sound input found. Connect a microphone; the tuner starts listening when one appears.");
    case AudioSource::State::Refused:
        return QStringLiteral("The sound input could not be opened (%1). Trying again…").arg(detail);
    }
    // Reached only for a state outside the listed ones.
    return {};
}
