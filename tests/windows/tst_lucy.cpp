// The LucyTuning window: its note list, playing the six tones, and the web-site button.
#include "orvanta_config.h"
#include "support/KeyboardChecks.h"
#include "support/TestSupport.h"
#include "logic/tunings/LucyNotes.h"
#include "tunings/LucyTuningWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <cmath>

// One test object serves every test here; the members below are read by the tests after init()
// resets them.
class TestLucy : public QObject {
    Q_OBJECT

    CleanPreferences m_preferences;
    // Records the URLs the program asks to open and the messages it shows; openAnswer is what an
    // open request reports back, so false makes the open fail.
    FakePlatform m_platform;

private slots:
    // Installed once for the whole run; init() only empties what it recorded.
    void initTestCase() { RecordingOutput::install(); }

    // Each test starts from a reset program, with no recorded sound, no recorded opens or
    // messages, and a desktop that opens URLs.
    void init()
    {
        resetProgram();
        RecordingOutput::clear();
        m_platform.opened.clear();
        m_platform.messages.clear();
        m_platform.openAnswer = true;
    }

    void noteListIsOneOctaveOfLucyTuning()
    {
        const QStringList items = LucyNotes::items();
        // The 21 notes run from A up to Ab. Each is shown as a name padded to two characters, " -
        // " and a frequency with two decimals, 11 characters in all, e.g. "A  - 440.00".
        QCOMPARE(items.size(), 21);
        QCOMPARE(items.first(), QStringLiteral("A  - 440.00"));
        QCOMPARE(items[2], QStringLiteral("Bb - 472.27"));
        QCOMPARE(items.last(), QStringLiteral("Ab - 845.89"));

        // Whole tone L, diatonic semitone s, and each note's place above A in those steps.
        const double L = 1200.0 / (2.0 * M_PI), s = (1200.0 - 5.0 * L) / 2.0, c = L - s;
        // Worked numbers: L = 1200/(2π) ≈ 190.99 cents, s ≈ 122.53 and c ≈ 68.46. Entry 2 is s, so
        // 440·2^(122.53/1200) ≈ 472.27, the Bb checked above.
        const double cents[21] = {0,         c,         s,         L,         2 * s,         L + c,         L + s,
                                  L + s + c, L + 2 * s, 2 * L + s, 2 * L + s + c, 2 * L + 2 * s, 3 * L + s, 2 * L + 3 * s,
                                  3 * L + s + c, 3 * L + 2 * s, 3 * L + 2 * s + c, 3 * L + 3 * s, 4 * L + 2 * s,
                                  4 * L + 2 * s + c, 4 * L + 3 * s};
        for (int i = 0; i < items.size(); ++i) {
            QCOMPARE(items[i].size(), 11);
            QCOMPARE(items[i].mid(2, 3), QStringLiteral(" - "));
            const double expected = 440.0 * std::pow(2.0, cents[i] / 1200.0);
            // The parsed frequency may differ from the exact one by one hundredth, the step of the
            // two shown decimals, with a hair of slack for floating-point error.
            QVERIFY2(std::abs(LucyNotes::frequency(items[i]) - expected) <= 0.0100001, qPrintable(items[i]));
        }
    }

    void firstOpeningShowsTheFirstNoteEverywhere()
    {
        // No note has been chosen yet, so all six selectors sit on index 0.
        LucyTuningWindow& window = LucyTuningWindow::ref();
        for (QComboBox* selector : window.selectors()) {
            QCOMPARE(selector->count(), 21);
            QCOMPARE(selector->currentText(), QStringLiteral("A  - 440.00"));
        }
    }

