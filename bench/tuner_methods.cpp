// Compares aubio's pitch methods and window sizes on what the tuner must hear, to choose its settings:
//   tuner_methods RECORDINGS_DIR [method ...]
// (RECORDINGS_DIR from scripts/make-tuner-recordings.py). For each method and buffer/hop pair it prints:
//   steady  - sine, square and sawtooth tones E1 … C7, each 17 cents sharp: worst |error| of the shown
//             frequency after 0.5 s (cents), notes named wrong, worst time to the first reading (ms)
//   rec     - rendered instruments: share of shown readings with the right name, worst spread (cents)
//   reject  - confident readings in noise and in two-note chords, rendered and generated (should be none)
// TUNER_VERBOSE lists every case, TUNER_TRACE every reading; TUNER_TONES="16,40", TUNER_WAVES="0,3" and
// TUNER_FILES=<name prefix> pick cases.
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"
#include "logic/tuner/PitchDetector.h"
#include "logic/tuner/TunerNotes.h"

#include <QDir>
#include <QRegularExpression>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {
// Sample rate used to size the lead silence in tone and the generated noise and two-note signals
// below.
constexpr double kRate = 44100;

// Builds a test signal: leadSilence seconds of zeros, then the generated waveform at half its
// amplitude. For example, a lead of 0.3 s gives 13230 zero samples before the tone, so the
// detector sees a silent start.
std::vector<float> tone(Waveform waveform, double frequency, double seconds, double leadSilence)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(seconds);
    generate(waveform, frequency, buffer);
    std::vector<float> samples(std::size_t(leadSilence * kRate), 0.0f);
    for (qsizetype i = 0; i < buffer.size() / 4; ++i)
        samples.push_back(0.5f * buffer.sample(i));
    return samples;
}

