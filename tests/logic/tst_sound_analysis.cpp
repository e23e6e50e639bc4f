// The analyser of recorded notes that the end-to-end tests rely on, tried on made-up recordings: a clean
// tone, a tone with a silent break where the sink ran dry, and a tone with a dropped buffer.
#include "support/AudioCapture.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kRate = AudioCapture::kRate;

// `seconds` of a tone at `hertz`, amplitude 0.5, between 0.2 s of silence on each side.
QVector<float> tone(double hertz, double seconds, bool square = false)
{
    const qsizetype lead = kRate / 5;
    const qsizetype length = qsizetype(std::llround(seconds * kRate));
    QVector<float> samples(lead + length + lead, 0.0f);
    for (qsizetype i = 0; i < length; ++i) {
        const double s = std::sin(2 * M_PI * hertz * double(i) / kRate);
        samples[lead + i] = float(0.5 * (square ? (s >= 0 ? 1.0 : -1.0) : s));
    }
    return samples;
}

} // namespace

class TestSoundAnalysis : public QObject {
    Q_OBJECT
private slots:
    void recordings_data()
    {
        QTest::addColumn<QVector<float>>("recorded");
        QTest::addColumn<double>("seconds");  // sound heard
        QTest::addColumn<double>("hertz");
        QTest::addColumn<int>("gaps");
        QTest::addColumn<bool>("gapsAreSilence");
        QTest::addColumn<double>("played"); // how long the note was played

        QTest::newRow("a tone") << tone(440.0, 1.0) << 1.0 << 440.0 << 0 << true << 1.0;
        QTest::newRow("a square wave") << tone(442.0, 3.0, true) << 3.0 << 442.0 << 0 << true << 3.0;

        // The sink ran dry for a stream buffer: 2048 exact zeros, then the note goes on whole.
        QVector<float> gap = tone(415.3, 2.0);
        gap.insert(gap.size() / 2, 2048, 0.0f);
        QTest::newRow("a gap") << gap << 2.0 << 415.3 << 1 << true << 2.0;

        // The sink ran dry eight times and zeros took the place of the note there; its span is whole.
        QVector<float> replaced = tone(472.27, 3.0);
        for (int k = 1; k <= 8; ++k)
            std::fill_n(replaced.begin() + k * kRate / 3, 900, 0.0f);
        QTest::newRow("stretches replaced by zeros") << replaced << 3.0 - 8 * 900.0 / kRate << 472.27 << 8 << true << 3.0;

        // The sink lost a buffer without a break: 1000 samples gone, a jump in the wave.
        QVector<float> dropped = tone(523.25, 2.0);
        dropped.remove(dropped.size() / 2 + 37, 1000);
        QTest::newRow("a dropped buffer") << dropped << 2.0 - 1000.0 / kRate << 523.25 << 0 << true
                                             << 2.0 - 1000.0 / kRate;

        // A note that stops and starts again is no dropout: the quiet between is not exact zeros.
        QVector<float> restarted = tone(440.0, 1.0);
        for (qsizetype i = restarted.size() / 2; i < restarted.size() / 2 + 4410; ++i)
            restarted[i] = 0.001f * float(i % 7);
        QTest::newRow("a quiet break") << restarted << 0.9 << 440.0 << 1 << false << 0.9;
    }
    void recordings()
    {
        QFETCH(QVector<float>, recorded);
        QFETCH(double, seconds);
        QFETCH(double, hertz);
        QFETCH(int, gaps);
        QFETCH(bool, gapsAreSilence);
        QFETCH(double, played);
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        QVERIFY2(std::abs(heard.seconds - seconds) < 0.001, qPrintable(QString::number(heard.seconds, 'f', 5)));
        QVERIFY2(std::abs(heard.hertz - hertz) < 0.01, qPrintable(QString::number(heard.hertz, 'f', 4)));
        QCOMPARE(heard.gaps, gaps);
        QCOMPARE(heard.gapsAreSilence, gapsAreSilence);
        QVERIFY(SoundAnalysis::lastsAbout(heard, seconds, 0.001));
        QVERIFY(!SoundAnalysis::lastsAbout(heard, seconds + 0.1));
        QVERIFY(SoundAnalysis::lastsAbout(heard, played));
        QVERIFY(!SoundAnalysis::lastsAbout(heard, played + 0.1));
        QVERIFY(heard.span >= heard.seconds + heard.longestGap - 1e-9);
    }

    void silence()
    {
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(QVector<float>(kRate, 0.0f));
        QCOMPARE(heard.seconds, 0.0);
        QCOMPARE(heard.hertz, 0.0);
        QVERIFY(!SoundAnalysis::lastsAbout(heard, 1.0));
    }

    void onsetsOfClicks()
    {
        QVector<float> clicks(kRate, 0.0f);
        for (qsizetype at : {1000, 13568, 26136})
            for (qsizetype i = 0; i < 300; ++i)
                clicks[at + i] = i % 2 ? 0.8f : -0.8f;
        QCOMPARE(SoundAnalysis::onsets(clicks, 0.1f, 2000), (QVector<qsizetype>{1000, 13568, 26136}));
    }
};

QTEST_APPLESS_MAIN(TestSoundAnalysis)
#include "tst_sound_analysis.moc"
