// The Tuner's aids beside the needle, as plain logic: the strobe's drift against the deviation, the pace
// at which a screen reader is told the reading, when the in-tune tone is due (on a made-up clock), and
// the drone's loop played through the mixer offline: its pitch measured over seconds, and the joint.
#include "logic/sound/Mixer.h"
#include "logic/tuner/Strobe.h"
#include "logic/tuner/TunerCues.h"
#include "logic/tuner/TunerTones.h"

#include <QtTest>

#include <cmath>
#include <complex>

namespace {

constexpr double kRate = Sound::kSampleRate;

// `seconds` of the mixer's output with `loop` playing as a drone, rendered in blocks of odd sizes.
std::vector<float> playedThroughMixer(std::vector<float> loop, double seconds)
{
    Mixer mixer;
    mixer.playNote(std::move(loop), kRate, /*loop*/ true);
    mixer.applyCommands();
    std::vector<float> out(std::size_t(seconds * kRate));
    const int blocks[] = {441, 256, 1000, 37};
    std::size_t at = 0;
    for (int i = 0; at < out.size(); ++i) {
        const int n = int(std::min<std::size_t>(std::size_t(blocks[i % 4]), out.size() - at));
        mixer.render(out.data() + at, n);
        at += std::size_t(n);
    }
    return out;
}

// The fundamental near `f` Hz in samples [from, from + length): a Hann-windowed sum against a tone at f
// whose phase counts from the recording's first sample.
std::complex<double> component(const std::vector<float>& x, std::size_t from, std::size_t length, double f)
{
    std::complex<double> sum;
    for (std::size_t n = 0; n < length; ++n) {
        const double w = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(length));
        const double cycles = f * double(from + n) / kRate;
        const double turn = 2 * M_PI * (cycles - std::floor(cycles));
        sum += w * double(x[from + n]) * std::polar(1.0, -turn);
    }
    return sum;
}

// The frequency of the recording's fundamental, near `f`: how far its phase moves from the first second
// to the last, against a tone at f.
double measuredFundamental(const std::vector<float>& x, double f)
{
    const std::size_t length = std::size_t(kRate);
    const std::size_t last = x.size() - length;
    const double turned = std::arg(component(x, last, length, f) / component(x, 0, length, f));
    return f + turned / (2 * M_PI) * kRate / double(last);
}

double frac(double v) { return v - std::floor(v); }

// The waveforms as defined (a turn of phase t cycles); `jump` tells how close t is to a step of the wave.
double waveAt(Waveform w, double t)
{
    switch (w) {
    case Waveform::Sine: return std::sin(2 * M_PI * t);
    case Waveform::Square: return frac(t) > 0.5 ? 1.0 : -1.0;
    case Waveform::Triangle: return 1.0 - 4.0 * std::abs(0.5 - frac(t - 0.25));
    case Waveform::Sawtooth: return 2.0 * frac(t) - 1.0;
    }
    return 0;
}
double distanceToStep(Waveform w, double t)
{
    const double f = frac(t);
    switch (w) {
    case Waveform::Square: return std::min({f, std::abs(f - 0.5), 1 - f});
    case Waveform::Sawtooth: return std::min(f, 1 - f);
    default: return 1.0;
    }
}

struct Reading {
    double time;
    QString note;
    double cents;
    bool current;
};
// "0 A4 0.3, 0.3 A4 faded, 0.6 E4 -0.2"
QList<Reading> readings(const QString& script)
{
    QList<Reading> list;
    for (const QString& part : script.split(u',', Qt::SkipEmptyParts)) {
        const QStringList w = part.split(u' ', Qt::SkipEmptyParts);
        const bool faded = w.at(2) == u"faded";
        list.append({w.at(0).toDouble(), w.at(1), faded ? 0.0 : w.at(2).toDouble(), !faded});
    }
    return list;
}

} // namespace

