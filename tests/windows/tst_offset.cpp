// The offset-by-cents window: its note list and ratio table, the pulled frequency, the duration
// buttons and playing, and the file that brings the window back as it was left.
#include "platform/Controls.h"
#include "logic/text/TextNumbers.h"
#include "support/KeyboardChecks.h"
#include "support/TestSupport.h"
#include "tunings/OffsetByCentsWindow.h"
#include "logic/tunings/OffsetFile.h"
#include "logic/tunings/OffsetTable.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// Truncate makes each call replace the whole file, so a short hand-edited content leaves no tail
// from an earlier write.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A file that cannot be opened reads as an empty byte array, so it fails any comparison with
// expected content instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Steps the offset as the arrows do: positive for Up clicks, negative for Down clicks.
void step(OffsetByCentsWindow& window, int clicks)
{
    // std::abs turns -7 into seven Down clicks, and zero clicks does nothing, so the offset and
    // the shown text stay as they were.
    for (int i = 0; i < std::abs(clicks); ++i)
        clicks > 0 ? window.UpDownArrows1->up() : window.UpDownArrows1->down();
}

// After closing, no instance may remain, so the next ref() builds a new window that reads the
// offset file again rather than reusing the old state.
void closeWindow()
{
    ::closeWindow<OffsetByCentsWindow>();
    QVERIFY(!OffsetByCentsWindow::existing());
}

} // namespace

// The preferences and fake platform live as long as the test object, so the platform's recorded
// messages carry over between slots unless a test clears them.
class TestOffset : public QObject {
    Q_OBJECT

    CleanPreferences m_preferences;
    FakePlatform m_platform;

private slots:
    // Installed once for the run; every tone the window plays then lands in
    // RecordingOutput::played for the tests to inspect.
    void initTestCase() { RecordingOutput::install(); }

    // Each test starts from a reset program, no offset file and an empty list of played sounds, so
    // a window opened with ref() is in its first-use state.
    void init()
    {
        resetProgram();
        // Closing a window writes this file, so without removing it one test's choices would be
        // restored in the next.
        QFile::remove(OffsetFile::path());
        RecordingOutput::clear();
    }

    // The list holds 55 equal-tempered notes with index 12 at 440 Hz, so index 0 is A3 at 220 Hz
    // and each index is one semitone.
    void namedNotesHoldTheirFrequencyInTheLastSevenCharacters()
    {
        const QStringList notes = OffsetTable::namedNotes();
        QCOMPARE(notes.size(), 55);
        for (int k = 0; k < notes.size(); ++k) {
            // For example, k = 27 gives 440 × 2^(15/12) = 1046.50, and k = 54 gives 440 × 2^3.5 =
            // 4978.03, the values checked literally below.
            const double expected = 440.0 * std::pow(2.0, (k - 12) / 12.0);
            // The frequency fills the last seven characters, right-justified, so "220.00" becomes
            // " 220.00" and the name is everything before it.
            QCOMPARE(notes[k].right(7), fixedText(expected, 2).rightJustified(7));
        }
        const struct {
            int k;
            const char* label;
        } labels[] = {{0, "A3"}, {1, "A#/Bb"}, {2, "B"}, {3, "C"}, {12, "A4"}, {27, "C"}, {48, "A7"}, {54, "D#/Eb"}};
        for (const auto& [k, label] : labels)
            QCOMPARE(notes[k].chopped(7).trimmed(), QString::fromLatin1(label));
        QCOMPARE(notes[27].right(7), QStringLiteral("1046.50"));
        QCOMPARE(notes[54].right(7), QStringLiteral("4978.03"));
    }

    // There is one row for each whole cent from 1 to 100, and its ratio is 2^(cents/1200) as text
    // with sixteen decimals; 100 cents is 2^(1/12), one semitone.
    void ratioTableRunsFromOneCentToOneSemitone()
    {
        const auto rows = OffsetTable::ratioRows();
        QCOMPARE(rows.size(), 100);
        QCOMPARE(rows.first().cents, QStringLiteral("1"));
        QCOMPARE(rows.first().ratio, QStringLiteral("1.0005777895065548"));
        QCOMPARE(rows.last().cents, QStringLiteral("100"));
        QCOMPARE(rows.last().ratio, QStringLiteral("1.0594630943592953"));
    }

