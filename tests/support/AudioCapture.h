#pragma once
// Records what the program plays into the test audio server's null sink (see scripts/audio-server.sh),
// and measures the recording: where sounds start and end, and their frequency.

#include <QProcess>
#include <QString>
#include <QVector>

class AudioCapture {
public:
    static constexpr int kRate = 44100;

    // True when the test audio server is there (PULSE_SERVER and ORVANTA_TEST_SINK set, parec found).
    // Otherwise `why` says what is missing.
    static bool available(QString* why = nullptr);

    // How often the test server has found the playback stream named `stream` run dry so far (it then
    // plays silence). The program's stream is "Orvanta"; the server's own silent keep-alive stream is
    // "pacat", and when it runs dry the recording holds a gap the program did not make. -1 when the
    // server's log is not there.
    static int serverUnderruns(const QByteArray& stream);

    ~AudioCapture();
    // Starts recording the sink's monitor; returns once the recorder delivers data.
    bool start();
    // Stops and returns the recorded mono samples.
    QVector<float> stop();

private:
    QProcess m_process;
    QByteArray m_data;
};

namespace SoundAnalysis {

struct Segment {
    qsizetype start = 0; // first sample above the threshold
    qsizetype end = 0;   // one past the last sample above it
    qsizetype length() const { return end - start; }
};

// Stretches of sound: samples whose magnitude exceeds `threshold`, joined across gaps shorter than
// `minGap` samples.
QVector<Segment> segments(const QVector<float>& samples, float threshold, qsizetype minGap);

// Frequency from the rising zero crossings between `from` and `to`.
double frequency(const QVector<float>& samples, qsizetype from, qsizetype to);

// Sample indices where a sound begins after at least `quietGap` samples below `threshold`.
QVector<qsizetype> onsets(const QVector<float>& samples, float threshold, qsizetype quietGap);

// A recorded note. The test machine's sink sometimes records a silent stretch (whole stream buffers)
// inside a note; the sound after it arrives late but whole. So the note's length is the sound heard,
// summed over its stretches, and first onset to last offset may only be longer by the gaps.
struct Heard {
    double seconds = 0; // sound heard, summed over the stretches
    double span = 0;    // first onset to last offset
    double hertz = 0;   // the median of tenth-second windows
    int gaps = 0;       // silent stretches inside the note (a fault of the test machine's sink)
};
Heard analyse(const QVector<float>& recorded);
// Within ±30 ms, and each gap may cut a couple of milliseconds more at its edges.
bool lastsAbout(const Heard& heard, double seconds);

} // namespace SoundAnalysis

// Fails the current test when the audio server is missing under CI, skips it elsewhere.
#define REQUIRE_TEST_AUDIO()                                                                                  \
    do {                                                                                                      \
        QString why_;                                                                                         \
        if (!AudioCapture::available(&why_)) {                                                                \
            if (qEnvironmentVariableIsSet("CI"))                                                              \
                QFAIL(qPrintable(why_));                                                                      \
            QSKIP(qPrintable(why_));                                                                          \
        }                                                                                                     \
    } while (false)
