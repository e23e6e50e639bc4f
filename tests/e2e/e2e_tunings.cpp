// The tuning windows through the real audio engine into the recorded null sink: the note heard has the
// frequency the window shows and lasts as long as the window says.
#include "app/Module1.h"
#include "platform/Controls.h"
#include "sound/AudioEngine.h"
#include "sound/SoundOutput.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"
#include "tunings/LucyTune.h"
#include "tunings/OffsetByCents.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// The test machine's sink sometimes records a silent stretch (whole stream buffers) inside a note; the
// sound after it arrives late but whole. So the note's length is the sound heard, summed over its
// stretches, and first onset to last offset may only be longer by the gaps.
struct Heard {
    double seconds = 0; // sound heard, summed over the stretches
    double span = 0;    // first onset to last offset
    double hertz = 0;   // the median of tenth-second windows
    int gaps = 0;       // silent stream buffers inside the note (a fault of the test machine's sink)
};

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

} // namespace

class TestTuningsEndToEnd : public QObject {
    Q_OBJECT

    CleanPreferences m_preferences;

private slots:
    void init()
    {
        resetProgram();
        Module1::Output = SoundOutput::create();
    }

    void lucyTuningNote()
    {
        REQUIRE_TEST_AUDIO();
        QVERIFY2(AudioEngine::instance().isRunning(), "the engine found no device on the test server");
        LucyTune& window = LucyTune::ref();
        window.MyTone1->setCurrentIndex(window.MyTone1->findText(QStringLiteral("Bb - 472.27")));

        AudioCapture capture;
        QVERIFY(capture.start());
        window.Tone1->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.Tone1->isEnabled(), 5000);
        QTest::qWait(300);
        const Heard heard = analyse(capture.stop());

        QVERIFY2(std::abs(heard.hertz - 472.27) <= 0.1, qPrintable(QString::number(heard.hertz, 'f', 3)));
        QVERIFY2(lastsAbout(heard, 3.0), qPrintable(QString::number(heard.seconds, 'f', 3)));
        QVERIFY(heard.span >= heard.seconds);
    }

    void offsetNote()
    {
        REQUIRE_TEST_AUDIO();
        QVERIFY2(AudioEngine::instance().isRunning(), "the engine found no device on the test server");
        OffsetByCents& window = OffsetByCents::ref();
        window.MyTone->setCurrentIndex(12); // A4
        for (int i = 0; i < 100; ++i)
            window.UpDownArrows1->down();
        window.RB2->click();
        QCOMPARE(window.PulledFreq->text(), QStringLiteral("415.30"));

        AudioCapture capture;
        QVERIFY(capture.start());
        window.Tone1->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.Tone1->isEnabled(), 4000);
        QTest::qWait(300);
        const Heard heard = analyse(capture.stop());

        QVERIFY2(std::abs(heard.hertz - 415.30) <= 0.1, qPrintable(QString::number(heard.hertz, 'f', 3)));
        QVERIFY2(lastsAbout(heard, 2.0), qPrintable(QString::number(heard.seconds, 'f', 3)));
        QVERIFY(heard.span >= heard.seconds);
    }
};

QTEST_MAIN(TestTuningsEndToEnd)
#include "e2e_tunings.moc"
