// The tune-up panel through the real audio engine into the recorded null sink: Play Note sounds the
// chosen note at its frequency for three seconds.
#include "app/Module1.h"
#include "mainwindow/Window1.h"
#include "platform/Controls.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>

namespace {

// The frequency of a note from the length of its cycles (rising zero crossing to the next) inside the
// stretches between gaps. The sink sometimes also skips a few samples without a silent gap, which
// bends the cycle it falls in: cycles more than 1 % off the median are left out, the rest averaged
// (the average, not the median, since a square wave's cycles are whole samples long).
double steadyFrequency(const QVector<float>& samples, const QVector<SoundAnalysis::Segment>& pieces)
{
    QVector<double> periods;
    for (const auto& piece : pieces) {
        double previous = -1;
        for (qsizetype i = piece.start + 200; i < piece.end - 200; ++i) {
            const float a = samples[i - 1], b = samples[i];
            if (a < 0 && b >= 0) {
                const double at = double(i - 1) + double(-a) / double(b - a);
                if (previous >= 0)
                    periods.append(at - previous);
                previous = at;
            }
        }
    }
    if (periods.isEmpty())
        return 0;
    QVector<double> sorted = periods;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    int count = 0;
    for (double p : periods)
        if (std::abs(p - median) <= 0.01 * median) {
            sum += p;
            ++count;
        }
    return AudioCapture::kRate / (sum / count);
}

} // namespace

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

        Window1& w = Window1::ref();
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
        QTRY_VERIFY_WITH_TIMEOUT(w.PlayNote->isEnabled(), 5000); // Timer4, 3.1 s after the press
        QTest::qWait(400);
        const QVector<float> recorded = capture.stop();
        QVERIFY(platform.messages.isEmpty());

        // Length: the sound between the first onset and the last offset. The loaded test sink now and
        // then runs dry for a whole stream buffer and records digital silence inside the note, after
        // which the note goes on: such gaps are exact zeros, hundreds of samples long, which a note of
        // 100 Hz or more never has, so they are told apart and left out, and counted.
        const auto pieces = SoundAnalysis::segments(recorded, 0.05f, 200);
        QVERIFY(!pieces.isEmpty());
        qsizetype sounding = 0;
        QStringList gaps;
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            sounding += pieces[k].length();
            if (k == 0)
                continue;
            const qsizetype from = pieces[k - 1].end, to = pieces[k].start;
            gaps << QString::number(to - from);
            const qsizetype zeros = std::count(recorded.begin() + from, recorded.begin() + to, 0.0f);
            QVERIFY2(zeros > (to - from) / 2, qPrintable(QStringLiteral("a gap of %1 samples that is not silence").arg(to - from)));
        }
        const double seconds = double(sounding) / AudioCapture::kRate;
        qInfo("%s: %.4f s of sound over %.4f s, gaps %s", QTest::currentDataTag(), seconds,
              double(pieces.last().end - pieces.first().start) / AudioCapture::kRate, qPrintable(gaps.join(u' ')));
        // Around a gap the sink may also lose a little of the note (up to 1.3 ms a gap seen here); that
        // much is allowed per gap, and a note with no gap gets no allowance at all.
        const double allowance = 0.0020 * double(gaps.size());
        QVERIFY2(seconds <= 3.010 && seconds >= 2.990 - allowance, qPrintable(QString::number(seconds, 'f', 4)));

        const double measured = steadyFrequency(recorded, pieces);
        QVERIFY2(std::abs(measured - hertz) <= 0.1, qPrintable(QString::number(measured, 'f', 3)));
    }
};

QTEST_MAIN(TestTuneUpEndToEnd)
#include "e2e_tuneup.moc"
