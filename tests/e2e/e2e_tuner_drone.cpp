// The Tuner's drone through the real audio engine into the recorded null sink: it sounds until pressed
// again, through the joints of its loop, at the note's frequency; and the Tuner itself, listening to the
// sink's monitor, reads it in tune.
#include "support/AudioCapture.h"
#include "support/TestSupport.h"
#include "tuner/CentsMeter.h"
#include "tuner/TunerDrone.h"
#include "tuner/TunerWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

class TestTunerDroneEndToEnd : public QObject {
    Q_OBJECT
    CleanPreferences prefs;
    FakePlatform platform;

private slots:
    void initTestCase()
    {
        const QString sink = qEnvironmentVariable("ORVANTA_TEST_SINK");
        if (!sink.isEmpty())
            QCOMPARE(QProcess::execute(QStringLiteral("pactl"), {"set-default-source", sink + ".monitor"}), 0);
    }
    void cleanup() { resetProgram(); }

    void droneSoundsUntilStopped_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("wave");
        QTest::addColumn<QString>("heardNote");
        QTest::addColumn<double>("hertz");
        QTest::newRow("A4, sine") << "A4" << "Sine" << "A4" << 440.0;
        QTest::newRow("E3, sawtooth") << "E3" << "Sawtooth" << "E3" << 164.814;
    }
    void droneSoundsUntilStopped()
    {
        REQUIRE_TEST_AUDIO();
        QFETCH(QString, note);
        QFETCH(QString, wave);
        QFETCH(QString, heardNote);
        QFETCH(double, hertz);

        TunerWindow& tuner = TunerWindow::ref();
        tuner.DroneNote->setCurrentIndex(tuner.DroneNote->findText(note));
        tuner.DroneWave->setCurrentIndex(tuner.DroneWave->findText(wave));
        AudioCapture capture;
        QVERIFY(capture.start());
        tuner.DroneButton->click();
        QVERIFY(tuner.drone().sounding());
        // Longer than the longest loop: at least one joint is heard.
        QTRY_VERIFY_WITH_TIMEOUT(capture.soFar().size() >= 7 * AudioCapture::kRate, 12000);
        QCOMPARE(tuner.NoteName->text(), heardNote);
        QVERIFY2(std::abs(tuner.Meter->targetCents()) <= 0.2, qPrintable(tuner.Cents->text()));
        tuner.DroneButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const QVector<float> recorded = capture.stop();
        QVERIFY(platform.messages.isEmpty());

        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        qInfo("heard %.4f Hz for %.3f s (%d breaks); the tuner read %s", heard.hertz, heard.span, heard.gaps,
              qPrintable(tuner.Cents->text()));
        QVERIFY2(heard.gapsAreSilence, "a break inside the drone that is not silence");
        QVERIFY2(heard.span >= 6.5, qPrintable(QString::number(heard.span, 'f', 3)));
        QVERIFY2(std::abs(heard.hertz - hertz) <= 0.02, qPrintable(QString::number(heard.hertz, 'f', 4)));
    }
};

QTEST_MAIN(TestTunerDroneEndToEnd)
#include "e2e_tuner_drone.moc"