// Returns the file's samples as libsndfile delivers them: frames times channels values,
// interleaved and not mixed down. Returns an empty vector when the file cannot be opened, and
// analyse then gets no samples to feed.
std::vector<float> readWav(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<float> samples(std::size_t(info.frames) * info.channels);
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// Result of one analysis. shown and times run in parallel, with one entry per detector reading.
// firstReading stays -1 when the needle never showed a fresh value.
struct Run {
    double firstReading = -1; // seconds
    std::vector<double> shown; // needle frequency after each reading (0 when none)
    std::vector<double> times;
    int confident = 0;
    std::vector<double> shares; // of the readings that passed aubio's confidence
    std::vector<double> fundamental;
};

// Feeds the whole signal to a fresh detector in one call, then passes each reading to the needle.
// Everything recorded for a reading is taken after the needle has been updated with it.
Run analyse(const PitchSettings& settings, const std::vector<float>& samples)
{
    PitchDetector detector(settings);
    PitchNeedle needle;
    Run run;
    for (const PitchReading& r : detector.feed(samples.data(), samples.size())) {
        // shares and fundamental are filled only when TUNER_SHARES is set, and only for readings
        // with a positive harmonic share. printShares prints nothing without them.
        if (qEnvironmentVariableIsSet("TUNER_SHARES") && r.harmonicShare > 0)
            run.shares.push_back(r.harmonicShare), run.fundamental.push_back(r.fundamentalShare);
        needle.update(r);
        if (qEnvironmentVariableIsSet("TUNER_TRACE"))
            std::printf("    t=%.4f lvl=%.1f conf=%.3f f=%.2f harm=%.3f fund=%.4f sub=%.4f ok=%d shown=%.2f\n", r.time, r.levelDb,
                        r.confidence, r.frequency, r.harmonicShare, r.fundamentalShare, r.subOctaveShare, int(r.confident),
                        needle.hasValue() && !needle.stale() ? needle.frequency() : 0.0);
        // confident is a bool, so this adds 0 or 1 and counts the confident readings.
        run.confident += r.confident;
        // The time of the first reading after which the needle shows a value that is present and
        // not stale.
        if (needle.hasValue() && !needle.stale() && run.firstReading < 0)
            run.firstReading = r.time;
        // A stale or absent needle value is recorded as 0, so later code treats values above zero
        // as shown.
        run.shown.push_back(needle.hasValue() && !needle.stale() ? needle.frequency() : 0);
        run.times.push_back(r.time);
    }
    return run;
}
// Prints percentiles by index into the sorted values. With n = 100 it prints h[5], h[50] and
// h[94]. When n < 20, n / 20 is 0, so the 5 % column is the minimum and the 95 % column is the
// maximum.
void printShares(const QString& name, const Run& run)
{
    if (run.shares.empty())
        return;
    std::vector<double> h = run.shares, f = run.fundamental;
    std::sort(h.begin(), h.end());
    std::sort(f.begin(), f.end());
    const std::size_t n = h.size();
    std::printf("  %-16s harmonic 5%% %.3f 50%% %.3f 95%% %.3f | fundamental 5%% %.3f 50%% %.3f 95%% %.3f\n",
                qPrintable(name), h[n / 20], h[n / 2], h[n - 1 - n / 20], f[n / 20], f[n / 2], f[n - 1 - n / 20]);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tuner_methods RECORDINGS_DIR [method ...]\n");
        return 2;
    }
    const QDir recordings(QString::fromLocal8Bit(argv[1]));
    std::vector<QByteArray> methods;
    for (int i = 2; i < argc; ++i)
        methods.emplace_back(argv[i]);
    // With no methods on the command line, every listed aubio method is tried.
    if (methods.empty())
        methods = {"yinfft", "yin", "yinfast", "mcomb", "fcomb", "schmitt", "specacf"};
    std::vector<std::pair<unsigned, unsigned>> sizes = {{2048, 512}, {4096, 512}, {4096, 1024}, {8192, 1024}};
    // Setting TUNER_SIZES replaces the default list entirely. Each comma-separated part is read as
    // buffer/hop with toUInt, so a part that is not a number yields 0.
    if (qEnvironmentVariableIsSet("TUNER_SIZES")) // "4096/512,8192/1024"
        sizes.clear();
    for (const QString& pair : qEnvironmentVariable("TUNER_SIZES").split(',', Qt::SkipEmptyParts))
        sizes.emplace_back(pair.section('/', 0, 0).toUInt(), pair.section('/', 1, 1).toUInt());

    std::printf("%-8s %5s %4s | %8s %5s %7s | %6s %7s | %5s %5s\n", "method", "buf", "hop", "maxErr", "wrong", "first",
                "recOk%", "spread", "noise", "chord");
    for (const QByteArray& method : methods) {
        for (auto [buf, hop] : sizes) {
            PitchSettings settings;
            settings.method = method;
            settings.bufferSize = buf;
            settings.hopSize = hop;
            if (qEnvironmentVariableIsSet("TUNER_CONF"))
                settings.minConfidence = qEnvironmentVariable("TUNER_CONF").toDouble();
            // Refinement is on unless TUNER_NO_REFINE is set. TUNER_CONF and TUNER_HARMONIC
            // override the thresholds only when they are set.
            settings.refine = !qEnvironmentVariableIsSet("TUNER_NO_REFINE");
            if (qEnvironmentVariableIsSet("TUNER_HARMONIC"))
                settings.minHarmonicShare = qEnvironmentVariable("TUNER_HARMONIC").toDouble();
            double maxErr = 0, worstFirst = 0;
            int wrong = 0;
            // E1 … C7; the tone starts at a different place in a hop for each note.
            // TUNER_TONES="16,40" and TUNER_WAVES="0,3" pick some (Waveform values).
            const QStringList onlyTones = qEnvironmentVariable("TUNER_TONES").split(',', Qt::SkipEmptyParts);
            const QStringList onlyWaves = qEnvironmentVariable("TUNER_WAVES").split(',', Qt::SkipEmptyParts);
            for (Waveform w : {Waveform::Sine, Waveform::Square, Waveform::Sawtooth}) {
                if (!onlyWaves.isEmpty() && !onlyWaves.contains(QString::number(int(w))))
                    continue;
                // Loops over the tuner's semitone numbers 16 to 84, with 440 Hz as A4.
                for (int n = 16; n <= 84; ++n) {
                    if (!onlyTones.isEmpty() && !onlyTones.contains(QString::number(n)))
                        continue;
                    // Raises the note by 17 cents, a factor of 2^(17/1200), about 1.0099, so a
                    // correct reading must also measure the offset.
                    const double f = TunerNotes::noteFrequency(n, 440) * std::pow(2.0, 17.0 / 1200);
                    // Shifts the tone's start by (n % 7) × 73 frames past 0.3 s. For n = 20, 20 %
                    // 7 = 6, which gives 438 frames, a lead of about 0.3099 s.
                    const double lead = 0.3 + (n % 7) * 73 / kRate;
                    const Run run = analyse(settings, tone(w, f, 1.0, lead));
                    // Only the needle's last value is judged. A wrong nearest note counts as
                    // wrong; otherwise its absolute cents error feeds maxErr.
                    const double shown = run.shown.back();
                    const auto note = TunerNotes::nearestNote(shown, 440);
                    if (qEnvironmentVariableIsSet("TUNER_VERBOSE"))
                        std::printf("  %d n=%d f=%.3f shown=%.3f err=%.3f first=%.3f confident=%d\n", int(w), n, f, shown,
                                    shown > 0 ? TunerNotes::centsBetween(shown, f) : 0.0, run.firstReading - lead,
                                    run.confident);
                    if (note.semitone != n)
                        ++wrong;
                    else
                        maxErr = std::max(maxErr, std::abs(TunerNotes::centsBetween(shown, f)));
                    // A run with no shown reading counts as 9.99 s, so it dominates the worst
                    // first-reading time. Otherwise the delay is measured from the tone's start,
                    // not from the start of the signal.
                    worstFirst = std::max(worstFirst, run.firstReading < 0 ? 9.99 : run.firstReading - lead);
                }
            }
            // Rendered instruments: the name is read from the file name (<instrument>-<midi note>.wav).
            int shownCount = 0, rightCount = 0;
            double worstSpread = 0;
            const QStringList files = recordings.entryList({"*-*.wav"});
            for (const QString& name : files) {
                // Chord files are skipped here and counted as rejections below. So are names that
                // do not begin with TUNER_FILES.
                if (name.startsWith("chord") || !name.startsWith(qEnvironmentVariable("TUNER_FILES")))
                    continue;
                // Reads the MIDI number from the part between the first '-' and the '.':
                // "guitar-40.wav" gives 40.
                const int midi = name.section('-', 1).section('.', 0, 0).toInt();
                // The code takes the tuner's semitone to be the MIDI number less 12, so 40 becomes
                // 28.
                const int semitone = midi - 12;
                const Run run = analyse(settings, readWav(recordings.filePath(name)));
                std::vector<double> cents;
                double firstShown = -1;
                for (std::size_t i = 0; i < run.shown.size(); ++i) {
                    // Only shown readings within the first 1.6 s count toward the right-name
                    // share.
                    if (run.shown[i] <= 0 || run.times[i] > 1.6)
                        continue;
                    ++shownCount;
                    const auto note = TunerNotes::nearestNote(run.shown[i], 440);
                    if (firstShown < 0)
                        firstShown = run.times[i];
                    if (note.semitone != semitone && qEnvironmentVariableIsSet("TUNER_VERBOSE"))
                        std::printf("  %s: at %.3f s shown %.2f Hz (%s)\n", qPrintable(name), run.times[i], run.shown[i],
                                    qPrintable(note.name));
                    if (note.semitone == semitone) {
                        ++rightCount;
                        // Only right-named readings after 0.4 s feed the cents spread.
                        if (run.times[i] > 0.4)
                            cents.push_back(note.cents);
                    }
                }
                printShares(name, run);
                if (qEnvironmentVariableIsSet("TUNER_VERBOSE") && !cents.empty())
                    std::printf("  %s: first shown at %.3f s, cents %.2f … %.2f\n", qPrintable(name), firstShown,
                                *std::min_element(cents.begin(), cents.end()), *std::max_element(cents.begin(), cents.end()));
                // A file adds to the spread only with at least three such readings. worstSpread is
                // the largest max − min over all the files.
                if (cents.size() > 2) {
                    auto [lo, hi] = std::minmax_element(cents.begin(), cents.end());
                    worstSpread = std::max(worstSpread, *hi - *lo);
                }
            }
            // Rejections.
            std::mt19937 random(7);
            std::normal_distribution<float> gauss(0, 0.1f);
            std::vector<float> noise(std::size_t(kRate * 2));
            for (float& s : noise)
                s = gauss(random);
            // Any confident reading in noise counts against the configuration.
            const int noiseReadings = analyse(settings, noise).confident;
            int chordReadings = 0;
            // Two notes at once, generated: C4+E4, A2+E3, G3+D4, A3+Bb3.
            for (auto [a, b] : {std::pair{261.63, 329.63}, {110.0, 164.81}, {196.0, 293.66}, {220.0, 233.08}}) {
                std::vector<float> two(std::size_t(kRate * 2));
                // Each sine has amplitude 0.3, so the sum peaks at 0.6 at most.
                for (std::size_t i = 0; i < two.size(); ++i)
                    two[i] = 0.3f * float(std::sin(2 * M_PI * a * double(i) / kRate) + std::sin(2 * M_PI * b * double(i) / kRate));
                const Run run = analyse(settings, two);
                chordReadings += run.confident;
                if (qEnvironmentVariableIsSet("TUNER_VERBOSE"))
                    std::printf("  two notes %.2f + %.2f Hz: %d confident\n", a, b, run.confident);
            }
            // Rendered chord files add their confident readings to the same chord count.
            for (const QString& name : recordings.entryList({"chord-*.wav"})) {
                const Run run = analyse(settings, readWav(recordings.filePath(name)));
                chordReadings += run.confident;
                if (qEnvironmentVariableIsSet("TUNER_VERBOSE"))
                    std::printf("  %s: %d confident, %d shown, last shown %.2f\n", qPrintable(name), run.confident,
                                int(std::count_if(run.shown.begin(), run.shown.end(), [](double f) { return f > 0; })),
                                run.shown.back());
                printShares(name, run);
            }
            // recOk% prints 0 when nothing was shown at all. worstFirst is printed in
            // milliseconds.
            std::printf("%-8s %5u %4u | %8.3f %5d %6.0fms | %6.1f %7.2f | %5d %5d\n", method.constData(), buf, hop, maxErr,
                        wrong, worstFirst * 1000, shownCount ? 100.0 * rightCount / shownCount : 0.0, worstSpread,
                        noiseReadings, chordReadings);
            // Flushing makes each row appear as soon as its configuration finishes, even when the
            // output is piped.
            std::fflush(stdout);
        }
    }
    return 0;
}
