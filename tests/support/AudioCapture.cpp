/*
 * Records the test audio server's sink monitor through a parec child process and measures the
 * float samples it yields. The static helpers check the environment and count trouble lines in the
 * server's logs; the instance methods must run as start(), then any number of soFar() or
 * heardToItsEnd() calls, then stop(). Those methods share m_data, the raw little-endian float
 * bytes read so far, which only start() clears. SoundAnalysis splits a recording into loud
 * stretches, then derives a note's length, breaks and frequency from them.
 */
#include "support/AudioCapture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>

bool AudioCapture::available(QString* why)
{
    QString reason;
    // Both variables must be non-empty: PULSE_SERVER points parec at the server and
    // ORVANTA_TEST_SINK names the sink whose monitor start() records.
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("ORVANTA_TEST_SINK"))
        reason = QStringLiteral("no test audio server: run the tests through scripts/test.sh, or "
                                "'source scripts/audio-server.sh start' first");
    else if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        reason = QStringLiteral("parec (pulseaudio-utils) is not installed");
    if (why)
        *why = reason;
    // An empty reason means every check passed, so the result and `why` can never disagree.
    return reason.isEmpty();
}

int AudioCapture::serverUnderruns(const QByteArray& stream)
{
    QFile log(qEnvironmentVariable("ORVANTA_AUDIO_LOG"));
    // An unset variable gives an empty file name, which fails to open, so -1 covers both a missing
    // variable and a missing file.
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        // The quotes around the stream name keep "pacat" from matching a longer name that contains
        // it; each call counts every matching line in the log as it stands.
        if (line.contains("Underrun on '" + stream + "'"))
            ++count;
    }
    return count;
}

int AudioCapture::serverLateCycles()
{
    // The PulseAudio server pipewire-pulse logs its nodes' missed wake-ups; the PipeWire daemon, which
    // drives the graph, logs the nodes that had not finished a cycle in time (all of them at once).
    if (qEnvironmentVariable("ORVANTA_AUDIO_KIND") != QLatin1String("pipewire"))
        return QFile::exists(qEnvironmentVariable("ORVANTA_AUDIO_LOG")) ? 0 : -1;
    const QString state = qEnvironmentVariable("ORVANTA_AUDIO_STATE");
    // Both files are read and their counts added, because the pulse layer and the PipeWire daemon
    // each log their own kind of late cycle.
    const QStringList logs{qEnvironmentVariable("ORVANTA_AUDIO_LOG"), state + QStringLiteral("/pipewire.log")};
    int count = 0;
    bool found = false;
    for (const QString& name : logs) {
        QFile log(name);
        if (!log.open(QIODevice::ReadOnly))
            continue;
        found = true;
        while (!log.atEnd()) {
            const QByteArray line = log.readLine();
            if (line.contains(") client too slow!") || (line.contains(") client missed ") && line.contains(" wakeups")))
                ++count;
        }
    }
    // -1 only when neither log could be opened; a log with no matching lines gives 0.
    return found ? count : -1;
}

AudioCapture::~AudioCapture()
{
    // kill() and a bounded wait keep a parec left running after a failed test from outliving this
    // object.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool AudioCapture::start()
{
    m_data.clear();
    // The monitor source of a sink is the sink's name plus ".monitor", so recording it captures
    // everything played into the sink.
    const QString device = qEnvironmentVariable("ORVANTA_TEST_SINK") + QStringLiteral(".monitor");
    m_process.start(QStringLiteral("parec"), {QStringLiteral("--device=") + device, QStringLiteral("--format=float32le"),
                                              QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"),
                                              QStringLiteral("--latency-msec=20")});
    if (!m_process.waitForStarted(5000))
        return false;
    // Wait for the first data, so nothing played after start() is lost.
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps for up to 5 s; a started process that delivers no bytes in that time
    // counts as a failure.
    while (clock.elapsed() < 5000) {
        if (m_process.waitForReadyRead(100)) {
            m_data += m_process.readAllStandardOutput();
            if (!m_data.isEmpty())
                return true;
        }
    }
    return false;
}

QVector<float> AudioCapture::stop()
{
    // Let the last buffers arrive.
    QElapsedTimer clock;
    clock.start();
    // Keeps reading for 300 ms before terminate(), since parec's 20 ms buffers may still be in
    // flight.
    while (clock.elapsed() < 300)
        if (m_process.waitForReadyRead(50))
            m_data += m_process.readAllStandardOutput();
    m_process.terminate();
    m_process.waitForFinished(3000);
    m_data += m_process.readAllStandardOutput();
    // Four bytes per float32 sample; a trailing partial sample is dropped, e.g. 10 bytes give 2
    // samples and 2 bytes are left out.
    QVector<float> samples(m_data.size() / 4);
    std::memcpy(samples.data(), m_data.constData(), size_t(samples.size()) * 4);
    return samples;
}

QVector<float> AudioCapture::soFar()
{
    // Takes only what is already readable, without waiting, so the result grows with each call as
    // more reaches the event loop.
    m_data += m_process.readAllStandardOutput();
    QVector<float> samples(m_data.size() / 4);
    std::memcpy(samples.data(), m_data.constData(), size_t(samples.size()) * 4);
    return samples;
}

bool AudioCapture::heardToItsEnd(double quietSeconds)
{
    const QVector<float> samples = soFar();
    const QVector<SoundAnalysis::Segment> sounds = SoundAnalysis::segments(samples, 0.05f, 200);
    // Uses the same threshold and gap as analyse(). With the default 0.15 s, the samples after the
    // last loud one must number at least 0.15 × kRate (the product cut to a whole number); a
    // recording with no sound yet gives false.
    return !sounds.isEmpty() && samples.size() - sounds.last().end >= qsizetype(quietSeconds * kRate);
}

namespace SoundAnalysis {

QVector<Segment> segments(const QVector<float>& samples, float threshold, qsizetype minGap)
{
    QVector<Segment> found;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= threshold)
            continue;
        // Joins when fewer than minGap quiet samples lie between: with threshold 0.05 and minGap
        // 3, loud samples at 1, 4 and 9 give {1, 5} (4 − 2 = 2 < 3) and {9, 10} (9 − 5 = 4).
        if (!found.isEmpty() && i - found.last().end < minGap)
            found.last().end = i + 1;
        else
            found.append({i, i + 1});
    }
    return found;
}

