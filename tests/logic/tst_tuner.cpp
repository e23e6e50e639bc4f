// The tuner's arithmetic and its detector: naming a frequency, reading the pitch reference, what the
// detector hears in generated tones and rendered instruments, and what it refuses to name.
#include "logic/notes/PitchReference.h"
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"
#include "logic/tuner/PitchDetector.h"
#include "logic/tuner/TunerNotes.h"
#include "logic/tuner/TunerTexts.h"
#include "logic/sound/AudioSource.h"

#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <random>

Q_DECLARE_METATYPE(Waveform)

namespace {
constexpr double kRate = 44100;

std::vector<float> tone(Waveform waveform, double frequency, double seconds, float amplitude = 0.5f)
{
    SampleBuffer buffer = SampleBuffer::forSeconds(seconds);
    generate(waveform, frequency, buffer);
    std::vector<float> samples;
    for (qsizetype i = 0; i < buffer.size() / 4; ++i)
        samples.push_back(amplitude * buffer.sample(i));
    return samples;
}

std::vector<float> silence(double seconds) { return std::vector<float>(std::size_t(seconds * kRate), 0.0f); }

std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<float> readWav(const QString& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!file || info.channels != 1 || info.samplerate != 44100)
        return {};
    std::vector<float> samples(std::size_t(info.frames));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// The needle after each reading: the shown frequency (0 when none or stale), with the reading's time.
struct Shown {
    double time;
    double frequency;
};
std::vector<Shown> listen(const std::vector<float>& samples, int* confident = nullptr)
{
    PitchDetector detector;
    PitchNeedle needle;
    std::vector<Shown> shown;
    int count = 0;
    // Fed in blocks of an odd size, as a sound system delivers them.
    for (std::size_t at = 0; at < samples.size(); at += 1000) {
        const std::size_t n = std::min<std::size_t>(1000, samples.size() - at);
        for (const PitchReading& r : detector.feed(samples.data() + at, n)) {
            needle.update(r);
            count += r.confident;
            shown.push_back({r.time, needle.hasValue() && !needle.stale() ? needle.frequency() : 0});
        }
    }
    if (confident)
        *confident = count;
    return shown;
}

PitchReading heard(double frequency)
{
    PitchReading r;
    r.frequency = frequency;
    r.confident = frequency > 0;
    return r;
}

// A sine, sawtooth or square tone from the formula (the waveform's own phase, no band-limiting), with
// white noise `snrDb` below it (none when 0), fixed seed; `vibratoCents` at 5 Hz around `frequency`.
std::vector<float> formulaTone(Waveform waveform, double frequency, double seconds, double snrDb = 0,
                               double vibratoCents = 0, unsigned seed = 1)
{
    std::vector<float> out(std::size_t(seconds * kRate));
    std::mt19937 random(seed);
    const double amplitude = 0.5;
    // Power of the wave: a sine's is half a square's or a sawtooth's third.
    const double power = amplitude * amplitude * (waveform == Waveform::Sine ? 0.5 : waveform == Waveform::Square ? 1.0 : 1 / 3.0);
    std::normal_distribution<double> noise(0, snrDb > 0 ? std::sqrt(power / std::pow(10, snrDb / 10)) : 0.0);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = i / kRate;
        const double x = phase - std::floor(phase);
        double v = waveform == Waveform::Sine     ? std::sin(2 * M_PI * x)
                   : waveform == Waveform::Square ? (x < 0.5 ? 1.0 : -1.0)
                                                  : 2 * x - 1;
        out[i] = float(amplitude * v + (snrDb > 0 ? noise(random) : 0.0));
        phase += frequency * std::exp2(vibratoCents * std::sin(2 * M_PI * 5 * t) / 1200) / kRate;
    }
    return out;
}

