// The main window: its controls as laid out, its opening, and the two modes.
#include "app/App.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

// Returns the text a user sees on the widget: a button's or label's text, a group box's title, or
// a combo box's current item. Check boxes and radio buttons count as QAbstractButton. Any other
// kind gives an empty string, which is why the drawn boxes and the arrows have no caption in the
// table below.
QString captionOf(QWidget* w)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return {};
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { RecordingOutput::install(); }
    // After each test the program is reset, so the next MainWindow::ref() is as first opened. For
    // example, hidingDoesNotMakeTheLists needs both lists not yet made.
    void cleanup() { resetProgram(); }

    // Each row gives a control's object name, its rectangle in client coordinates, its caption,
    // whether that caption is bold, and its visibility and enabled state relative to the window.
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        // Enabled is as seen by the user: the tune-up group is disabled at start, and with it its controls.
        QTest::newRow("MetronomeMode") << "MetronomeMode" << QRect(159, 20, 150, 20) << "Metronome Mode" << true << true << true;
        QTest::newRow("Kagi") << "Kagi" << QRect(339, 20, 130, 20) << "Support Qumo" << true << true << true;
        QTest::newRow("TuneUpMode") << "TuneUpMode" << QRect(499, 20, 150, 20) << "Tune-up Mode" << true << true << true;
        QTest::newRow("GroupBox1") << "GroupBox1" << QRect(20, 52, 319, 426) << "Metronome" << true << true << true;
        QTest::newRow("FlashCk") << "FlashCk" << QRect(55, 92, 62, 20) << "Flash" << true << true << true;
        QTest::newRow("Pace") << "Pace" << QRect(102, 87, 150, 30) << "Allegro" << true << true << true;
        QTest::newRow("BeatDisplay") << "BeatDisplay" << QRect(43, 119, 60, 30) << "146" << true << true << true;
        QTest::newRow("UpDownArrows1") << "UpDownArrows1" << QRect(104, 124, 13, 23) << "" << true << true << true;
        QTest::newRow("StaticText1") << "StaticText1" << QRect(129, 124, 184, 20) << "beats per minute" << true << true << true;
        QTest::newRow("Prestissimo1") << "Prestissimo1" << QRect(70, 171, 100, 20) << "" << true << true << true;
        // Canvas8 shares Prestissimo1's rectangle, (70, 171, 100, 20), as Canvas1 shares Largo1's
        // at (70, 395, 100, 20).
        QTest::newRow("Canvas8") << "Canvas8" << QRect(70, 171, 100, 20) << "" << true << true << true;
        QTest::newRow("StaticText9") << "StaticText9" << QRect(184, 171, 110, 20) << "203 - 210 bpm" << true << true << true;
        QTest::newRow("Presto1") << "Presto1" << QRect(70, 203, 100, 20) << "" << true << true << true;
        QTest::newRow("StaticText8") << "StaticText8" << QRect(184, 203, 110, 20) << "176 - 202 bpm" << true << true << true;
        QTest::newRow("StaticText7") << "StaticText7" << QRect(184, 235, 110, 20) << "116 - 175 bpm" << true << true << true;
        QTest::newRow("StaticText6") << "StaticText6" << QRect(184, 267, 110, 20) << "106 - 115 bpm" << true << true << true;
        QTest::newRow("StaticText5") << "StaticText5" << QRect(184, 299, 110, 20) << "77 - 105 bpm" << true << true << true;
        QTest::newRow("StaticText4") << "StaticText4" << QRect(184, 331, 110, 20) << "68 - 76 bpm" << true << true << true;
        QTest::newRow("StaticText3") << "StaticText3" << QRect(184, 363, 110, 20) << "61 - 67 bpm" << true << true << true;
        QTest::newRow("Largo1") << "Largo1" << QRect(70, 395, 100, 20) << "" << true << true << true;
        QTest::newRow("Canvas1") << "Canvas1" << QRect(70, 395, 100, 20) << "" << true << true << true;
        QTest::newRow("StaticText2") << "StaticText2" << QRect(184, 395, 110, 20) << "40-60 bpm" << true << true << true;
        QTest::newRow("StartL") << "StartL" << QRect(64, 440, 80, 20) << "Start" << true << true << true;
        QTest::newRow("StopL") << "StopL" << QRect(213, 440, 80, 20) << "Stop" << true << true << true;
        // GroupBox2 is disabled at start, so every control inside it reports not enabled even
        // though only the panel itself was disabled.
        QTest::newRow("GroupBox2") << "GroupBox2" << QRect(354, 52, 428, 426) << "Tune-up" << true << true << false;
        QTest::newRow("GroupBox4") << "GroupBox4" << QRect(372, 77, 283, 124) << "Choices" << true << true << false;
        QTest::newRow("Anote") << "Anote" << QRect(380, 103, 169, 20) << "A4, A above middle C" << true << true << false;
        QTest::newRow("SelectNote") << "SelectNote" << QRect(380, 134, 100, 20) << "Select Note" << true << true << false;
        QTest::newRow("SelectInstrument") << "SelectInstrument" << QRect(380, 166, 142, 20) << "Select Instrument" << true << true << false;
        QTest::newRow("A4Freq") << "A4Freq" << QRect(563, 103, 80, 20) << "440 Hz" << false << true << false;
        QTest::newRow("SelectedNote") << "SelectedNote" << QRect(498, 134, 145, 20) << "" << true << true << false;
        // Within the tune-up panel, the controls hidden at start are Warning, Banner, both lists
        // and NextNote.
        QTest::newRow("Warning") << "Warning" << QRect(403, 150, 225, 20) << "*Note is too low for sine wave." << true << false << false;
        QTest::newRow("Instr") << "Instr" << QRect(522, 166, 100, 20) << "" << true << true << false;
        QTest::newRow("InstrNote") << "InstrNote" << QRect(628, 166, 24, 20) << "" << true << true << false;
        QTest::newRow("GroupBox5") << "GroupBox5" << QRect(670, 77, 98, 124) << "Sound" << true << true << false;
        QTest::newRow("Sine") << "Sine" << QRect(677, 100, 73, 20) << "Sine" << false << true << false;
        QTest::newRow("Square") << "Square" << QRect(677, 125, 73, 20) << "Square" << false << true << false;
        QTest::newRow("Triangle") << "Triangle" << QRect(677, 150, 73, 20) << "Triangle" << false << true << false;
        QTest::newRow("Sawtooth") << "Sawtooth" << QRect(677, 175, 80, 20) << "Sawtooth" << false << true << false;
        QTest::newRow("Banner") << "Banner" << QRect(371, 212, 397, 20) << "" << false << false << false;
        QTest::newRow("ListBox1") << "ListBox1" << QRect(372, 240, 396, 178) << "" << false << false << false;
        QTest::newRow("ListBox2") << "ListBox2" << QRect(371, 242, 397, 178) << "" << false << false << false;
        QTest::newRow("PlayNote") << "PlayNote" << QRect(457, 443, 100, 20) << "Play Note" << true << true << false;
        QTest::newRow("NextNote") << "NextNote" << QRect(588, 443, 100, 20) << "Next Note" << true << false << false;
        // BlinkRect lies outside GroupBox2, so it stays enabled; it is only hidden.
        QTest::newRow("BlinkRect") << "BlinkRect" << QRect(331, 68, 30, 407) << "" << true << false << true;
    }
    // Each control is looked up by object name among the window's descendants, and a failed lookup
    // reports that name.
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(bool, bold);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        MainWindow& w = MainWindow::ref();
        // The hidden lists are made when first used, in their places.
        if (name == "ListBox1" || name == "ListBox2") {
            MadeOnUse<ListBox>& list = name == "ListBox1" ? w.ListBox1 : w.ListBox2;
            QVERIFY(!list.made() && !w.findChild<QWidget*>(name));
            list.get();
        }
        auto* control = w.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // Mapping the origin to client() gives the position in the client area however deeply the
        // control is nested, e.g. inside GroupBox4 inside GroupBox2.
        const QRect inWindow(control->mapTo(w.client(), QPoint(0, 0)), control->size());
        QCOMPARE(inWindow, place);
        QCOMPARE(captionOf(control), caption);
        // Bold is compared only for captioned controls other than group boxes; for the rest, the
        // table's bold column is not read.
        if (!qobject_cast<QGroupBox*>(control) && !caption.isEmpty())
            QCOMPARE(control->font().bold(), bold);
        // Both checks work without showing the window: visibility is taken relative to the window,
        // and enabled reflects a disabled ancestor such as GroupBox2.
        QCOMPARE(control->isVisibleTo(&w), visible);
        QCOMPARE(control->isEnabled(), enabled);
    }

    // The lists made later stand where they would have been made with the window: between the notation
    // and Play Note on screen and in the keyboard's order, whichever is made first.
    void laterListsKeepTheirPlaces_data()
    {
        QTest::addColumn<bool>("noteTableFirst");
        QTest::newRow("note table first") << true;
        QTest::newRow("instrument list first") << false;
    }
    void laterListsKeepTheirPlaces()
    {
        QFETCH(bool, noteTableFirst);
        MainWindow& w = MainWindow::ref();
        // Both creation orders must give the same result: the lists sit between Notation and
        // PlayNote in GroupBox2's children and in the focus chain.
        if (noteTableFirst) {
            w.ListBox1.get();
            w.ListBox2.get();
        } else {
            w.ListBox2.get();
            w.ListBox1.get();
        }
        const QObjectList order = w.GroupBox2->children();
        // QObject children keep their insertion order, so comparing indices compares their order
        // in GroupBox2.
        QVERIFY(order.indexOf(w.Notation) < order.indexOf(w.ListBox1.made()));
        QVERIFY(order.indexOf(w.ListBox1.made()) < order.indexOf(w.ListBox2.made()));
        QVERIFY(order.indexOf(w.ListBox2.made()) < order.indexOf(w.PlayNote));
        // Steps along the focus chain past widgets with no focus policy, such as labels, to the
        // next widget that can take the focus.
        const auto nextTakingFocus = [](QWidget* widget) {
            do
                widget = widget->nextInFocusChain();
            while (widget->focusPolicy() == Qt::NoFocus);
            return widget;
        };
        QCOMPARE(nextTakingFocus(w.Sawtooth), w.ListBox1.made());
        QCOMPARE(nextTakingFocus(w.ListBox1), w.ListBox2.made());
        QCOMPARE(nextTakingFocus(w.ListBox2), static_cast<QWidget*>(w.PlayNote));
    }

    void window()
    {
        MainWindow& w = MainWindow::ref();
        QCOMPARE(w.windowTitle(), QStringLiteral("Orvanta"));
        // The client area is a fixed 802 × 500: the minimum and maximum sizes are equal, and there
        // is no maximize button.
        QCOMPARE(w.client()->size(), QSize(802, 500));
        QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(w.Notation->text().startsWith("Notation is as follows:\n\nMiddle C is C4\n"));
        // Splitting on newlines gives ten parts, the second one empty because of the blank line
        // after the heading.
        QCOMPARE(w.Notation->text().split('\n').size(), 10);
        QVERIFY(w.Notation->text().contains("Sharp is marked as #.  Flat is marked as b."));
        // Five pitch references for A4, the first 398 Hz and the last 445 Hz.
        QCOMPARE(w.A4Freq->count(), 5);
        QCOMPARE(w.A4Freq->itemText(0), QStringLiteral("398 Hz"));
        QCOMPARE(w.A4Freq->itemText(4), QStringLiteral("445 Hz"));
    }

    void timers()
    {
        MainWindow& w = MainWindow::ref();
        // Before any Start, the beat timer sits stopped at 60000 ms. Blink is a 50 ms single shot,
        // and noteTimer has the 3100 ms length of a note.
        QCOMPARE(w.beatTimer->interval(), 60000);
        QVERIFY(!w.beatTimer->isActive());
        QCOMPARE(w.Blink->interval(), 50);
        QVERIFY(w.Blink->isSingleShot());
        QCOMPARE(w.noteTimer->interval(), 3100);
        QVERIFY(!w.noteTimer->isActive());
    }

    void openingSetsTheSharedState()
    {
        MainWindow& w = MainWindow::ref();
        // Tempo 146 lies in the Allegro range, so Allegro1 is filled blue and Largo1 white.
        QCOMPARE(w.metronome.tempo(), 146);
        QVERIFY(!w.metronome.started());
        QVERIFY(w.tuneUp.kind() == TuneUpChoice::Kind::Reference);
        QCOMPARE(w.tuneUp.frequency(), 440.0);
        QCOMPARE(w.Allegro1->fillColor(), QColor(127, 197, 255));
        QCOMPARE(w.Largo1->fillColor(), QColor(Qt::white));
        QVERIFY(w.Anote->isChecked());
        QVERIFY(w.Sine->isChecked());
        QVERIFY(w.GroupBox1->isEnabled());
        QVERIFY(!w.GroupBox2->isEnabled());
    }

    void tuneUpModeThenMetronomeMode()
    {
        MainWindow& w = MainWindow::ref();
        // Starting the timer and the metronome directly makes the metronome run without pressing
        // Start, so the test sees only what Tune-up Mode changes.
        w.beatTimer->start(410);
        w.metronome.start();
        w.TuneUpMode->click();
        QVERIFY(!w.GroupBox1->isEnabled());
        QVERIFY(w.GroupBox2->isEnabled());
        QVERIFY(w.PlayNote->isEnabled());
        QVERIFY(!w.StartL->isEnabled());
        QVERIFY(!w.beatTimer->isActive()); // the metronome falls silent …
        QVERIFY(w.metronome.started()); // … yet counts as started
        QVERIFY(w.Notation->isVisibleTo(&w));

        // The count is taken after Tune-up Mode is entered, so only the Metronome Mode clicks are
        // measured. Instr is filled so that its clearing shows.
        const int quietsBefore = RecordingOutput::quiets;
        w.Instr->setText("Guitar");
        w.MetronomeMode->click();
        QVERIFY(w.GroupBox1->isEnabled());
        QVERIFY(!w.GroupBox2->isEnabled());
        QVERIFY(w.Anote->isChecked());
        QVERIFY(w.Instr->text().isEmpty());
        QVERIFY(!w.ListBox1->isVisibleTo(&w) && !w.ListBox2->isVisibleTo(&w) && !w.Banner->isVisibleTo(&w));
        QCOMPARE(RecordingOutput::quiets, quietsBefore + 1);
        QVERIFY(!w.beatTimer->isActive()); // returning does not restart it

        // Again: harmless, and a sounding note stops once more.
        w.MetronomeMode->click();
        QVERIFY(!w.GroupBox2->isEnabled());
        QCOMPARE(RecordingOutput::quiets, quietsBefore + 2);
    }

    // In Tune-up Mode the tempo boxes and their names are greyed like the rest of the metronome panel,
    // so that they do not look clickable.
    void tempoBoxesGreyedInTuneUpMode()
    {
        MainWindow& w = MainWindow::ref();
        QVERIFY(w.Allegro1->isEnabled());
        // The darkest pixel of the highlighted box and its name, and whether any of them has a colour.
        const auto look = [&w] {
            // Renders the parent over Allegro1's rectangle, which takes in the box and its name
            // drawn there. The result is reduced to the darkest lightness and whether any pixel
            // has a saturation above 40.
            const QImage image = w.Allegro1->parentWidget()->grab(w.Allegro1->geometry()).toImage();
            int darkest = 255;
            bool coloured = false;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    darkest = qMin(darkest, c.lightness());
                    // Only saturation above 40 counts as colour, so greys of any lightness do not.
                    coloured = coloured || c.saturation() > 40;
                }
            return std::pair{darkest, coloured};
        };
        const auto [enabledDarkest, enabledColoured] = look();
        QCOMPARE(enabledDarkest, 0); // black border and name
        QVERIFY(enabledColoured);    // the blue of the current range
        QCOMPARE(w.Allegro1->shownFillColor(), QColor(127, 197, 255));

        w.TuneUpMode->click();
        // This is the lightness of the palette's disabled text colour. Greyed drawing must come
        // within 40 of it rather than reach black.
        const int disabledText = w.GroupBox1->palette().color(QPalette::Disabled, QPalette::WindowText).lightness();
        const auto [disabledDarkest, disabledColoured] = look();
        QVERIFY2(disabledDarkest >= disabledText - 40, qPrintable(QString::number(disabledDarkest)));
        QVERIFY(!disabledColoured);
        QCOMPARE(w.Allegro1->fillColor(), QColor(127, 197, 255)); // the range is kept for Metronome Mode

        w.MetronomeMode->click();
        // Back in Metronome Mode, the black and the blue return.
        QCOMPARE(look().first, 0);
        QVERIFY(look().second);
    }

    // While a note list is in use, Tune-up Mode changes nothing.
    void tuneUpModeWithAListShown()
    {
        MainWindow& w = MainWindow::ref();
        w.TuneUpMode->click();
        w.SelectNote->setChecked(true);
        // The running beat timer and the hidden A4Freq serve as markers. A second Tune-up Mode
        // click that did anything would stop the one or show the other.
        w.beatTimer->start(410);
        w.A4Freq->hide();
        w.TuneUpMode->click();
        QVERIFY(w.beatTimer->isActive());
        QVERIFY(!w.A4Freq->isVisibleTo(&w));
    }

    // The note table and the instrument list are made when first used: leaving the tune-up choices that
    // show them, before they were ever shown, does not make them.
    void hidingDoesNotMakeTheLists()
    {
        MainWindow& w = MainWindow::ref();
        w.TuneUpMode->click();
        w.Anote->setChecked(true);
        w.MetronomeMode->click();
        // Leaving Tune-up Mode from the A4 choice creates neither list.
        QVERIFY(!w.ListBox1.made() && !w.ListBox2.made());
        w.TuneUpMode->click();
        w.SelectNote->setChecked(true);
        // Select Note creates ListBox1 only, and ListBox2 stays unmade even after the mode is
        // left.
        QVERIFY(w.ListBox1.made() && !w.ListBox2.made());
        w.MetronomeMode->click();
        QVERIFY(!w.ListBox2.made());
    }

    // The window opens focused on its first control; no control outside the visible area takes the
    // focus, and a new pitch reference leaves it in its box.
    void focusStaysInTheVisibleArea()
    {
        MainWindow& w = MainWindow::ref();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // MetronomeMode holds the focus once the window becomes active.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.MetronomeMode));
        w.TuneUpMode->click();
        w.SelectNote->setChecked(true); // the lists made, in the chain too
        // ListBox2 is created too, so both lists are in the focus chain when it is walked below.
        w.ListBox2.get();
        w.Anote->setChecked(true);
        const QRect visible = w.client()->rect();
        // Walks the circular focus chain from the window back to itself. Only widgets that Tab can
        // reach and that are visible relative to the window are checked, and each must lie fully
        // inside the client rectangle.
        for (QWidget* c = w.nextInFocusChain(); c != &w; c = c->nextInFocusChain()) {
            if (!(c->focusPolicy() & Qt::TabFocus) || !c->isVisibleTo(&w))
                continue;
            const QRect place(c->mapTo(w.client(), QPoint(0, 0)), c->size());
            QVERIFY2(visible.contains(place), qPrintable(c->objectName()));
        }
        w.A4Freq->setFocus();
        // From 440 Hz at index 2, two Down presses reach index 4, 445 Hz, and the focus must stay
        // in the box.
        QTest::keyClick(w.A4Freq, Qt::Key_Down);
        QTest::keyClick(w.A4Freq, Qt::Key_Down);
        QCOMPARE(w.A4Freq->currentText(), QStringLiteral("445 Hz"));
        QVERIFY(w.A4Freq->hasFocus());
    }

    // Assistive technology can name every control that takes the focus, the lists made later too.
    void focusableControlsHaveNames()
    {
        MainWindow& w = MainWindow::ref();
        w.ListBox1.get();
        w.ListBox2.get();
        int checked = 0;
        // Every descendant widget is visited, hidden ones included. Its name comes from Qt's
        // accessibility interface and must still have text once trimmed.
        for (QWidget* c : w.findChildren<QWidget*>()) {
            if (!(c->focusPolicy() & Qt::TabFocus) || c->window() != &w) // a drop-down's own list is a pop-up
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(c);
            QVERIFY2(a && !a->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(c->objectName() + u' ' + QLatin1String(c->metaObject()->className())));
            ++checked;
        }
        // More than 20 checked controls shows the loop did not pass merely because it found
        // nothing.
        QVERIFY(checked > 20);
    }

    void supportOpensTheOrderPage()
    {
        // A FakePlatform made inside this test records the open request and the message read
        // below.
        FakePlatform platform;
        MainWindow& w = MainWindow::ref();
        w.supportButton->click();
        QCOMPARE(platform.opened.size(), 1);
        // Only the scheme is checked, so any http or https address passes.
        QVERIFY(platform.opened.first().scheme().startsWith("http"));
        QVERIFY(platform.messages.isEmpty());
        platform.openAnswer = false; // no browser
        w.supportButton->click();
        // With the open refused, the user gets exactly this one message.
        QCOMPARE(platform.messages, QStringList({"The web browser could not be opened."}));
    }

    void closingQuits()
    {
        // The App is started before the window is closed, so closing the main window can put it
        // into quitting.
        App::instance().start();
        MainWindow& w = MainWindow::ref();
        // The QPointer becomes null once the window is deleted. QTRY_VERIFY keeps processing
        // events until that happens or it times out.
        QPointer<MainWindow> main = &w;
        w.close();
        QVERIFY(App::instance().isQuitting());
        QTRY_VERIFY(!main);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
