#pragma once
// What the tuner window and the --listen feed share: an input, the detector and the needle. Samples are
// analysed on the input's thread as they come; what the needle shows and the input's state reach this
// object's thread through queued calls, so its signals are safe to use from the interface.

#include "logic/sound/AudioSource.h"
#include "logic/tuner/PitchDetector.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class TunerEngine : public QObject, private AudioSource::Listener {
    Q_OBJECT
public:
    // Listens to `source` (the sound module's input, or a test's).
    explicit TunerEngine(std::unique_ptr<AudioSource> source, QObject* parent = nullptr);
    ~TunerEngine() override;

    void start();
    void stop();
    bool isRunning() const { return m_running; }

    // Feeds samples as the input would (tests, files); runs on the caller's thread.
    void feed(const float* samples, std::size_t count) { inputSamples(samples, count); }

    // What the needle shows: the frequency (0 before the first reading), and whether it is an old one.
    double frequency() const { return m_frequency; }
    bool stale() const { return m_stale; }
    AudioSource::State inputState() const { return m_state; }
    QString inputDetail() const { return m_detail; }
    // What the input's state means for the user, in one line.
    static QString describe(AudioSource::State state, const QString& detail);

    // While the needle holds a note, where it moved is passed on at most this often (seconds of input);
    // a note's first reading, and its going stale, are passed on at once.
    static constexpr double kUpdateSeconds = 0.025;

    // Readings analysed since start (for the figures).
    long long readingCount() const { return m_readings.load(std::memory_order_relaxed); }

signals:
    // The needle moved, or its reading went stale. `time` is seconds of input since start.
    void needleChanged(double time, double frequency, bool stale);
    void inputStateChanged(AudioSource::State state, const QString& detail);

private:
    void inputSamples(const float* samples, std::size_t count) override;
    void inputState(AudioSource::State state, const QString& detail) override;
    // Runs `f` on this object's thread: at once when called there, queued otherwise.
    template <typename F>
    void post(F f);

    std::unique_ptr<AudioSource> m_source;
    // Used only on the input's thread (or the feeding thread), one at a time.
    PitchDetector m_detector;
    PitchNeedle m_needle;
    double m_passedTime = -1;  // when the needle was last passed on
    bool m_passedShowing = false; // … and whether it showed a current reading then
    std::atomic<long long> m_readings{0};

    bool m_running = false;
    double m_frequency = 0;
    bool m_stale = false;
    AudioSource::State m_state = AudioSource::State::Starting;
    QString m_detail;
};