double frequency(const QVector<float>& samples, qsizetype from, qsizetype to)
{
    double first = -1, last = -1;
    int crossings = 0;
    // Starting at index 1 or later keeps samples[i - 1] valid, and `to` is cut to the vector's
    // size.
    for (qsizetype i = std::max<qsizetype>(from, 1); i < std::min(to, samples.size()); ++i) {
        const float a = samples[i - 1], b = samples[i];
        if (a < 0 && b >= 0) {
            // Linear interpolation of where the rise crosses zero: a = −0.2, b = 0.6 puts it 0.25
            // samples after i − 1; b − a is positive, so no division by zero.
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // Counts whole cycles between the first and last crossing: 5 crossings 400 samples apart are 4
    // cycles, i.e. 4 × kRate / 400 Hz.
    return crossings < 2 ? 0.0 : (crossings - 1) * double(AudioCapture::kRate) / (last - first);
}

QVector<qsizetype> onsets(const QVector<float>& samples, float threshold, qsizetype quietGap)
{
    QVector<qsizetype> found;
    // Starting the counter at quietGap makes a sound in the very first sample an onset.
    qsizetype quiet = quietGap;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) > threshold) {
            if (quiet >= quietGap)
                found.append(i);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

namespace {

// The mean cycle length of the note's stretches, leaving out cycles more than 2 % off the median, in Hz.
// (A square wave's cycles are whole samples long, one sample either side of its true length, which at
// 442 Hz is 1 % of it; a narrower window would leave out the shorter ones.)
double steadyFrequency(const QVector<float>& samples, const QVector<Segment>& parts)
{
    QVector<double> periods;
    for (const Segment& part : parts) {
        double previous = -1;
        // Leaves out 200 samples at each end of a stretch, where the note fades in or out;
        // `previous` is reset per stretch, so no cycle spans a break.
        for (qsizetype i = std::max<qsizetype>(part.start + 200, 1); i < part.end - 200; ++i) {
            const float a = samples[i - 1], b = samples[i];
            if (a < 0 && b >= 0) {
                const double at = double(i - 1) + double(-a) / double(b - a);
                if (previous >= 0)
                    periods.append(at - previous);
                previous = at;
            }
        }
    }
    if (periods.isEmpty())
        return 0;
    QVector<double> sorted = periods;
    // nth_element reorders, hence the copy; the element at size/2 is the median (the upper one for
    // an even count).
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int count = 0;
    for (double period : periods) {
        // Example: periods 100, 100, 101, 99 and 150 have median 100, so 150 is left out and the
        // mean is 100 samples. The median itself always passes, so count is never zero below.
        if (std::abs(period - median) <= 0.02 * median) {
            sum += period;
            ++count;
        }
    }
    return AudioCapture::kRate / (sum / count);
}

} // namespace

Heard analyse(const QVector<float>& recorded)
{
    Heard heard;
    const auto parts = segments(recorded, 0.05f, 200);
    // No loud sample: every field keeps its default, so seconds and hertz are 0 and gapsAreSilence
    // stays true.
    if (parts.isEmpty())
        return heard;
    heard.span = double(parts.last().end - parts.first().start) / AudioCapture::kRate;
    // Stretches are split only by 200 or more quiet samples, so each break here is at least that
    // long.
    heard.gaps = int(parts.size()) - 1;
    for (qsizetype k = 0; k < parts.size(); ++k) {
        heard.seconds += double(parts[k].length()) / AudioCapture::kRate;
        if (k == 0)
            continue;
        const qsizetype from = parts[k - 1].end, to = parts[k].start;
        heard.longestGap = std::max(heard.longestGap, double(to - from) / AudioCapture::kRate);
        const auto zeros = std::count(recorded.begin() + from, recorded.begin() + to, 0.0f);
        // A break counts as the sink running dry only if more than half its samples are exactly
        // zero: 150 zeros in a 300-sample break clear the flag.
        if (zeros <= (to - from) / 2)
            heard.gapsAreSilence = false;
    }
    heard.hertz = steadyFrequency(recorded, parts);
    qInfo("heard %.4f s over %.4f s at %.3f Hz, %d gap(s), the longest %.4f s%s", heard.seconds, heard.span,
          heard.hertz, heard.gaps, heard.longestGap, heard.gapsAreSilence ? "" : ", not all silence");
    return heard;
}

bool lastsAbout(const Heard& heard, double seconds, double tolerance)
{
    const auto within = [&](double length) {
        // The lower bound drops 2 ms per break: for 1 s ± 0.030 with 2 breaks, lengths from 0.966
        // s to 1.030 s pass.
        return length <= seconds + tolerance && length >= seconds - tolerance - 0.002 * heard.gaps;
    };
    // The sink running dry either holds the rest of the note back (the sound heard is whole) or puts zeros
    // in place of a stretch of it (the note keeps its span): the program played it whole either way.
    return within(heard.seconds) || (heard.gaps > 0 && heard.gapsAreSilence && within(heard.span));
}

} // namespace SoundAnalysis
