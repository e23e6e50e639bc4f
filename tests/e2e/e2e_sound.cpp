// The real audio engine into a recorded null sink: a note sounds at its frequency for its length,
// and Quiet cuts it short.
#include "sound/AudioEngine.h"
#include "sound/Generators.h"
#include "sound/SampleBuffer.h"
#include "sound/SoundOutput.h"
#include "support/AudioCapture.h"

#include <QtTest>

class TestSoundEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void noteHasItsFrequencyAndLength()
    {
        REQUIRE_TEST_AUDIO();
        EngineSoundOutput output;
        QVERIFY2(AudioEngine::instance().isRunning(), "the engine found no device on the test server");
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        GenerateSine(440.0, buffer);

        AudioCapture capture;
        QVERIFY(capture.start());
        output.SampleRate(44100);
        output.Play(buffer, buffer.size());
        QTest::qWait(1600);
        const QVector<float> recorded = capture.stop();

        const auto parts = SoundAnalysis::segments(recorded, 0.05f, 200);
        QCOMPARE(parts.size(), 1);
        // ±10 ms, with a period's worth at each end where the sine is below the threshold.
        QVERIFY2(std::abs(parts[0].length() - 44100) <= 441 + 100, qPrintable(QString::number(parts[0].length())));
        const double hz = SoundAnalysis::frequency(recorded, parts[0].start + 200, parts[0].end - 200);
        QVERIFY2(std::abs(hz - 440.0) <= 0.5, qPrintable(QString::number(hz, 'f', 3)));
    }

    void quietCutsTheNoteShort()
    {
        REQUIRE_TEST_AUDIO();
        EngineSoundOutput output;
        SampleBuffer buffer = SampleBuffer::forSeconds(3.0);
        GenerateSine(440.0, buffer);

        AudioCapture capture;
        QVERIFY(capture.start());
        output.Play(buffer, buffer.size());
        QTest::qWait(500);
        output.Quiet();
        QTest::qWait(800);
        const QVector<float> recorded = capture.stop();

        const auto parts = SoundAnalysis::segments(recorded, 0.05f, 200);
        QCOMPARE(parts.size(), 1);
        const double seconds = double(parts[0].length()) / 44100.0;
        QVERIFY2(seconds > 0.3 && seconds < 0.8, qPrintable(QString::number(seconds)));
    }
};

QTEST_MAIN(TestSoundEndToEnd)
#include "e2e_sound.moc"