// The needle's mean over the readings from `from` seconds on, in cents from `frequency`; how many
// readings showed nothing or a wrong note name then, into *missing.
double settledCents(const std::vector<Shown>& shown, double from, double frequency, int* missing)
{
    double sum = 0;
    int n = 0;
    *missing = 0;
    const int semitone = TunerNotes::nearestNote(frequency, 440).semitone;
    for (const Shown& s : shown) {
        if (s.time < from)
            continue;
        if (s.frequency <= 0 || TunerNotes::nearestNote(s.frequency, 440).semitone != semitone) {
            ++*missing;
            continue;
        }
        sum += TunerNotes::centsBetween(s.frequency, frequency);
        ++n;
    }
    return n > 0 ? sum / n : 1e9;
}
} // namespace

class TestTuner : public QObject {
    Q_OBJECT
private slots:
    void nearestNote_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("reference");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("cents");
        QTest::newRow("A4 at 440") << 440.0 << 440.0 << "A4" << 0.0;
        QTest::newRow("A4 at 398") << 398.0 << 398.0 << "A4" << 0.0;
        QTest::newRow("A4 at 445") << 445.0 << 445.0 << "A4" << 0.0;
        QTest::newRow("440 against 445") << 440.0 << 445.0 << "A4" << -19.56;
        QTest::newRow("440 against 398") << 440.0 << 398.0 << "B4" << -26.35;
        QTest::newRow("middle C") << 261.63 << 440.0 << "C4" << 0.0;
        QTest::newRow("black key by both names") << 233.08 << 440.0 << "A#3 / Bb3" << 0.0;
        QTest::newRow("E1, lowest string of a bass") << 41.2034 << 440.0 << "E1" << 0.0;
        // Octave edges: B3 and C4 are a semitone apart across the octave digit.
        QTest::newRow("B3") << 246.94 << 440.0 << "B3" << 0.0;
        QTest::newRow("B3 + 49 cents stays B3") << 246.94 * std::pow(2, 49 / 1200.0) << 440.0 << "B3" << 49.0;
        QTest::newRow("B3 + 50 cents is C4 - 50") << 246.9417 * std::pow(2, 50 / 1200.0) << 440.0 << "C4" << -50.0;
        QTest::newRow("C4 - 49 cents") << 261.6256 * std::pow(2, -49 / 1200.0) << 440.0 << "C4" << -49.0;
        QTest::newRow("C8 top of the range") << 4186.01 << 440.0 << "C8" << 0.0;
        QTest::newRow("C0") << 16.3516 << 440.0 << "C0" << 0.0;
        QTest::newRow("415 reference, A4 is G#4 at 440") << 415.0 << 440.0 << "G#4 / Ab4" << -1.30;
        QTest::newRow("at 445 the 440 table's A#4 reads flat") << 466.16 << 445.0 << "A#4 / Bb4" << -19.56;
    }
    void nearestNote()
    {
        QFETCH(double, frequency);
        QFETCH(double, reference);
        QFETCH(QString, name);
        QFETCH(double, cents);
        const TunerNotes::NearestNote note = TunerNotes::nearestNote(frequency, reference);
        QCOMPARE(note.name, name);
        QVERIFY2(std::abs(note.cents - cents) < 0.05, qPrintable(QString::number(note.cents)));
        QVERIFY(note.cents >= -50 && note.cents < 50);
    }

    void noNoteOutsideTheScale_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -440.0;
        QTest::newRow("below C0") << 15.0;
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinite") << double(INFINITY);
    }
    void noNoteOutsideTheScale()
    {
        QFETCH(double, frequency);
        const TunerNotes::NearestNote note = TunerNotes::nearestNote(frequency, 440);
        QCOMPARE(note.semitone, -1);
        QVERIFY(note.name.isEmpty());
    }

    // Steady tones from the program's own generators (square and sawtooth with all their aliasing),
    // tuned off the note so that no rounding can hide an error: within 0.5 cent after half a second.
    void steadyTones_data()
    {
        QTest::addColumn<Waveform>("waveform");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("name");
        QTest::newRow("sine E1") << Waveform::Sine << 41.2034 << "E1";
        QTest::newRow("sine A4 +23 cents") << Waveform::Sine << 445.9 << "A4";
        QTest::newRow("sine B6 -31 cents") << Waveform::Sine << 1940.0 << "B6";
        QTest::newRow("square E2") << Waveform::Square << 82.41 << "E2";
        QTest::newRow("square E6 +12 cents") << Waveform::Square << 1328.0 << "E6";
        QTest::newRow("sawtooth A1") << Waveform::Sawtooth << 55.0 << "A1";
        QTest::newRow("sawtooth C7 - 2 kHz") << Waveform::Sawtooth << 2000.0 << "B6";
        QTest::newRow("triangle G3 -45 cents") << Waveform::Triangle << 190.9 << "G3";
    }
    void steadyTones()
    {
        QFETCH(Waveform, waveform);
        QFETCH(double, frequency);
        QFETCH(QString, name);
        const std::vector<Shown> shown = listen(silence(0.2) + tone(waveform, frequency, 0.8));
        const double last = shown.back().frequency;
        QCOMPARE(TunerNotes::nearestNote(last, 440).name, name);
        QVERIFY2(std::abs(TunerNotes::centsBetween(last, frequency)) < 0.5, qPrintable(QString::number(last, 'f', 4)));
        // Nothing is shown before the tone, and a reading comes promptly (the figure: bench/tuner-figures.sh).
        const auto first = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.frequency > 0; });
        QVERIFY(first != shown.end());
        QVERIFY2(first->time - 0.2 <= 0.120, qPrintable(QString::number(first->time - 0.2)));
        // Every shown value names the right note.
        for (auto it = first; it != shown.end(); ++it)
            QCOMPARE(TunerNotes::nearestNote(it->frequency, 440).name, name);
    }

    // How soon a note is named, counted in samples fed from the tone's first sample to the reading
    // that first shows it. A note must be named within 100 ms of its start, and the input hands samples
    // over a fragment at a time, so the detector has 100 ms less one fragment. The tone starts at
    // different places in a hop; the rows hold the lowest and highest notes and the harshest waves.
    void firstReadingSoon_data()
    {
        QTest::addColumn<Waveform>("waveform");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("lead"); // samples of silence before the tone
        QTest::newRow("sine E1") << Waveform::Sine << 41.2034 << 13230;
        QTest::newRow("square E1, late in a hop") << Waveform::Square << 41.2034 << 13310;
        QTest::newRow("sawtooth E1 -40 cents") << Waveform::Sawtooth << 40.26 << 13000;
        QTest::newRow("sawtooth A1") << Waveform::Sawtooth << 55.0 << 13230;
        QTest::newRow("square E2") << Waveform::Square << 82.41 << 13100;
        QTest::newRow("sine A4") << Waveform::Sine << 440.0 << 13230;
        QTest::newRow("square E6") << Waveform::Square << 1318.51 << 13230;
        QTest::newRow("sawtooth 2 kHz") << Waveform::Sawtooth << 2000.0 << 13230;
        QTest::newRow("square 2 kHz") << Waveform::Square << 2000.0 << 13300;
        QTest::newRow("sawtooth A#6") << Waveform::Sawtooth << 1864.66 << 13230;
    }
    void firstReadingSoon()
    {
        QFETCH(Waveform, waveform);
        QFETCH(double, frequency);
        QFETCH(int, lead);
        const std::vector<Shown> shown = listen(std::vector<float>(std::size_t(lead), 0.0f) + tone(waveform, frequency, 0.5));
        const auto first = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.frequency > 0; });
        QVERIFY(first != shown.end());
        const long samples = std::lround(first->time * kRate) - lead;
        const long allowed = std::lround(0.100 * kRate) - long(PitchSettings{}.hopSize) /* the input delivers one hop at a time */;
        QVERIFY2(samples <= allowed, qPrintable(QStringLiteral("%1 samples").arg(samples)));
        QVERIFY(std::abs(TunerNotes::centsBetween(first->frequency, frequency)) < 20);
    }

    // Notes of plucked, bowed, blown and struck instruments rendered from a General MIDI sound font:
    // the needle names the right note whenever it shows one, and shows one for most of the note.
    void recordedInstruments_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds"); // how long the note is held
        QTest::newRow("plucked: guitar E2") << "guitar-40.wav" << "E2" << 1.6;
        QTest::newRow("plucked: guitar E4") << "guitar-64.wav" << "E4" << 1.6;
        QTest::newRow("plucked: bass E1") << "bass-28.wav" << "E1" << 1.6;
        QTest::newRow("bowed: cello G2") << "cello-43.wav" << "G2" << 1.6;
        QTest::newRow("bowed: violin A4") << "violin-69.wav" << "A4" << 1.6;
        QTest::newRow("blown: clarinet Bb3") << "clarinet-58.wav" << "A#3 / Bb3" << 1.6;
        QTest::newRow("blown: flute G5") << "flute-79.wav" << "G5" << 1.6;
        QTest::newRow("struck: piano C4") << "piano-60.wav" << "C4" << 1.6;
        QTest::newRow("struck: piano C6") << "piano-84.wav" << "C6" << 1.6;
        // Held 4 s: a low string left to ring (its second harmonic outlasts the rest), a five-string
        // bass's low B, and bowed notes with vibrato.
        QTest::newRow("plucked, ringing: guitar E2") << "guitarlong-40.wav" << "E2" << 4.0;
        QTest::newRow("plucked, ringing: bass B0") << "basslong-23.wav" << "B0" << 4.0;
        QTest::newRow("bowed with vibrato: cello A3") << "cellovib-57.wav" << "A3" << 4.0;
        QTest::newRow("bowed with vibrato: cello C2") << "cellovib-36.wav" << "C2" << 4.0;
        QTest::newRow("bowed with vibrato: violin A4") << "violinvib-69.wav" << "A4" << 4.0;
    }
    void recordedInstruments()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(double, seconds);
        const std::vector<float> samples = readWav(QStringLiteral(ORVANTA_TUNER_RECORDINGS "/") + file);
        QVERIFY2(!samples.empty(), qPrintable(file));
        int shown = 0, wrong = 0;
        for (const Shown& s : listen(samples)) {
            if (s.time > seconds || s.frequency <= 0)
                continue;
            ++shown;
            wrong += TunerNotes::nearestNote(s.frequency, 440).name != name;
        }
        QCOMPARE(wrong, 0);
        // Shown for most of the note (held notes: to its last half second).
        const double most = seconds > 2 ? (seconds - 0.5) / seconds : 0.4;
        QVERIFY2(shown > most * seconds * kRate / PitchSettings().hopSize, qPrintable(QString::number(shown)));
    }

    // Silence, noise and two notes at once: no confident reading rather than a wrong one.
    void nothingToName_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::newRow("silence") << 0 << 0.0 << 0.0;
        QTest::newRow("a tone below the silence gate") << 1 << 440.0 << 0.0;
        QTest::newRow("white noise") << 2 << 0.0 << 0.0;
        QTest::newRow("C4 and E4") << 3 << 261.63 << 329.63;
        QTest::newRow("A2 and E3") << 3 << 110.0 << 164.81;
        QTest::newRow("G3 and D4") << 3 << 196.0 << 293.66;
        QTest::newRow("A3 and Bb3") << 3 << 220.0 << 233.08;
    }
    void nothingToName()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        std::vector<float> samples(std::size_t(2 * kRate), 0.0f);
        std::mt19937 random(11);
        std::normal_distribution<float> noise(0, 0.2f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const double t = i / kRate;
            if (kind == 1)
                samples[i] = 0.001f * std::sin(2 * M_PI * a * t);
            else if (kind == 2)
                samples[i] = noise(random);
            else if (kind == 3)
                samples[i] = 0.3f * (std::sin(2 * M_PI * a * t) + std::sin(2 * M_PI * b * t));
        }
        int confident = 0;
        const std::vector<Shown> shown = listen(samples, &confident);
        QVERIFY(std::none_of(shown.begin(), shown.end(), [](const Shown& s) { return s.frequency > 0; }));
        QVERIFY2(confident <= 2, qPrintable(QString::number(confident)));
        if (kind < 3)
            QCOMPARE(confident, 0);
    }

    // The needle: a single stray reading is not shown; an octave slip of a held note is read as that
    // note; a new note is shown once heard twice in a row; when the note fades the last value stays,
    // stale.
    void needleHoldsSteady()
    {
        PitchNeedle needle;
        for (int i = 1; i < PitchNeedle::kConfirmReadings; ++i)
            QVERIFY(!needle.update(heard(i % 2 ? 110.0 : 110.2)));
        QVERIFY(!needle.hasValue());
        QVERIFY(needle.update(heard(110.1)));
        QVERIFY(std::abs(needle.frequency() - 110.1) < 0.05);
        needle.update(heard(164.8)); // a stray reading
        QVERIFY(std::abs(needle.frequency() - 110.1) < 0.05);
        needle.update(heard(110.1));
        QVERIFY(std::abs(needle.frequency() - 110.1) < 0.05);
        needle.update(heard(220.2)); // octave slip
        needle.update(heard(220.2));
        QVERIFY(std::abs(needle.frequency() - 110.1) < 0.05);
        // A stray reading between two of a new note does not make them agree.
        needle.update(heard(146.8));
        needle.update(heard(0));
        for (int i = 1; i < PitchNeedle::kConfirmReadings; ++i)
            needle.update(heard(146.8));
        QVERIFY(std::abs(needle.frequency() - 110.1) < 0.05);
        needle.update(heard(146.8));
        QVERIFY(std::abs(needle.frequency() - 146.8) < 0.01);
        for (int i = 1; i < PitchNeedle::kStaleAfterHops; ++i)
            needle.update(heard(0));
        QVERIFY(!needle.stale());
        QVERIFY(needle.update(heard(0)));
        QVERIFY(needle.stale());
        QVERIFY(std::abs(needle.frequency() - 146.8) < 0.01);
    }

    // The shown frequency is the mean of the recent readings near their median: one far-off reading
    // of the same note does not move it.
    void needleAveragesOutJitter()
    {
        PitchNeedle needle;
        for (double f : {440.0, 440.2, 439.8, 440.1, 439.9, 452.0, 440.0})
            needle.update(heard(f));
        QVERIFY2(std::abs(needle.frequency() - 440.0) < 0.05, qPrintable(QString::number(needle.frequency())));
        // Two readings 30 cents apart: their median is neither, and still a reading is shown.
        PitchNeedle pair;
        for (double f : {440.0, 447.7, 440.0, 447.7})
            pair.update(heard(f));
        QVERIFY(pair.frequency() > 439 && pair.frequency() < 448);
    }

    // Steady tones from B0 to C7, clean and with white noise 20 dB below them (fixed seeds), each off
    // its note so that no rounding hides an error: the needle, once settled, within 0.05 cent (B0: 0.2;
    // in noise 0.3), and every reading then names the note.
    void settledReading_data()
    {
        QTest::addColumn<Waveform>("waveform");
        QTest::addColumn<int>("semitone"); // above C0
        QTest::addColumn<double>("snrDb"); // 0: no noise
        QTest::addColumn<double>("within"); // cents
        const struct { Waveform w; const char* name; } waves[] = {
            {Waveform::Sine, "sine"}, {Waveform::Sawtooth, "sawtooth"}, {Waveform::Square, "square"}};
        for (const auto& wave : waves) {
            for (int semitone : {11, 16, 28, 33, 45, 57, 69, 76, 84}) { // B0 E1 E2 A2 A3 A4 A5 E6 C7
                const QString note = TunerNotes::nearestNote(TunerNotes::noteFrequency(semitone, 440), 440).name;
                QTest::addRow("%s %s", wave.name, qPrintable(note)) << wave.w << semitone << 0.0 << (semitone == 11 ? 0.2 : 0.05);
            }
            for (int semitone : {11, 28, 45, 69})
                QTest::addRow("%s %s, noise at 20 dB", wave.name,
                              qPrintable(TunerNotes::nearestNote(TunerNotes::noteFrequency(semitone, 440), 440).name))
                    << wave.w << semitone << 20.0 << 0.3;
        }
    }
    void settledReading()
    {
        QFETCH(Waveform, waveform);
        QFETCH(int, semitone);
        QFETCH(double, snrDb);
        QFETCH(double, within);
        const double frequency = TunerNotes::noteFrequency(semitone, 440) * std::exp2(17 / 1200.0);
        const std::vector<Shown> shown = listen(silence(0.2) + formulaTone(waveform, frequency, 1.5, snrDb, 0, unsigned(semitone)));
        int missing = 0;
        const double cents = settledCents(shown, 0.9, frequency, &missing);
        QVERIFY2(std::abs(cents) <= within, qPrintable(QString::number(cents, 'f', 4)));
        QCOMPARE(missing, 0);
    }

    // A tone with 10 cents of vibrato either way at 5 Hz: the needle's mean within 1 cent of the
    // centre, and the note named all along.
    void vibrato_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::newRow("E2") << 82.41;
        QTest::newRow("A3") << 220.0;
        QTest::newRow("A4") << 440.0;
        QTest::newRow("A5") << 880.0;
    }
    void vibrato()
    {
        QFETCH(double, frequency);
        // 0.4 s of the tone settles the needle; the mean is over 2 s, ten cycles.
        const std::vector<Shown> shown = listen(silence(0.2) + formulaTone(Waveform::Sine, frequency, 2.6, 0, 10));
        int missing = 0;
        const double cents = settledCents(shown, 0.6, frequency, &missing);
        QVERIFY2(std::abs(cents) <= 1, qPrintable(QString::number(cents, 'f', 3)));
        QCOMPARE(missing, 0);
    }

    // A plucked string whose second harmonic is three times as strong as its first and outlasts it:
    // named at its own note, not the octave above, as long as it sounds.
    void pluckedStrongSecondHarmonic_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::newRow("B0") << 30.87;
        QTest::newRow("E1") << 41.20;
        QTest::newRow("E2") << 82.41;
        QTest::newRow("A2") << 110.0;
        QTest::newRow("G3") << 196.0;
    }
    void pluckedStrongSecondHarmonic()
    {
        QFETCH(double, frequency);
        std::vector<float> samples = silence(0.2);
        for (int i = 0; i < int(3 * kRate); ++i) {
            const double t = i / kRate, w = 2 * M_PI * frequency * t;
            // The first harmonic dies away twice as fast as the others.
            samples.push_back(float(std::exp(-t / 1.2) * (0.15 * std::exp(-t / 1.2) * std::sin(w) + 0.45 * std::sin(2 * w)
                                                          + 0.1 * std::sin(3 * w) + 0.05 * std::sin(4 * w))));
        }
        const QString name = TunerNotes::nearestNote(frequency, 440).name;
        int shown = 0;
        for (const Shown& s : listen(samples)) {
            if (s.frequency <= 0)
                continue;
            ++shown;
            QCOMPARE(TunerNotes::nearestNote(s.frequency, 440).name, name);
        }
        // Shown for most of the three seconds.
        QVERIFY2(shown > 0.6 * 3 * kRate / PitchSettings().hopSize, qPrintable(QString::number(shown)));
    }

    // The needle's filter: on readings that scatter around a held note it shows far less scatter than
    // the readings; on a peg turned at a steady speed it catches up with the readings (it is not
    // behind them by the average of the last few); a jump of the pitch is followed at the second
    // reading; one reading off is set aside.
    void needleFilter()
    {
        std::mt19937 random(3);
        std::normal_distribution<double> scatter(0, 1); // cents
        PitchNeedle held;
        std::vector<double> shown;
        for (int i = 0; i < 400; ++i) {
            held.update(heard(440 * std::exp2(scatter(random) / 1200)));
            if (i >= 100)
                shown.push_back(TunerNotes::centsBetween(held.frequency(), 440));
        }
        double mean = 0, square = 0;
        for (double c : shown)
            mean += c / shown.size();
        for (double c : shown)
            square += (c - mean) * (c - mean) / shown.size();
        QVERIFY2(std::sqrt(square) < 0.3, qPrintable(QString::number(std::sqrt(square))));
        QVERIFY2(std::abs(mean) < 0.2, qPrintable(QString::number(mean)));

        // A peg turned at a third of a cent a reading (30 cents a second), readings as clean as a
        // steady tone's: after 40 readings the needle is at the newest reading or ahead of it, by
        // less than the look-ahead allows.
        PitchNeedle peg;
        double cents = 0;
        for (int i = 0; i < 40; ++i)
            peg.update(heard(110 * std::exp2((cents = i < 10 ? 0 : (i - 10) / 3.0) / 1200)));
        const double ahead = TunerNotes::centsBetween(peg.frequency(), 110) - cents;
        QVERIFY2(ahead > -0.2 && ahead <= PitchNeedle::kLookAheadCents, qPrintable(QString::number(ahead)));

        // A jump of 20 cents: the first reading there is set aside, the second is shown.
        PitchNeedle jump;
        for (int i = 0; i < 30; ++i)
            jump.update(heard(220));
        jump.update(heard(222.55));
        QVERIFY(std::abs(TunerNotes::centsBetween(jump.frequency(), 220)) < 1);
        jump.update(heard(222.55));
        QVERIFY2(std::abs(TunerNotes::centsBetween(jump.frequency(), 222.55)) < PitchNeedle::kLookAheadCents + 0.01,
                 qPrintable(QString::number(jump.frequency())));
        // A single reading off (a knock) does not move it.
        PitchNeedle knock;
        for (int i = 0; i < 30; ++i)
            knock.update(heard(220));
        knock.update(heard(224));
        knock.update(heard(220));
        QVERIFY(std::abs(TunerNotes::centsBetween(knock.frequency(), 220)) < 0.01);
    }

    // The meter's reading as a screen reader speaks it.
    void meterReading_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("cents");
        QTest::addColumn<bool>("inTune");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<QString>("said");
        QTest::newRow("sharp") << "A4" << 3.2 << false << false << "A4, 3 cents sharp";
        QTest::newRow("one cent flat, in tune") << "E2" << -0.6 << true << false << "E2, 1 cent flat, in tune";
        QTest::newRow("on the note, faded") << "G3" << 0.4 << true << true << "G3, in tune (faded)";
        QTest::newRow("far off a string") << "A2" << 62.3 << false << false << "A2, 62 cents sharp";
        QTest::newRow("no name") << "" << -12.0 << false << false << "12 cents flat";
    }
    void meterReading()
    {
        QFETCH(QString, note);
        QFETCH(double, cents);
        QFETCH(bool, inTune);
        QFETCH(bool, stale);
        QFETCH(QString, said);
        QCOMPARE(TunerTexts::meterReading(note, cents, inTune, stale), said);
    }

};

QTEST_APPLESS_MAIN(TestTuner)
#include "tst_tuner.moc"
