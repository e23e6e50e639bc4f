// The tuning windows through the real audio engine into the recorded null sink: the note heard has the
// frequency the window shows and lasts as long as the window says.
#include "platform/Controls.h"
#include "sound/SoundDriver.h"
#include "sound/SoundOutput.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestTuningsEndToEnd : public QObject {
    Q_OBJECT

    CleanPreferences m_preferences;

private slots:
    void init()
    {
        resetProgram();
    }

    void lucyTuningNote()
    {
        REQUIRE_TEST_AUDIO();
        LucyTuningWindow& window = LucyTuningWindow::ref();
        window.MyTone1->setCurrentIndex(window.MyTone1->findText(QStringLiteral("Bb - 472.27")));

        AudioCapture capture;
        QVERIFY(capture.start());
        window.Tone1->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.Tone1->isEnabled(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(capture.stop());

        QVERIFY2(std::abs(heard.hertz - 472.27) <= 0.1, qPrintable(QString::number(heard.hertz, 'f', 3)));
        QVERIFY2(SoundAnalysis::lastsAbout(heard, 3.0), qPrintable(QString::number(heard.seconds, 'f', 3)));
        // One note: a break inside it is the sink running dry for a stream buffer or two, silent and short,
        // not the note stopping and starting again.
        QVERIFY2(heard.gapsAreSilence && heard.longestGap < 0.1, qPrintable(QString::number(heard.longestGap, 'f', 4)));
    }

    void offsetNote()
    {
        REQUIRE_TEST_AUDIO();
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        window.MyTone->setCurrentIndex(12); // A4
        for (int i = 0; i < 100; ++i)
            window.UpDownArrows1->down();
        window.RB2->click();
        QCOMPARE(window.PulledFreq->text(), QStringLiteral("415.30"));

        AudioCapture capture;
        QVERIFY(capture.start());
        window.Tone1->click();
        QTRY_VERIFY_WITH_TIMEOUT(window.Tone1->isEnabled(), 4000);
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(capture.stop());

        QVERIFY2(std::abs(heard.hertz - 415.30) <= 0.1, qPrintable(QString::number(heard.hertz, 'f', 3)));
        QVERIFY2(SoundAnalysis::lastsAbout(heard, 2.0), qPrintable(QString::number(heard.seconds, 'f', 3)));
        // One note: a break inside it is the sink running dry for a stream buffer or two, silent and short,
        // not the note stopping and starting again.
        QVERIFY2(heard.gapsAreSilence && heard.longestGap < 0.1, qPrintable(QString::number(heard.longestGap, 'f', 4)));
    }
};

QTEST_MAIN(TestTuningsEndToEnd)
#include "e2e_tunings.moc"
