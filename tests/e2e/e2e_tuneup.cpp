// The tune-up panel through the real audio engine into the recorded null sink: Play Note sounds the
// chosen note at its frequency for three seconds.
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

class TestTuneUpEndToEnd : public QObject {
    Q_OBJECT

    CleanPreferences prefs;
    FakePlatform platform;

private slots:
    void cleanup() { resetProgram(); }

    void playNote_data()
    {
        QTest::addColumn<QString>("choice");  // "A4" or a row of the note table
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("wave");
        QTest::addColumn<double>("hertz");
        QTest::newRow("A4 at 415 Hz, sine") << "A4" << "415 Hz" << "Sine" << 415.0;
        QTest::newRow("table note C5, sine") << "60" << "415 Hz" << "Sine" << 523.25;
        QTest::newRow("A4 at 442 Hz, square") << "A4" << "442" << "Square" << 442.0;
    }
    void playNote()
    {
        REQUIRE_TEST_AUDIO();
        QFETCH(QString, choice);
        QFETCH(QString, reference);
        QFETCH(QString, wave);
        QFETCH(double, hertz);

        MainWindow& w = MainWindow::ref();
        w.TuneUpMode->click();
        w.findChild<QRadioButton*>(wave)->setChecked(true);
        w.A4Freq->setCurrentText(reference);
        if (choice != "A4") {
            w.SelectNote->setChecked(true);
            w.ListBox1->setListIndex(choice.toInt());
        }
        QVERIFY(w.PlayNote->isEnabled());

        AudioCapture capture;
        QVERIFY(capture.start());
        w.PlayNote->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.PlayNote->isEnabled(), 5000); // noteTimer, 3.1 s after the press
        QTRY_VERIFY_WITH_TIMEOUT(capture.heardToItsEnd(), 5000);
        const QVector<float> recorded = capture.stop();
        QVERIFY(platform.messages.isEmpty());

        // The loaded test sink now and then runs dry for a whole stream buffer and records digital silence
        // inside the note, after which the note goes on: such breaks are allowed, as long as they are
        // silence and not the note stopping.
        const SoundAnalysis::Heard heard = SoundAnalysis::analyse(recorded);
        QVERIFY(heard.seconds > 0);
        QVERIFY2(heard.gapsAreSilence, "a break inside the note that is not silence");
        QVERIFY2(SoundAnalysis::lastsAbout(heard, 3.0, 0.010), qPrintable(QString::number(heard.seconds, 'f', 4)));
        QVERIFY2(std::abs(heard.hertz - hertz) <= 0.1, qPrintable(QString::number(heard.hertz, 'f', 3)));
    }
};

QTEST_MAIN(TestTuneUpEndToEnd)
#include "e2e_tuneup.moc"
