// The real sound driver into a recorded null sink: a note sounds at its frequency for its length,
// and Quiet cuts it short.
#include "sound/PulseDriver.h"
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"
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
        SampleBuffer buffer = SampleBuffer::forSeconds(1.0);
        GenerateSine(440.0, buffer);

        AudioCapture capture;
        QVERIFY(capture.start());
        output.SampleRate(Sound::kSampleRate);
        output.Play(buffer, buffer.size());
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const QVector<float> recorded = capture.stop();
        QVERIFY2(SoundDriver::current().playing(), "the driver found no server on the test server");

        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        QVERIFY2(SoundAnalysis::lastsAbout(heard, 1.0), qPrintable(QString::number(heard.seconds, 'f', 4)));
        QVERIFY2(std::abs(heard.hertz - 440.0) <= 0.5, qPrintable(QString::number(heard.hertz, 'f', 3)));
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
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const QVector<float> recorded = capture.stop();

        // Cut after half a second: well short of the three seconds it would have lasted.
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        QVERIFY2(heard.seconds > 0.3 && heard.seconds < 0.8, qPrintable(QString::number(heard.seconds)));
    }

    // Once the note is over, a Quiet sounds nothing: the stream stays open for the next sound, and that
    // sound, a new note, is heard whole.
    void quietAfterTheNoteKeepsTheStream()
    {
        REQUIRE_TEST_AUDIO();
        EngineSoundOutput output;
        SampleBuffer buffer = SampleBuffer::forSeconds(0.2);
        GenerateSine(440.0, buffer);
        output.Play(buffer, buffer.size());
        QTRY_VERIFY_WITH_TIMEOUT(SoundDriver::current().playing(), 5000);
        QTest::qWait(500);
        output.Quiet();
        QTest::qWait(200);
        QVERIFY(SoundDriver::current().playing());

        AudioCapture capture;
        QVERIFY(capture.start());
        QTest::qWait(200);
        output.Play(buffer, buffer.size());
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(capture.stop());
        QVERIFY2(SoundAnalysis::lastsAbout(heard, 0.2), qPrintable(QString::number(heard.seconds, 'f', 4)));
        QVERIFY2(std::abs(heard.hertz - 440.0) <= 0.5, qPrintable(QString::number(heard.hertz, 'f', 3)));
    }
};

QTEST_MAIN(TestSoundEndToEnd)
#include "e2e_sound.moc"