    // The window opens on its first control; Tab goes only to controls the user can see, and round
    // again; a chosen note leaves the focus on its selector.
    void keyboardStaysInTheWindow()
    {
        LucyTuningWindow& window = LucyTuningWindow::ref();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // LucyTuneURL takes the focus first. The round of 13 is every control Tab reaches before
        // it comes back to where it began.
        QCOMPARE(QApplication::focusWidget(), window.LucyTuneURL);
        const QList<QWidget*> round = KeyboardChecks::tabRound(&window);
        QCOMPARE(round.size(), 13);
        for (QWidget* control : round)
            QVERIFY2(KeyboardChecks::inVisibleArea(control, window.client()), qPrintable(control->objectName()));
        QCOMPARE(KeyboardChecks::focusableOutside(&window, window.client()), QStringList());

        window.MyTone2->setFocus();
        // Down on a focused combo box moves it from index 0 to 1, and the focus must not leave it.
        QTest::keyClick(window.MyTone2, Qt::Key_Down);
        QCOMPARE(window.MyTone2->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), window.MyTone2);
    }

    // Every control a screen reader can reach has a name; each selector is labelled by its heading.
    void controlsHaveNames()
    {
        LucyTuningWindow& window = LucyTuningWindow::ref();
        QCOMPARE(KeyboardChecks::namelessFocusable(&window), QStringList());
        // Selector i is labelled "Tone i+1 (Hz)" and by nothing else, e.g. selector 0 by "Tone 1
        // (Hz)".
        for (int i = 0; i < 6; ++i)
            QCOMPARE(KeyboardChecks::labels(window.selectors()[i]), QStringList{QStringLiteral("Tone %1 (Hz)").arg(i + 1)});
    }

    void playsTheChosenNoteOfItsSelector_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<int>("item");
        // Item chosen for each tone, from the list's first (0) to its last (20). None of them is
        // 5, the item the other selectors get in the test.
        const int items[6] = {2, 0, 7, 12, 16, 20};
        for (int tone = 0; tone < 6; ++tone)
            QTest::addRow("Tone%d", tone + 1) << tone << items[tone];
    }

    void playsTheChosenNoteOfItsSelector()
    {
        QFETCH(int, tone);
        QFETCH(int, item);
        LucyTuningWindow& window = LucyTuningWindow::ref();
        // Every selector holds another note, so a wrong selector shows.
        for (int i = 0; i < 6; ++i)
            window.selectors()[i]->setCurrentIndex(i == tone ? item : 5);
        QTest::mouseClick(window.playButtons()[tone], Qt::LeftButton);

        // One click gives exactly one recording, of a fixed byte length at 44100 Hz, so a change
        // in the note's duration or format shows.
        QCOMPARE(RecordingOutput::played.size(), 1);
        QCOMPARE(RecordingOutput::played[0].bytes.size(), 529200);
        QCOMPARE(RecordingOutput::played[0].sampleRate, 44100.0);
        const double expected = LucyNotes::frequency(LucyNotes::items()[item]);
        // frequency3 holds exactly the parsed value of the chosen item, and the played samples
        // must measure within 0.002 Hz of it.
        QCOMPARE(window.frequency3, expected);
        QVERIFY(std::abs(measuredFrequency(RecordingOutput::played[0].bytes) - expected) < 0.002);
    }

    void playButtonsWaitForTheNoteToEnd()
    {
        LucyTuningWindow& window = LucyTuningWindow::ref();
        QTest::mouseClick(window.Tone1, Qt::LeftButton);
        // The 3100 ms single-shot timer ends the note; until it fires, every play button stays
        // disabled.
        QVERIFY(window.noteTimer->isActive());
        QVERIFY(window.noteTimer->isSingleShot());
        QCOMPARE(window.noteTimer->interval(), 3100);
        for (QPushButton* play : window.playButtons())
            QVERIFY2(!play->isEnabled(), qPrintable(play->objectName()));

        // No overlap: a second button does nothing until the timer fires; the selectors stay usable.
        QTest::mouseClick(window.Tone2, Qt::LeftButton);
        QCOMPARE(RecordingOutput::played.size(), 1);
        QVERIFY(window.MyTone2->isEnabled());
        window.MyTone2->setCurrentIndex(9);

        // Stopping the timer and calling its handler by hand ends the note without waiting the
        // 3100 ms.
        window.noteTimer->stop();
        window.noteTimerFired();
        for (QPushButton* play : window.playButtons())
            QVERIFY(play->isEnabled());
        QTest::mouseClick(window.Tone2, Qt::LeftButton);
        QCOMPARE(RecordingOutput::played.size(), 2);
        // Item 9 lies 2L + s ≈ 504.51 cents above A, so 440·2^(504.51/1200) ≈ 588.86 Hz. This is
        // the note chosen while the first one sounded.
        QCOMPARE(window.frequency3, 588.86);
    }

    void webSiteButton()
    {
        LucyTuningWindow& window = LucyTuningWindow::ref();
        window.LucyTuneURL->click();
        // One click opens ORVANTA_LUCYTUNING_URL and shows no message.
        QCOMPARE(m_platform.opened, QList<QUrl>{QUrl(QStringLiteral(ORVANTA_LUCYTUNING_URL))});
        QVERIFY(m_platform.messages.isEmpty());

        // Nothing on the desktop could open it: say so instead of doing nothing.
        m_platform.openAnswer = false;
        window.LucyTuneURL->click();
        // With the open refused, exactly one message appears and it names the URL, so the user can
        // still reach the site.
        QCOMPARE(m_platform.messages.size(), 1);
        QVERIFY(m_platform.messages[0].contains(QStringLiteral(ORVANTA_LUCYTUNING_URL)));
    }
};

QTEST_MAIN(TestLucy)
#include "tst_lucy.moc"