    // Each call lacks something the lookup needs: an unknown sign, an empty table, or a count of
    // 500 past the 100 rows. Each must yield 0.0 rather than a value derived from a missing ratio.
    void inconsistentSignNeverGivesAnInfiniteFrequency()
    {
        const auto rows = OffsetTable::ratioRows();
        QCOMPARE(OffsetTable::pulledFrequency(440.0, 5, QStringLiteral("x"), rows), 0.0);
        QCOMPARE(OffsetTable::pulledFrequency(440.0, 5, QStringLiteral("- "), {}), 0.0);
        QCOMPARE(OffsetTable::pulledFrequency(440.0, 500, QStringLiteral("- "), rows), 0.0);
    }

    // Each entry of steps is a run of clicks applied in order. The sign column is the window's
    // stored text: "+ " or "- " with a trailing space, or empty at zero.
    void doCalc_data()
    {
        QTest::addColumn<int>("note");
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<QString>("pulled");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("sign");

        QTest::newRow("A3 at zero") << 0 << QList<int>{} << "220.00" << "0" << "";
        QTest::newRow("A4 +100") << 12 << QList<int>{100} << "466.16" << "+ 100" << "+ ";
        QTest::newRow("A4 -100") << 12 << QList<int>{-100} << "415.30" << "- 100" << "- ";
        // Three more Up clicks at +100 leave the count at +100, because the offset is held to at
        // most one semitone either way.
        QTest::newRow("Up held at +100") << 12 << QList<int>{100, 3} << "466.16" << "+ 100" << "+ ";
        QTest::newRow("Down held at -100") << 12 << QList<int>{-100, -3} << "415.30" << "- 100" << "- ";
        QTest::newRow("+1 down to zero") << 12 << QList<int>{1, -1} << "440.00" << "0" << "";
        // One Up then two Down passes through zero to -1: 440 / 2^(1/1200) = 439.746, shown as
        // 439.75.
        QTest::newRow("+1 down to -1") << 12 << QList<int>{1, -2} << "439.75" << "- 1" << "- ";
        // The expected value is built from C's two-decimal table value 261.63 divided by
        // 2^(12/1200).
        QTest::newRow("C -12") << 3 << QList<int>{-12} << fixedText(261.63 / std::pow(2.0, 12 / 1200.0), 2) << "- 12"
                               << "- ";
        // The top note goes one semitone above the list: 4978.03 × 2^(100/1200) = 5274.04.
        QTest::newRow("top note +100") << 54 << QList<int>{100} << "5274.04" << "+ 100" << "+ ";
    }

    void doCalc()
    {
        QFETCH(int, note);
        QFETCH(QList<int>, steps);
        QFETCH(QString, pulled);
        QFETCH(QString, count);
        QFETCH(QString, sign);

        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        window.MyTone->setCurrentIndex(note);
        for (int clicks : steps) {
            // A click that the limit holds must still recalculate.
            window.PulledFreq->setText(QStringLiteral("stale"));
            step(window, clicks);
        }
        QCOMPARE(window.PulledFreq->text(), pulled);
        QCOMPARE(window.MyCount->text(), count);
        QCOMPARE(window.state().sign, sign);
        // frequency4 must equal the number shown, so the value kept for playing is the rounded
        // display, not the unrounded product.
        QCOMPARE(window.frequency4, numericValue(pulled));
    }

    void playedFrequencyIsTheDisplayedOne()
    {
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        window.MyTone->setCurrentIndex(12);
        step(window, 1); // 440 × 2^(1/1200) = 440.2542…
        QCOMPARE(window.PulledFreq->text(), QStringLiteral("440.25"));
        window.Tone1->click();
        QCOMPARE(RecordingOutput::played.size(), 1);
        // The tolerance of 0.002 is smaller than the 0.0042 gap between 440.2542 and 440.25, so it
        // proves the played tone uses the rounded figure.
        QVERIFY(std::abs(measuredFrequency(RecordingOutput::played[0].bytes) - 440.25) < 0.002);
    }