class TestTunerAids : public QObject {
    Q_OBJECT
private slots:
    // One stripe width a second per cent, right when sharp, left when flat; no faster than at 15 cents.
    void strobeSpeed_data()
    {
        QTest::addColumn<double>("cents");
        QTest::addColumn<double>("speed");
        QTest::newRow("in tune") << 0.0 << 0.0;
        QTest::newRow("a tenth sharp") << 0.1 << 0.1;
        QTest::newRow("a tenth flat") << -0.1 << -0.1;
        QTest::newRow("one cent sharp") << 1.0 << 1.0;
        QTest::newRow("3.5 flat") << -3.5 << -3.5;
        QTest::newRow("at the fastest") << 15.0 << 15.0;
        QTest::newRow("beyond it, sharp") << 40.0 << 15.0;
        QTest::newRow("beyond it, flat") << -50.0 << -15.0;
        QTest::newRow("not a number") << std::nan("") << 0.0;
    }
    void strobeSpeed()
    {
        QFETCH(double, cents);
        QFETCH(double, speed);
        QCOMPARE(StrobeDrift::speed(cents), speed);
        // Over 2.5 s the band moves 2.5 × speed stripe widths (within a turn).
        StrobeDrift drift;
        drift.setReading(cents, true, 10.0);
        const double moved = drift.phaseAt(12.5) - drift.phaseAt(10.0);
        QVERIFY2(std::abs(frac(moved - 2.5 * speed + 0.5) - 0.5) < 1e-9, qPrintable(QString::number(moved)));
        QCOMPARE(drift.moving(), speed != 0);
    }

    // The band goes on from where it stood at each new reading, and a faded reading or none stops it.
    void strobeCarriesOnAndFreezes()
    {
        StrobeDrift drift;
        drift.setReading(0.1, true, 0.0);
        QVERIFY(std::abs(drift.phaseAt(2.0) - 0.2) < 1e-12); // a tenth of a cent: a fifth of a stripe in 2 s
        drift.setReading(-0.4, true, 2.0);
        QVERIFY(std::abs(drift.phaseAt(2.0) - 0.2) < 1e-12); // no jump
        QVERIFY(std::abs(drift.phaseAt(2.25) - 0.1) < 1e-12); // leftwards now
        QVERIFY(std::abs(drift.phaseAt(3.0) - 0.8) < 1e-12); // through 0 to the right end
        drift.setReading(-0.4, false, 3.0);
        QVERIFY(!drift.moving());
        QVERIFY(std::abs(drift.phaseAt(30.0) - 0.8) < 1e-12);
        drift.setReading(5, true, 30.0);
        drift.stop(30.1);
        QVERIFY(std::abs(drift.phaseAt(31.0) - 0.3) < 1e-9);
    }

    // A change of words is told at once, then at most once per interval: the latest change held
    // meanwhile, none when the words went back to what was told.
    void spokenReadingPace()
    {
        SpokenReadingPace pace;
        pace.startFrom(QStringLiteral("No note"));
        QVERIFY(!pace.offer(QStringLiteral("No note"), 0.0));
        QVERIFY(pace.offer(QStringLiteral("A4, 3 cents sharp"), 0.0));
        QVERIFY(!pace.offer(QStringLiteral("A4, 4 cents sharp"), 0.1));
        QVERIFY(!pace.offer(QStringLiteral("A4, 2 cents sharp"), 0.2));
        QCOMPARE(pace.dueAt(), std::optional<double>(SpokenReadingPace::kInterval));
        QCOMPARE(pace.held(), QStringLiteral("A4, 2 cents sharp"));
        QCOMPARE(pace.takeHeld(0.4), QStringLiteral("A4, 2 cents sharp"));
        QCOMPARE(pace.told(), QStringLiteral("A4, 2 cents sharp"));
        QVERIFY(!pace.dueAt());
        QVERIFY(!pace.offer(QStringLiteral("A4, 2 cents sharp"), 0.9)); // the same words: nothing to tell
        QVERIFY(!pace.offer(QStringLiteral("A4, 1 cent sharp"), 0.5));
        QVERIFY(!pace.offer(QStringLiteral("A4, 2 cents sharp"), 0.6)); // back again: nothing held
        QVERIFY(!pace.dueAt());
        QVERIFY(pace.takeHeld(0.8).isEmpty());
        QVERIFY(pace.offer(QStringLiteral("A4, in tune"), 0.81));
        // Readings at 40 a second for two seconds, each a cent apart from the last: told 5 times.
        int told = 0;
        for (int i = 0; i < 80; ++i) {
            const double now = 1.0 + i * 0.025;
            if (pace.offer(QStringLiteral("A4, %1 cents sharp").arg(2 + i % 2), now))
                ++told;
            if (pace.dueAt() && *pace.dueAt() <= now && !pace.takeHeld(now).isEmpty())
                ++told;
        }
        QVERIFY2(told >= 4 && told <= 6, qPrintable(QString::number(told)));
    }

