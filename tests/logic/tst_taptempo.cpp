// Tap tempo as a computation over tap times.
#include "logic/metronome/TapTempo.h"

#include <QtTest>

using Taps = QList<qint64>;
// Lets the alias Taps, a QList<qint64>, serve as a QTest column type.
Q_DECLARE_METATYPE(Taps)

class TestTapTempo : public QObject {
    Q_OBJECT
private slots:
    // Each row taps at the given times; `tempi` is what each tap gives (0: no tempo yet).
    void tempoAfterEachTap_data()
    {
        QTest::addColumn<Taps>("times");
        QTest::addColumn<Taps>("tempi");
        QTest::newRow("one tap gives nothing") << Taps{1000} << Taps{0};
        QTest::newRow("steady 120") << Taps{0, 500, 1000, 1500, 2000} << Taps{0, 120, 120, 120, 120};
        // 60000 / 411 ≈ 145.99 beats a minute, rounded to 146.
        QTest::newRow("steady 146, rounded") << Taps{0, 411, 822, 1233} << Taps{0, 146, 146, 146};
        // Intervals 400, 500, 600, 700, 700, 500, 400: means of 1, 2, 3 and 4 of them, then always of the
        // last four (625, 625, 575 ms).
        QTest::newRow("irregular, last four intervals")
            << Taps{0, 400, 900, 1500, 2200, 2900, 3400, 3800}
            << Taps{0, 150, 133, 120, 109, 96, 96, 104};
        // 2601 − 600 = 2001 ms is over the 2 s limit, so that tap gives no tempo. After it only
        // 3101 − 2601 = 500 ms counts, which gives 120.
        QTest::newRow("pause over 2 s starts afresh") << Taps{0, 300, 600, 2601, 3101} << Taps{0, 200, 200, 0, 120};
        QTest::newRow("pause of exactly 2 s still counts") << Taps{0, 2000} << Taps{0, 40};
        QTest::newRow("above 210 held to 210") << Taps{0, 100, 200} << Taps{0, 210, 210};
        QTest::newRow("below 40 held to 40") << Taps{0, 1900, 3800} << Taps{0, 40, 40};
        // A repeated or earlier time gives no tempo and is not kept: the next tap is measured from
        // the last accepted one, 500 ms earlier.
        QTest::newRow("bounce at the same moment ignored") << Taps{0, 500, 500, 1000} << Taps{0, 120, 0, 120};
        QTest::newRow("clock going back ignored") << Taps{1000, 1500, 900, 2000} << Taps{0, 120, 0, 120};
    }
    void tempoAfterEachTap()
    {
        QFETCH(Taps, times);
        QFETCH(Taps, tempi);
        TapTempo taps;
        Taps got;
        for (qint64 t : times)
            got << taps.tap(t).value_or(0);
        QCOMPARE(got, tempi);
    }

    void resetStartsANewMeasurement()
    {
        TapTempo taps;
        taps.tap(0);
        taps.tap(500);
        taps.reset();
        QCOMPARE(taps.tap(600), std::nullopt);
        // After reset only 1000 − 600 = 400 ms counts: 60000 / 400 = 150.
        QCOMPARE(taps.tap(1000), std::optional<int>(150));
    }
};

QTEST_GUILESS_MAIN(TestTapTempo)
#include "tst_taptempo.moc"