    // Return that confirms a choice in the open note list chooses the note and plays nothing; Return
    // after that plays it, as the default button's key.
    void returnInTheNoteListOnlyChooses()
    {
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.MyTone->setFocus();
        window.MyTone->showPopup();
        QWidget* list = window.MyTone->view();
        // The popup opens asynchronously, so the test waits for the list view to become visible
        // before sending keys to it.
        QTRY_VERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(window.MyTone->currentIndex(), 1);
        // Nothing has played yet, which shows the list consumed this Return and it did not reach
        // the default button.
        QCOMPARE(RecordingOutput::played.size(), 0);

        // Once the popup closes, focus is back on a window control, and this Return is the one
        // that plays the tone.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(RecordingOutput::played.size(), 1);
    }

    // The window opens on its note list; Tab goes only to controls the user can see, and round again.
    void keyboardStaysInTheWindow()
    {
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.MyTone);
        const QList<QWidget*> round = KeyboardChecks::tabRound(&window);
        // These are loose bounds on the round's size; a count outside 3 to 19 would mean Tab
        // reaches far too few or far too many widgets. The count is printed when it fails.
        QVERIFY2(round.size() >= 3 && round.size() < 20, qPrintable(QString::number(round.size())));
        for (QWidget* control : round)
            QVERIFY2(KeyboardChecks::inVisibleArea(control, window.client()), qPrintable(control->objectName()));
        // No focusable widget may lie outside the client area, where the keyboard could reach a
        // control the user cannot see.
        QCOMPARE(KeyboardChecks::focusableOutside(&window, window.client()), QStringList());
        QVERIFY(round.contains(window.Tone1));