    // When the in-tune tone sounds: polled at each reading and when it is due.
    void inTuneArrival_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<double>>("tones");
        QTest::newRow("held in tune") << "0 A4 0.3, 0.1 A4 0.2, 1.0 A4 0.4" << QList<double>{0.5};
        QTest::newRow("exactly a cent off") << "0 A4 -1.0, 0.4 A4 1.0" << QList<double>{0.5};
        QTest::newRow("out before the half second") << "0 A4 0.5, 0.3 A4 1.5, 0.4 A4 0.5, 1.0 A4 0.2"
                                                    << QList<double>{0.9};
        QTest::newRow("hovering about a cent rings once") << "0 A4 0.2, 0.6 A4 1.4, 0.7 A4 0.8, 0.8 A4 -1.9, 1.5 A4 0.5"
                                                          << QList<double>{0.5};
        QTest::newRow("leaves and comes back") << "0 A4 0.2, 0.6 A4 3.0, 0.7 A4 0.4, 1.3 A4 0.4"
                                               << QList<double>{0.5, 1.2};
        QTest::newRow("fades and is played again") << "0 A4 0.2, 0.3 A4 faded, 0.6 A4 0.2" << QList<double>{1.1};
        QTest::newRow("another note") << "0 A4 0.2, 0.3 E4 0.2" << QList<double>{0.8};
        QTest::newRow("never within a cent") << "0 A4 1.2, 0.5 A4 -1.5, 1.0 A4 1.1" << QList<double>{};
    }
    void inTuneArrival()
    {
        QFETCH(QString, script);
        QFETCH(QList<double>, tones);
        InTuneArrival arrival;
        QList<double> rung;
        const QList<Reading> list = readings(script);
        for (int i = 0; i < list.size(); ++i) {
            const Reading& r = list.at(i);
            arrival.reading(r.note, r.cents, r.current, r.time);
            if (arrival.confirm(r.time))
                rung << r.time;
            const double next = i + 1 < list.size() ? list.at(i + 1).time : 1e9;
            if (const std::optional<double> due = arrival.dueAt(); due && *due < next) {
                QVERIFY(!arrival.confirm(*due - 0.001));
                QVERIFY(arrival.confirm(*due));
                rung << *due;
            }
        }
        QCOMPARE(rung.size(), tones.size());
        for (int i = 0; i < tones.size(); ++i)
            QVERIFY2(std::abs(rung.at(i) - tones.at(i)) < 1e-9, qPrintable(QString::number(rung.at(i))));
        arrival.clear();
        QVERIFY(!arrival.dueAt());
    }

    // The drone through the mixer: measured over seven seconds, its pitch is within a hundredth of a cent
    // of the note asked for, and what plays is one unbroken tone, the loop's joints included.
    void droneThroughTheMixer_data()
    {
        QTest::addColumn<double>("frequency");
        QTest::addColumn<int>("waveform");
        QTest::newRow("B0 sine") << 30.8677 << int(Waveform::Sine);
        QTest::newRow("B0 at A4 = 380, sawtooth") << 30.8677 * 380 / 440 << int(Waveform::Sawtooth);
        QTest::newRow("E2 sawtooth") << 82.4069 << int(Waveform::Sawtooth);
        QTest::newRow("A4 square") << 440.0 << int(Waveform::Square);
        QTest::newRow("A4 at 415, triangle") << 415.0 << int(Waveform::Triangle);
        QTest::newRow("A4 at 442.7, sine") << 442.7 << int(Waveform::Sine);
        QTest::newRow("C#5 sine") << 554.365 << int(Waveform::Sine);
        QTest::newRow("a meantone F#4") << 366.827 << int(Waveform::Triangle);
        QTest::newRow("C8 at 480, sine") << 4186.01 * 480 / 440 << int(Waveform::Sine);
    }
    void droneThroughTheMixer()
    {
        QFETCH(double, frequency);
        QFETCH(int, waveform);
        const auto wave = Waveform(waveform);
        const double gain = 0.5;
        const TunerTones::Loop loop = TunerTones::drone(frequency, wave, gain);
        const auto size = qsizetype(loop.samples.size());
        QVERIFY(size >= TunerTones::kShortestLoop * kRate && size <= TunerTones::kLongestLoop * kRate);
        QCOMPARE(loop.frequency, loop.cycles * kRate / double(size));
        QVERIFY(std::abs(1200 * std::log2(loop.frequency / frequency)) < 0.003);

        const std::vector<float> played = playedThroughMixer(loop.samples, 7.0);
        const double measured = measuredFundamental(played, frequency);
        const double cents = 1200 * std::log2(measured / frequency);
        QVERIFY2(std::abs(cents) < 0.01, qPrintable(QStringLiteral("%1 Hz: %2 cents").arg(measured, 0, 'f', 6).arg(cents)));

        // Every sample, the joints too, is the unbroken tone's (a step of the wave itself may fall a
        // sample either side when the phase is a hair from it).
        int joints = 0;
        for (std::size_t i = 0; i < played.size(); ++i) {
            const double t = double(i) * loop.frequency / kRate;
            if (i > 0 && i % std::size_t(size) == 0)
                ++joints;
            if (distanceToStep(wave, t) < 1e-6)
                continue;
            const double expected = gain * waveAt(wave, t);
            if (std::abs(played[i] - expected) > 2e-5)
                QFAIL(qPrintable(QStringLiteral("sample %1 (%2 into the loop): %3, the tone's %4")
                                     .arg(i)
                                     .arg(i % std::size_t(size))
                                     .arg(played[i])
                                     .arg(expected)));
        }
        QVERIFY(joints >= 1);
    }

    // Every note the drone offers, B0 to C8, at pitch references across the tuner's range: the loop's
    // whole cycles sound within 0.003 cent of the note.
    void loopPitchOverTheRange()
    {
        double worst = 0;
        for (double reference : {380.0, 392.0, 415.0, 432.1, 440.0, 442.0, 466.3, 480.0}) {
            for (int n = 11; n <= 96; ++n) {
                const double f = reference * std::pow(2.0, (n - 57) / 12.0);
                const int size = TunerTones::loopSamples(f);
                const double cycles = std::round(size * f / kRate);
                worst = std::max(worst, std::abs(1200 * std::log2(cycles * kRate / size / f)));
            }
        }
        QVERIFY2(worst < 0.003, qPrintable(QString::number(worst)));
    }

    void droneOutOfRange()
    {
        QVERIFY(TunerTones::drone(0, Waveform::Sine, 1).samples.empty());
        QVERIFY(TunerTones::drone(-5, Waveform::Sine, 1).samples.empty());
        QVERIFY(TunerTones::drone(std::nan(""), Waveform::Sine, 1).samples.empty());
        QVERIFY(TunerTones::drone(kRate / 2, Waveform::Sine, 1).samples.empty());
    }

    void volume()
    {
        QCOMPARE(TunerTones::volumeGain(0), 0.0);
        QCOMPARE(TunerTones::volumeGain(50), 0.25);
        QCOMPARE(TunerTones::volumeGain(100), 1.0);
        QCOMPARE(TunerTones::volumeGain(140), 1.0);
        QCOMPARE(TunerTones::volumeGain(-3), 0.0);
    }

    // The chime is soft and short, and starts and ends in silence (no click).
    void chime()
    {
        const std::vector<float> chime = TunerTones::chime();
        QCOMPARE(qsizetype(chime.size()), qsizetype(0.3 * kRate));
        float peak = 0;
        for (float s : chime)
            peak = std::max(peak, std::abs(s));
        QVERIFY(peak > 0.5 * TunerTones::kChimePeak && peak <= TunerTones::kChimePeak);
        QVERIFY(std::abs(chime.front()) < 1e-6f && std::abs(chime.back()) < 1e-6f);
        for (std::size_t i = 1; i < chime.size(); ++i)
            QVERIFY(std::abs(chime[i] - chime[i - 1]) < 0.05f);
    }
};

QTEST_GUILESS_MAIN(TestTunerAids)
#include "tst_tuner_aids.moc"
