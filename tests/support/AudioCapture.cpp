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
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER") || qEnvironmentVariableIsEmpty("ORVANTA_TEST_SINK"))
        reason = QStringLiteral("no test audio server: run the tests through scripts/test.sh, or "
                                "'source scripts/audio-server.sh start' first");
    else if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty())
        reason = QStringLiteral("parec (pulseaudio-utils) is not installed");
    if (why)
        *why = reason;
    return reason.isEmpty();
}

int AudioCapture::serverUnderruns(const QByteArray& stream)
{
    QFile log(qEnvironmentVariable("ORVANTA_AUDIO_LOG"));
    if (!log.open(QIODevice::ReadOnly))
        return -1;
    int count = 0;
    while (!log.atEnd()) {
        const QByteArray line = log.readLine();
        if (line.contains("Underrun on '" + stream + "'"))
            ++count;
    }
    return count;
}

AudioCapture::~AudioCapture()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

bool AudioCapture::start()
{
    m_data.clear();
    const QString device = qEnvironmentVariable("ORVANTA_TEST_SINK") + QStringLiteral(".monitor");
    m_process.start(QStringLiteral("parec"), {QStringLiteral("--device=") + device, QStringLiteral("--format=float32le"),
                                              QStringLiteral("--rate=44100"), QStringLiteral("--channels=1"),
                                              QStringLiteral("--latency-msec=20")});
    if (!m_process.waitForStarted(5000))
        return false;
    // Wait for the first data, so nothing played after start() is lost.
    QElapsedTimer clock;
    clock.start();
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
    while (clock.elapsed() < 300)
        if (m_process.waitForReadyRead(50))
            m_data += m_process.readAllStandardOutput();
    m_process.terminate();
    m_process.waitForFinished(3000);
    m_data += m_process.readAllStandardOutput();
    QVector<float> samples(m_data.size() / 4);
    std::memcpy(samples.data(), m_data.constData(), size_t(samples.size()) * 4);
    return samples;
}

namespace SoundAnalysis {

QVector<Segment> segments(const QVector<float>& samples, float threshold, qsizetype minGap)
{
    QVector<Segment> found;
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) <= threshold)
            continue;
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
    for (qsizetype i = std::max<qsizetype>(from, 1); i < std::min(to, samples.size()); ++i) {
        const float a = samples[i - 1], b = samples[i];
        if (a < 0 && b >= 0) {
            const double at = double(i - 1) + double(-a) / double(b - a);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * double(AudioCapture::kRate) / (last - first);
}

QVector<qsizetype> onsets(const QVector<float>& samples, float threshold, qsizetype quietGap)
{
    QVector<qsizetype> found;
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

Heard analyse(const QVector<float>& recorded)
{
    Heard heard;
    // A sine above 100 Hz dips below the threshold for a few samples only; a dropout is far longer.
    const auto parts = SoundAnalysis::segments(recorded, 0.05f, 20);
    if (parts.isEmpty())
        return heard;
    heard.span = double(parts.last().end - parts.first().start) / AudioCapture::kRate;
    heard.gaps = int(parts.size()) - 1;
    for (const auto& part : parts)
        heard.seconds += double(part.length()) / AudioCapture::kRate;
    // The median over tenth-second windows: a window that holds a glitch of the sink does not count.
    QVector<double> windows;
    const qsizetype window = AudioCapture::kRate / 10;
    for (const auto& part : parts) {
        for (qsizetype from = part.start + 200; from + window <= part.end - 200; from += window)
            windows << SoundAnalysis::frequency(recorded, from, from + window);
    }
    if (!windows.isEmpty()) {
        std::sort(windows.begin(), windows.end());
        heard.hertz = windows[windows.size() / 2];
    }
    qInfo("heard %.3f s over %.3f s at %.3f Hz, %d gap(s)", heard.seconds, heard.span, heard.hertz, heard.gaps);
    return heard;
}

// ±30 ms, and each gap may cut a couple of milliseconds more at its edges.
bool lastsAbout(const Heard& heard, double seconds)
{
    return heard.seconds <= seconds + 0.03 && heard.seconds >= seconds - 0.03 - 0.002 * heard.gaps;
}

} // namespace SoundAnalysis