        // A chosen note leaves the focus on the list.
        QTest::keyClick(window.MyTone, Qt::Key_Down);
        QCOMPARE(window.MyTone->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), window.MyTone);
    }

    // Every control a screen reader can reach has a name: the list and the field their labels, the
    // cents arrows their own, and the arrows are in the Tab round.
    void controlsHaveNames()
    {
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        QCOMPARE(KeyboardChecks::namelessFocusable(&window), QStringList());
        QCOMPARE(KeyboardChecks::labels(window.MyTone), QStringList{"Named Notes (Hz)"});
        QCOMPARE(KeyboardChecks::labels(window.PulledFreq), QStringList{"Pulled Freq (Hz)"});
        QCOMPARE(KeyboardChecks::accessibleName(window.PulledFreq), QStringLiteral("Pulled Freq (Hz)"));
        QToolButton* up = window.UpDownArrows1->upButton();
        QCOMPARE(KeyboardChecks::accessibleName(up), QStringLiteral("Cents up"));
        QCOMPARE(KeyboardChecks::accessibleName(window.UpDownArrows1->downButton()), QStringLiteral("Cents down"));

        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QList<QWidget*> round = KeyboardChecks::tabRound(&window);
        QVERIFY(round.contains(up) && round.contains(window.UpDownArrows1->downButton()));
        up->setFocus();
        // Space on the focused up arrow acts as one click, so the count goes from 0 to "+ 1".
        QTest::keyClick(up, Qt::Key_Space);
        QCOMPARE(window.MyCount->text(), QStringLiteral("+ 1"));
    }

    // With no file, the window opens on note 0 (A3, 220.00 Hz) at zero offset with RB3, three
    // seconds, chosen.
    void firstUseWithoutFile()
    {
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        QCOMPARE(window.MyTone->currentIndex(), 0);
        QCOMPARE(window.MyCount->text(), QStringLiteral("0"));
        QCOMPARE(window.PulledFreq->text(), QStringLiteral("220.00"));
        QVERIFY(window.RB3->isChecked());
        QCOMPARE(window.noteSeconds(), 3.0);

        window.Tone1->click();
        for (QWidget* control : {static_cast<QWidget*>(window.Tone1), static_cast<QWidget*>(window.UpDownArrows1),
                                 static_cast<QWidget*>(window.MyTone), static_cast<QWidget*>(window.GroupBox1)})
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        QVERIFY(!window.RB4->isEnabled());
        QVERIFY(window.noteTimer->isActive());
        QVERIFY(window.noteTimer->isSingleShot());
        // The timer runs 100 ms longer than the note: 3 s gives 3100 ms, and the controls stay
        // disabled until it fires.
        QCOMPARE(window.noteTimer->interval(), 3100);
        QCOMPARE(RecordingOutput::played.size(), 1);
        // At 44100 Hz, 176400 bytes a second is four bytes per sample frame, so three seconds is
        // 529200 bytes.
        QCOMPARE(RecordingOutput::played[0].bytes.size(), 3 * 176400);
        QCOMPARE(RecordingOutput::played[0].sampleRate, 44100.0);

        // The timer is stopped and its slot called directly, which re-enables the controls without
        // waiting 3.1 s.
        window.noteTimer->stop();
        window.noteTimerFired();
        QVERIFY(window.Tone1->isEnabled());
        QVERIFY(window.UpDownArrows1->isEnabled());
        QVERIFY(window.MyTone->isEnabled());
        QVERIFY(window.RB4->isEnabled());
    }

    void durationButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("seconds");
        // Rows run RB2 to RB6, and the digit in each name is the note length in seconds.
        for (int n = 2; n <= 6; ++n)
            QTest::addRow("RB%d", n) << QStringLiteral("RB%1").arg(n) << n;
    }

    void durationButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, seconds);
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        auto* radio = window.findChild<QRadioButton*>(button);
        QVERIFY(radio);
        // Start from another button so that the click is a change.
        (radio == window.RB2 ? window.RB6 : window.RB2)->click();
        radio->click();
        QCOMPARE(window.noteSeconds(), double(seconds));
        // For example, RB5 gives 5 × 1000 + 100 = 5100 ms, the same margin as in first use.
        QCOMPARE(window.noteTimer->interval(), seconds * 1000 + 100);

        window.Tone1->click();
        QCOMPARE(RecordingOutput::played.last().bytes.size(), qsizetype(seconds) * 176400);
    }

    void closingWritesTheFileAndReopeningRestoresIt()
    {
        {
            OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
            window.MyTone->setCurrentIndex(3);
            step(window, -7);
            window.RB5->click();
        }
        // The shown frequency is taken before closing so the reopened window can be compared with
        // it.
        const QString shown = OffsetByCentsWindow::existing()->PulledFreq->text();
        closeWindow();
        // The file holds four lines: note index, signed cent count, sign text with its trailing
        // space, and the duration button's object name.
        QCOMPARE(readFile(OffsetFile::path()), QByteArray("3\n-7\n- \nRB5\n"));

        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        QCOMPARE(window.MyTone->currentIndex(), 3);
        QCOMPARE(window.MyCount->text(), QStringLiteral("- 7"));
        QCOMPARE(window.state().count, -7);
        QCOMPARE(window.PulledFreq->text(), shown);
        QVERIFY(window.RB5->isChecked());
        QCOMPARE(window.noteTimer->interval(), 5100);
        QCOMPARE(window.noteSeconds(), 5.0);
    }

    // Reading accepts LF, CR LF or lone CR line ends. A note outside 0 to 54 becomes 0, and a
    // count is clamped to ±100. The sign is recomputed from the count, and an unknown button name
    // is kept as text.
    void handEditedFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("note");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<QString>("time");

        QTest::newRow("as written") << QByteArray("3\n-7\n- \nRB5\n") << 3 << -7 << "- " << "RB5";
        QTest::newRow("CR LF") << QByteArray("3\r\n-7\r\n- \r\nRB5\r\n") << 3 << -7 << "- " << "RB5";
        QTest::newRow("CR") << QByteArray("3\r-7\r- \rRB5\r") << 3 << -7 << "- " << "RB5";
        QTest::newRow("note past the list") << QByteArray("55\n5\n+ \nRB4\n") << 0 << 5 << "+ " << "RB4";
        QTest::newRow("negative note") << QByteArray("-1\n5\n+ \nRB4\n") << 0 << 5 << "+ " << "RB4";
        // 1e300 cannot be a note index, so it is treated like any out-of-range note and gives 0.
        QTest::newRow("huge note") << QByteArray("1e300\n0\n\nRB4\n") << 0 << 0 << "" << "RB4";
        QTest::newRow("offset above 100") << QByteArray("3\n250\n+ \nRB2\n") << 3 << 100 << "+ " << "RB2";
        QTest::newRow("offset below -100") << QByteArray("3\n-101\n- \nRB2\n") << 3 << -100 << "- " << "RB2";
        QTest::newRow("sign disagrees") << QByteArray("3\n-7\n+ \nRB5\n") << 3 << -7 << "- " << "RB5";
        QTest::newRow("sign for zero") << QByteArray("3\n0\n- \nRB5\n") << 3 << 0 << "" << "RB5";
        QTest::newRow("trailing space lost") << QByteArray("3\n7\n+\nRB5\n") << 3 << 7 << "+ " << "RB5";
        // Only the note line is present; the missing lines fall back to zero count, empty sign and
        // empty button name.
        QTest::newRow("lines missing") << QByteArray("7\n") << 7 << 0 << "" << "";
        QTest::newRow("not numbers") << QByteArray("abc\nxyz\n\nRB9\n") << 0 << 0 << "" << "RB9";
        QTest::newRow("empty file") << QByteArray() << 0 << 0 << "" << "";
    }

    // The file is read directly with getOffsetData, without building a window, so these rules hold
    // apart from the controls.
    void handEditedFile()
    {
        QFETCH(QByteArray, content);
        writeFile(OffsetFile::path(), content);
        const OffsetFile::State state = OffsetFile::getOffsetData();
        QTEST(state.note, "note");
        QTEST(state.count, "offset");
        QTEST(state.sign, "sign");
        QTEST(state.durationButton, "time");
    }

    // A saved RB6 checks RB6, an empty name falls back to RB3, and an unknown name leaves no
    // duration button checked.
    void savedDurationName_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("checked");
        QTest::newRow("RB6") << "RB6" << "RB6";
        QTest::newRow("empty") << "" << "RB3";
        QTest::newRow("unknown") << "RBX" << "";
    }

    void savedDurationName()
    {
        QFETCH(QString, time);
        QFETCH(QString, checked);
        writeFile(OffsetFile::path(), "12\n-100\n- \n" + time.toLatin1() + "\n");
        OffsetByCentsWindow& window = OffsetByCentsWindow::ref();
        // Note 12 at -100 cents gives 415.30, the same as the doCalc row "A4 -100".
        QCOMPARE(window.PulledFreq->text(), QStringLiteral("415.30"));
        for (QRadioButton* button : window.durationButtons())
            QCOMPARE(button->isChecked(), button->objectName() == checked);

        // With no button chosen, the note still lasts as long as the controls stay disabled.
        window.Tone1->click();
        const qsizetype bytes = RecordingOutput::played.last().bytes.size();
        // Trace for three seconds: 529200 × 10 / 176400 = 30, × 100 = 3000, + 100 = 3100 ms. The
        // timer must still cover the played length plus the margin.
        QCOMPARE(bytes * 10 / 176400 * 100 + 100, qsizetype(window.noteTimer->interval()));

        closeWindow();
        // On closing, the fourth line is the checked button's name; when none is checked, the name
        // read from the file, such as RBX, is written back unchanged.
        QCOMPARE(readFile(OffsetFile::path()).split('\n').value(3), (checked.isEmpty() ? time : checked).toLatin1());
    }

    void unwritableFileIsToldOnce()
    {
        m_platform.messages.clear();
        QFile::remove(OffsetFile::path());
        // A folder at the file's path makes opening it for writing fail, so every save in this
        // test fails.
        QVERIFY(QDir().mkpath(OffsetFile::path())); // a folder where the file should be
        QString error;
        QVERIFY(!OffsetFile::saveOffsetData({}, &error));
        QVERIFY(!error.isEmpty());
        OffsetByCentsWindow::ref();
        closeWindow();
        // The first failed save on closing shows one message that names the file in native
        // separators.
        QCOMPARE(m_platform.messages.size(), 1);
        QVERIFY(m_platform.messages[0].contains(QDir::toNativeSeparators(OffsetFile::path())));
        OffsetByCentsWindow::ref();
        closeWindow();
        // A second window closing with the same failure adds no message, so the user is told only
        // once.
        QCOMPARE(m_platform.messages.size(), 1);
        // The folder is removed so that later tests can write the offset file again.
        QDir(OffsetFile::path()).removeRecursively();
    }
};

QTEST_MAIN(TestOffset)
#include "tst_offset.moc"
