// Reading numbers from texts: the same rule for every cell, field and file line.
#include "logic/text/TextNumbers.h"

#include <QtTest>

#include <clocale>
#include <cstdio>

// Checks two text-to-number readers and one number-to-text writer against fixed rows, plus one run
// under a German locale to show the decimal point never follows the locale.
class TestNumbers : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a text with the double expected back; a text with no readable number reads as
    // 0, not as a failure.
    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "440" << 440.0;
        QTest::newRow("decimals") << "261.63" << 261.63;
        QTest::newRow("unit after") << "415 Hz" << 415.0;
        QTest::newRow("first three of a long text") << "441.7 Hz" << 441.7;
        QTest::newRow("leading blanks") << "  98.00" << 98.0;
        QTest::newRow("negative") << "-12" << -12.0;
        QTest::newRow("plus sign") << "+5" << 5.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("word") << "abc" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("point alone") << "." << 0.0;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("exponent without digits") << "2e" << 2.0;
        // An exponent too large to hold gives 0 rather than infinity.
        QTest::newRow("huge exponent") << "1e999999" << 0.0;
        // Reading stops at the comma, so "3,5" yields only the leading 3.
        QTest::newRow("comma is not a point") << "3,5" << 3.0;
        QTest::newRow("end marker") << " " << 0.0;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        // The leading :: picks the free function rather than this slot of the same name.
        QCOMPARE(::numericValue(text), value);
    }

    // A German locale writes 3,5; the program's files and cells keep the "." whatever the locale.
    // Whole numbers as the settings files and the command line write them.
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        // The digit limit is inclusive: "12345" with 4 is refused, nine 9s with 9 are read.
        QTest::addColumn<int>("mostDigits");
        // When false, any leading sign makes the text unreadable; when true, "-" alone is still
        // refused.
        QTest::addColumn<bool>("signed_");
        QTest::addColumn<int>("value"); // -999999 for none
        // The same sentinel as the value_or at the comparison, so an empty optional compares equal
        // to it.
        constexpr int kNone = -999999;
        QTest::newRow("plain") << " 120 " << 9 << false << 120;
        QTest::newRow("too many digits") << "12345" << 4 << false << kNone;
        QTest::newRow("nine digits") << "999999999" << 9 << false << 999999999;
        QTest::newRow("a sign not allowed") << "-5" << 4 << false << kNone;
        QTest::newRow("minus") << "-100" << 4 << true << -100;
        QTest::newRow("plus") << "+7" << 4 << true << 7;
        QTest::newRow("a sign alone") << "-" << 4 << true << kNone;
        QTest::newRow("a decimal") << "0.5" << 4 << true << kNone;
        QTest::newRow("empty") << "" << 4 << false << kNone;
        // Only the digits 0 to 9 count; other digit characters are refused.
        QTest::newRow("other digits") << QStringLiteral("\u0661\u0662") << 4 << false << kNone;
    }
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(int, mostDigits);
        QFETCH(bool, signed_);
        QFETCH(int, value);
        // Qualified with :: so the free function is called, not this slot.
        const std::optional<int> read = ::wholeNumber(text, mostDigits, signed_);
        QCOMPARE(read.value_or(-999999), value);
    }

    void localeIndependent()
    {
        // The pointer setlocale returns may be overwritten by the next setlocale call, so it is
        // copied before the switch.
        const char* old = std::setlocale(LC_ALL, nullptr);
        const QByteArray saved = old ? QByteArray(old) : QByteArray("C");
        // Without the locale this test would prove nothing; scripts/install-deps.sh generates it.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"), "the de_DE.UTF-8 locale is missing (locale-gen)");
        // A default-constructed QLocale holds the current default, kept for the restore.
        const QLocale oldDefault;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        char written[16];
        std::snprintf(written, sizeof written, "%.1f", 3.5);
        // "%.1f" follows the C locale's decimal separator, so "3,5" proves the switch took effect.
        QCOMPARE(QByteArray(written), QByteArray("3,5")); // the locale is really in force
        QCOMPARE(QLocale().toString(3.5), QStringLiteral("3,5"));
        QCOMPARE(::numericValue(u"261.63"), 261.63);
        QCOMPARE(fixedText(261.625565, 2), QStringLiteral("261.63"));
        // Both locales are put back so later rows run under the starting locale.
        QLocale::setDefault(oldDefault);
        std::setlocale(LC_ALL, saved.constData());
    }
};

QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
