#pragma once
// Records what the program plays into the test audio server's null sink (see scripts/audio-server.sh),
// and measures the recording: where sounds start and end, and their frequency.

#include "logic/sound/SampleRate.h"

#include <QProcess>
#include <QString>
#include <QVector>

class AudioCapture {
public:
    static constexpr int kRate = Sound::kSampleRate;

    // True when the test audio server is there (PULSE_SERVER and ORVANTA_TEST_SINK set, parec found).
    // Otherwise `why` says what is missing.
    static bool available(QString* why = nullptr);

    // How often the test server has found the playback stream named `stream` run dry so far (it then
    // plays silence). The program's stream is "Orvanta"; the server's own silent keep-alive stream is
    // "pacat", and when it runs dry the recording holds a gap the program did not make. -1 when the
    // server's log is not there.
    static int serverUnderruns(const QByteArray& stream);

    // How many graph cycles a PipeWire test server has logged so far in which it ran one of its own
    // nodes late ("client too slow", "client missed … wakeups"): every stream it carries, the
    // keep-alive stream and the recorders included, then loses or repeats a quantum there, which no
    // client caused (the program's stream is written a second ahead into the server's buffer). 0 for
    // PulseAudio; -1 when the server's log is not there.
    static int serverLateCycles();

    ~AudioCapture();
    // Starts recording the sink's monitor; returns once the recorder delivers data.
    bool start();
    // Stops and returns the recorded mono samples.
    QVector<float> stop();
    // What is recorded so far, while the recorder goes on (what has reached this thread's event loop).
    QVector<float> soFar();
    // True once the recording so far holds a sound and then `quietSeconds` of silence: the sound is over
    // and has reached the recorder whole (wait on it with QTRY_VERIFY).
    bool heardToItsEnd(double quietSeconds = 0.15);

private:
    QProcess m_process;
    QByteArray m_data;
};

// The one analyser of recorded notes for every end-to-end test (tests/logic/tst_sound_analysis.cpp tries it on
// made-up recordings).
namespace SoundAnalysis {

struct Segment {
    qsizetype start = 0; // first sample above the threshold
    qsizetype end = 0;   // one past the last sample above it
    qsizetype length() const { return end - start; }
};

// Stretches of sound: samples whose magnitude exceeds `threshold`, joined across gaps shorter than
// `minGap` samples.
QVector<Segment> segments(const QVector<float>& samples, float threshold, qsizetype minGap);

// Frequency from the rising zero crossings between `from` and `to`: exact for a clean, whole note.
double frequency(const QVector<float>& samples, qsizetype from, qsizetype to);

// Sample indices where a sound begins after at least `quietGap` samples below `threshold`.
QVector<qsizetype> onsets(const QVector<float>& samples, float threshold, qsizetype quietGap);

// A recorded note. The test machine's sink now and then records a silent stretch (a whole stream buffer
// of exact zeros) inside a note, after which the note goes on whole, and sometimes skips samples without
// a gap, which bends the one cycle they fall in. So:
// - the note's length is the sound heard, summed over its stretches (a break of 200 samples or more, far
//   more than a note of 20 Hz or above ever spends near zero, splits a stretch);
// - its frequency is the mean length of its cycles (rising zero crossing to the next), leaving out the
//   cycles more than 1 % off their median: exact for a sine and for a square wave, whose cycles are whole
//   samples long, and untouched by a dropped buffer.
struct Heard {
    double seconds = 0;         // sound heard, summed over the stretches
    double span = 0;            // first onset to last offset
    double hertz = 0;           // from the steady cycles; 0 when there are none
    int gaps = 0;               // breaks inside the note
    double longestGap = 0;      // seconds
    bool gapsAreSilence = true; // every break is mostly exact zeros (the sink ran dry), not a quiet note
};
Heard analyse(const QVector<float>& recorded);
// The note lasted `seconds` within ±`tolerance`, as sound heard or, when its only breaks are the sink
// running dry, from its first onset to its last offset; each break may cut 2 ms more at its edges.
bool lastsAbout(const Heard& heard, double seconds, double tolerance = 0.030);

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
