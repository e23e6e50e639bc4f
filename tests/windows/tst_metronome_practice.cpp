// The metronome's practice aids: beats per bar and the accented first beat, tap tempo, the keys of the
// main window, Tab order and focus, and the tempo boxes as assistive technology sees them.
#include "logic/metronome/MetronomeState.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "sound/SoundDriver.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

class TestMetronomePractice : public QObject {
    Q_OBJECT

    CleanPreferences prefs;
    std::unique_ptr<OfflineDriver> driver;
    std::int64_t tapMs = 0;

    MainWindow& window()
    {
        MainWindow& w = MainWindow::ref();
        w.tapClock = [this] { return tapMs; };
        return w;
    }
    MainWindow& activeWindow()
    {
        MainWindow& w = window();
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the main window did not become active");
        return w;
    }
    void start(MainWindow& w)
    {
        w.StartL->click();
        w.beatStart->runPending();
    }
    // A period of the beat timer, a millisecond late as a timer fires: the beats fall on their exact
    // frames, between whole milliseconds.
    void fireTimer1(MainWindow& w)
    {
        driver->advance(w.beatTimer->interval() + 1);
        w.beatTimerFired();
    }
    QList<std::int64_t> played() const { return driver->played(); }
    // Accents ('A') and plain clicks ('.') in the order they were heard, from `from` on.
    QString pattern(qsizetype from = 0) const
    {
        const QList<std::int64_t> clicks = played();
        const QList<std::int64_t> accents = driver->accents();
        QString out;
        for (qsizetype i = from; i < clicks.size(); ++i)
            out += accents.contains(clicks[i]) ? QLatin1Char('A') : QLatin1Char('.');
        return out;
    }
    static void key(MainWindow& w, Qt::Key k)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(&w), k);
    }

private slots:
    void init()
    {
        RecordingOutput::install();
        driver = std::make_unique<OfflineDriver>();
        SoundDriver::install(driver.get());
        tapMs = 100'000;
    }
    void cleanup()
    {
        resetProgram();
        SoundDriver::install(nullptr);
        driver.reset();
    }

    void opensAsBefore()
    {
        MainWindow& w = window();
        QCOMPARE(w.beatsPerBar->currentText(), QStringLiteral("1"));
        QCOMPARE(w.beatsPerBar->count(), 12);
        QCOMPARE(w.tapButton->text(), QStringLiteral("Tap"));
        QCOMPARE(w.metronome.beatsPerBar(), 1);
        // The new controls sit in the metronome panel and overlap none of its specified controls.
        const QList<QWidget*> added{w.beatsPerBar, w.beatsPerBarLabel, w.tapButton};
        for (QWidget* a : added) {
            QCOMPARE(a->parentWidget(), w.GroupBox1);
            QVERIFY(w.GroupBox1->rect().contains(a->geometry()));
            for (QObject* child : w.GroupBox1->children()) {
                auto* other = qobject_cast<QWidget*>(child);
                if (other && !added.contains(other) && other->isVisible())
                    QVERIFY2(!a->geometry().intersects(other->geometry()),
                             qPrintable(a->objectName() + " overlaps " + other->objectName()));
            }
        }
    }

    // Start, five beats, an arrow (the bar goes on), five beats, a box click (the bar restarts), three
    // beats. 'A' is the accent, '.' the click.
    void accentsFollowTheBar_data()
    {
        QTest::addColumn<int>("beats");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("afterBox");
        QTest::newRow("1: no accent") << 1 << "..........." << "....";
        QTest::newRow("3") << 3 << "A..A..A..A." << "A..A";
        QTest::newRow("4") << 4 << "A...A...A.." << "A...";
        QTest::newRow("7") << 7 << "A......A..." << "A...";
    }
    void accentsFollowTheBar()
    {
        QFETCH(int, beats);
        QFETCH(QString, running);
        QFETCH(QString, afterBox);
        MainWindow& w = window();
        w.beatsPerBar->setCurrentIndex(beats - 1);
        QCOMPARE(w.metronome.beatsPerBar(), beats);
        start(w);
        for (int i = 0; i < 5; ++i)
            fireTimer1(w);
        w.UpDownArrows1_Up();
        for (int i = 0; i < 5; ++i)
            fireTimer1(w);
        QCOMPARE(pattern(), running);
        const qsizetype before = played().size();
        driver->advance(50);
        w.Canvases[6]->press(); // Presto: a restart with a beat at once
        w.beatStart->runPending();
        for (int i = 0; i < 3; ++i)
            fireTimer1(w);
        QCOMPARE(pattern(before), afterBox);
        QCOMPARE(w.metronome.tempo(), 189);
    }

    // A new beats-per-bar keeps the beat's place in the bar when the bar still holds it.
    void changingBeatsPerBar_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected"); // three beats, a change, four beats
        QTest::newRow("4 to 5, place kept") << 4 << 5 << "A....A.";
        QTest::newRow("4 to 3, bar starts") << 4 << 3 << "A..A..A";
        QTest::newRow("4 to 2, bar starts") << 4 << 2 << "A..A.A.";
        QTest::newRow("4 to 1") << 4 << 1 << "A......";
        QTest::newRow("1 to 4") << 1 << 4 << "...A...";
    }
    void changingBeatsPerBar()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        // Heard from the running train, the change made between two beats.
        MainWindow& w = window();
        w.beatsPerBar->setCurrentIndex(from - 1);
        start(w);
        fireTimer1(w);
        fireTimer1(w);
        driver->advance(100);
        w.beatsPerBar->setCurrentIndex(to - 1);
        for (int i = 0; i < 4; ++i)
            fireTimer1(w);
        QCOMPARE(pattern(), expected);
        QCOMPARE(w.metronome.beatsPerBar(), to);

        // Counted by the metronome object alone, as the flash is without a stream.
        MetronomeState m;
        m.setBeatsPerBar(from);
        QString got;
        for (int i = 0; i < 3; ++i)
            got += m.beat() ? 'A' : '.';
        m.setBeatsPerBar(to);
        for (int i = 0; i < 4; ++i)
            got += m.beat() ? 'A' : '.';
        QCOMPARE(got, expected);
    }

    // The metronome object alone: a list of steps → whether it runs, its tempo, the bar.
    // Steps: start, stop, silence, up, down, box<n>, beat, tap<ms>.
    void stateSteps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("run"); // MetronomeState::Run
        QTest::addColumn<bool>("tickRun");
        QTest::addColumn<int>("tempo");
        QTest::addColumn<int>("position");
        const int stopped = int(MetronomeState::Run::Stopped), running = int(MetronomeState::Run::Running),
                  silent = int(MetronomeState::Run::Silent);
        QTest::newRow("opening") << "" << stopped << false << 146 << 0;
        QTest::newRow("start, two beats") << "start beat beat" << running << true << 146 << 2;
        QTest::newRow("an arrow keeps the bar") << "start beat beat up" << running << true << 147 << 2;
        QTest::newRow("up at 210 stays") << "box7 up up up up up" << stopped << false << 210 << 0;
        QTest::newRow("down at 40 stays") << "box0 down down down down down down down down down down down"
                                          << stopped << false << 40 << 0;
        QTest::newRow("silenced still counts as started") << "start beat silence" << silent << true << 146 << 1;
        QTest::newRow("silence when stopped") << "silence" << stopped << false << 146 << 0;
        QTest::newRow("restart after silence") << "start beat silence start" << running << true << 146 << 0;
        QTest::newRow("stop") << "start beat stop" << stopped << false << 146 << 1;
        QTest::newRow("taps set the tempo, bar kept") << "start beat tap0 tap400" << running << true << 150 << 1;
        QTest::newRow("box while stopped") << "box3" << stopped << false << 91 << 0;
    }
    void stateSteps()
    {
        QFETCH(QString, steps);
        QFETCH(int, run);
        QFETCH(bool, tickRun);
        QFETCH(int, tempo);
        QFETCH(int, position);
        MetronomeState m;
        m.setBeatsPerBar(4);
        for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
            if (step == u"start")
                m.start();
            else if (step == u"stop")
                m.stop();
            else if (step == u"silence")
                m.silence();
            else if (step == u"up" || step == u"down")
                m.stepTempo(step == u"up" ? 1 : -1);
            else if (step == u"beat")
                m.beat();
            else if (step.startsWith(u"box"))
                m.jumpToMarking(step.mid(3).toInt());
            else if (step.startsWith(u"tap"))
                m.tap(step.mid(3).toLongLong());
        }
        QCOMPARE(int(m.run()), run);
        QCOMPARE(m.started(), tickRun);
        QCOMPARE(m.tempo(), tempo);
        QCOMPARE(m.barPosition(), position);
    }

    void beatsPerBarHeldToItsRange()
    {
        MetronomeState m;
        m.setBeatsPerBar(0);
        QCOMPARE(m.beatsPerBar(), 1);
        m.setBeatsPerBar(13);
        QCOMPARE(m.beatsPerBar(), 12);
    }

    // In Flash mode the first beat of a bar flashes longer; a plain beat flashes for 50 ms as always.
    // With a stream the flash comes when the beat is heard and the train says which beat starts a bar;
    // without one the beat timer's firing is the beat and the window counts the bar.
    void flashMarksTheFirstBeat_data()
    {
        QTest::addColumn<bool>("streamPlays");
        QTest::newRow("stream plays") << true;
        QTest::newRow("no stream") << false;
    }
    void flashMarksTheFirstBeat()
    {
        QFETCH(bool, streamPlays);
        MainWindow& w = window();
        driver->streamPlays = streamPlays;
        auto beat = [&] {
            w.Blink_Action();
            if (streamPlays) {
                driver->advance(w.BeatHeard->interval());
                w.BeatHeard_Action();
            } else {
                fireTimer1(w);
            }
            if (w.BlinkRect->isHidden())
                return QLatin1Char('-'); // no flash
            return w.Blink->interval() == 150 ? QLatin1Char('A') : QLatin1Char('.');
        };
        w.FlashCk->setChecked(true);
        w.beatsPerBar->setCurrentIndex(2);
        start(w);
        QVERIFY(!w.BlinkRect->isHidden());
        QCOMPARE(w.Blink->interval(), 150);
        QVERIFY(w.Blink->isSingleShot());
        QString flashes = QStringLiteral("A");
        for (int i = 0; i < 6; ++i)
            flashes += beat();
        QCOMPARE(flashes, QStringLiteral("A..A..A"));
        QVERIFY(played().isEmpty());
        // With one beat per bar every flash is the plain one.
        w.beatsPerBar->setCurrentIndex(0);
        start(w);
        QCOMPARE(w.Blink->interval(), 50);
        QCOMPARE(QString(beat()) + beat(), QStringLiteral(".."));
    }

    // With a stream, the train says which heard beat starts a bar, whatever the window has counted:
    // beats the window was too busy to show (more than 50 ms late) do not shift the long flash.
    void longFlashFollowsTheHeardBar()
    {
        MainWindow& w = window();
        w.FlashCk->setChecked(true);
        w.beatsPerBar->setCurrentIndex(2);
        start(w);
        QCOMPARE(w.Blink->interval(), 150);
        const int period = w.beatTimer->interval() + 1; // the beat's period, rounded up to a millisecond
        auto heardAfter = [&](double ms) {
            w.Blink_Action();
            driver->advance(ms);
            w.BeatHeard_Action();
            if (w.BlinkRect->isHidden())
                return QLatin1Char('-');
            return w.Blink->interval() == 150 ? QLatin1Char('A') : QLatin1Char('.');
        };
        // Beats 1 and 2 go by unseen; beat 3 starts the second bar.
        QString flashes(heardAfter(3 * period));
        // The window sees beats 4 and 5, misses 6 (a bar's first) and 7, and sees 8.
        flashes += heardAfter(period);
        flashes += heardAfter(period);
        flashes += heardAfter(3 * period);
        QCOMPARE(flashes, QStringLiteral("A..."));
        // A beat timer firing meanwhile counts nothing of its own while the stream tells the beats.
        driver->advance(period);
        w.beatTimerFired();
        QCOMPARE(w.Blink->interval(), 150); // beat 9 starts a bar
    }

    // Taps set the tempo like an arrow: display, marking, the running beat goes on at the new period,
    // no extra click, and the bar keeps its place.
    void tapAppliesLikeAnArrow()
    {
        MainWindow& w = window();
        w.beatsPerBar->setCurrentIndex(3);
        start(w);
        fireTimer1(w);
        for (int i = 0; i < 4; ++i) {
            w.tapButton->click();
            tapMs += 500;
        }
        QCOMPARE(w.metronome.tempo(), 120);
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("120"));
        QCOMPARE(w.Pace->text(), QStringLiteral("Allegro"));
        // The last beat lies more than the new period back: the beat timer fires at once, then every 500 ms.
        QCOMPARE(w.beatTimer->interval(), 0);
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(played().size(), 2);
        fireTimer1(w);
        QCOMPARE(w.beatTimer->interval(), 500);
        fireTimer1(w);
        fireTimer1(w);
        fireTimer1(w);
        QCOMPARE(pattern(), QStringLiteral("A...A"));
        // A slow tap after a pause starts a new measurement: one tap alone changes nothing.
        tapMs += 5000;
        w.tapButton->click();
        QCOMPARE(w.metronome.tempo(), 120);
        tapMs += 1500;
        w.tapButton->click();
        QCOMPARE(w.metronome.tempo(), 40);
        QCOMPARE(w.Pace->text(), QStringLiteral("Largo"));
    }

    // Keys pressed in the main window, from the opening state (146, Allegro, stopped).
    void keys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("tempo");
        QTest::addColumn<QString>("marking");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("beats");
        using K = QList<int>;
        QTest::newRow("space starts") << K{Qt::Key_Space} << 146 << "Allegro" << true << 1;
        QTest::newRow("space again stops") << K{Qt::Key_Space, Qt::Key_Space} << 146 << "Allegro" << false << 1;
        QTest::newRow("up") << K{Qt::Key_Up} << 147 << "Allegro" << false << 0;
        QTest::newRow("plus") << K{Qt::Key_Plus, Qt::Key_Plus} << 148 << "Allegro" << false << 0;
        QTest::newRow("down") << K{Qt::Key_Down} << 145 << "Allegro" << false << 0;
        QTest::newRow("minus") << K{Qt::Key_Minus} << 145 << "Allegro" << false << 0;
        QTest::newRow("page up") << K{Qt::Key_PageUp} << 189 << "Presto" << false << 0;
        QTest::newRow("page up twice") << K{Qt::Key_PageUp, Qt::Key_PageUp} << 206 << "Prestissimo" << false << 0;
        QTest::newRow("page up past the top")
            << K{Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp} << 206 << "Prestissimo" << false << 0;
        QTest::newRow("page down") << K{Qt::Key_PageDown} << 110 << "Moderato" << false << 0;
        QTest::newRow("running, page down restarts")
            << K{Qt::Key_Space, Qt::Key_PageDown} << 110 << "Moderato" << true << 2;
        QTest::newRow("running, up keeps going") << K{Qt::Key_Space, Qt::Key_Up} << 147 << "Allegro" << true << 1;
        QTest::newRow("tap tap") << K{Qt::Key_T, Qt::Key_T} << 120 << "Allegro" << false << 0;
        QTest::newRow("other letters nothing") << K{Qt::Key_A, Qt::Key_S} << 146 << "Allegro" << false << 0;
    }
    void keys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, tempo);
        QFETCH(QString, marking);
        QFETCH(bool, running);
        QFETCH(int, beats);
        MainWindow& w = activeWindow();
        for (int k : keys) {
            key(w, Qt::Key(k));
            tapMs += 500;
            driver->advance(100);
            if (w.beatStart->isPending())
                w.beatStart->runPending();
        }
        QCOMPARE(w.metronome.tempo(), tempo);
        QCOMPARE(w.BeatDisplay->text(), QString::number(tempo));
        QCOMPARE(w.Pace->text(), marking);
        QCOMPARE(w.metronome.sounding(), running);
        QCOMPARE(int(played().size()), beats);
    }

    // Space belongs to the metronome, so Enter presses the focused button or box.
    void enterPressesTheFocusedControl()
    {
        MainWindow& w = activeWindow();
        w.FlashCk->setFocus();
        key(w, Qt::Key_Space);
        QVERIFY(!w.FlashCk->isChecked());
        QVERIFY(w.metronome.sounding());
        key(w, Qt::Key_Return);
        QVERIFY(w.FlashCk->isChecked());
        w.Canvases[0]->setFocus();
        key(w, Qt::Key_Enter);
        QCOMPARE(w.metronome.tempo(), 50);
    }

    // The tempo arrows have names, and Enter presses the focused one.
    void tempoArrowsByKeyboard()
    {
        MainWindow& w = activeWindow();
        QCOMPARE(w.UpDownArrows1->upButton()->accessibleName(), QStringLiteral("Tempo up"));
        QCOMPARE(w.UpDownArrows1->downButton()->accessibleName(), QStringLiteral("Tempo down"));
        w.UpDownArrows1->downButton()->setFocus();
        key(w, Qt::Key_Return);
        QCOMPARE(w.metronome.tempo(), 145);
        key(w, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.UpDownArrows1->upButton()));
        key(w, Qt::Key_Enter);
        QCOMPARE(w.metronome.tempo(), 146);
    }

    // A focused control's own keys win over the metronome's: the beats-per-bar box steps with the arrows
    // and pages, and the tempo stays; Space does not start the metronome from it.
    void focusedBoxKeepsItsKeys()
    {
        MainWindow& w = activeWindow();
        w.beatsPerBar->setCurrentIndex(3);
        w.beatsPerBar->setFocus();
        key(w, Qt::Key_Down);
        QCOMPARE(w.beatsPerBar->currentIndex(), 4);
        QCOMPARE(w.metronome.beatsPerBar(), 5);
        key(w, Qt::Key_Up);
        key(w, Qt::Key_Up);
        key(w, Qt::Key_PageUp);
        QCOMPARE(w.beatsPerBar->currentIndex(), 1);
        key(w, Qt::Key_PageDown);
        QCOMPARE(w.beatsPerBar->currentIndex(), 2);
        QCOMPARE(w.metronome.tempo(), 146);
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("146"));
        QVERIFY(!w.metronome.started());
    }

    // In Tune-up Mode the metronome's keys do nothing, and a text field keeps every key it is given.
    void keysInertInTuneUpModeAndInTextFields()
    {
        MainWindow& w = activeWindow();
        w.TuneUpMode->click();
        QVERIFY(!w.tapButton->isEnabled());
        QVERIFY(!w.beatsPerBar->isEnabled());
        w.A4Freq->setFocus();
        w.A4Freq->lineEdit()->clear();
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_T, Qt::Key_Plus})
            key(w, k);
        QCOMPARE(w.A4Freq->currentText(), QStringLiteral(" t+"));
        for (Qt::Key k : {Qt::Key_Up, Qt::Key_PageUp}) // the combo box's own keys
            key(w, k);
        QCOMPARE(w.metronome.tempo(), 146);
        QVERIFY(!w.metronome.started());
        w.Anote->setFocus();
        key(w, Qt::Key_Space);
        key(w, Qt::Key_T);
        QVERIFY(!w.metronome.started());
        QCOMPARE(w.metronome.taps.taps(), 0);
    }

    // Tab reaches the new controls and every tempo box, top to bottom, and a focused box shows it.
    void tabOrderAndFocus()
    {
        MainWindow& w = activeWindow();
        w.FlashCk->setFocus();
        QStringList reached{QApplication::focusWidget()->objectName()};
        for (int i = 0; i < 14; ++i) {
            key(w, Qt::Key_Tab);
            reached << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(reached, (QStringList{"FlashCk", "tapButton", "up", "down", "beatsPerBar", "Canvas8", "Canvas7", "Canvas6",
                                       "Canvas5", "Canvas4", "Canvas3", "Canvas2", "Canvas1", "StartL", "StopL"}));
        Canvas* box = w.Canvases[3];
        box->setFocus();
        const QImage focused = box->grab().toImage();
        w.StartL->setFocus();
        QVERIFY(box->grab().toImage() != focused);
    }

    void accessibleTempoBoxes()
    {
        MainWindow& w = window();
        const QStringList names{"Largo, 40 to 60 beats per minute",
                                "Larghetto, 61 to 67 beats per minute",
                                "Adagio, 68 to 76 beats per minute",
                                "Andante, 77 to 105 beats per minute",
                                "Moderato, 106 to 115 beats per minute",
                                "Allegro, 116 to 175 beats per minute, selected",
                                "Presto, 176 to 202 beats per minute",
                                "Prestissimo, 203 to 210 beats per minute"};
        for (int box = 0; box < 8; ++box) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w.Canvases[box]);
            QVERIFY(a);
            QCOMPARE(a->role(), QAccessible::Button);
            QCOMPARE(a->text(QAccessible::Name), names[box]);
        }
        // Pressed through assistive technology, a box acts as a click.
        QAccessibleInterface* presto = QAccessible::queryAccessibleInterface(w.Canvases[6]);
        QVERIFY(presto->actionInterface());
        presto->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(w.metronome.tempo(), 189);
        QCOMPARE(presto->text(QAccessible::Name), QStringLiteral("Presto, 176 to 202 beats per minute, selected"));
        QCOMPARE(QAccessible::queryAccessibleInterface(w.Canvases[5])->text(QAccessible::Name), names[5].chopped(10));
    }

    // A change of tempo is announced with its value; the boxes' names follow the marking.
    void tempoAnnounced()
    {
        MainWindow& w = window();
        w.metronome.setTempo(175);
        w.CheckTempo();
        RecordedAnnouncements announced;
        w.UpDownArrows1_Up();
        announced.stop();
        const QList<QAccessibleEvent*>& events = announced.events;
        QCOMPARE(events.size(), 1);
        QCOMPARE(events[0]->type(), QAccessible::ValueChanged);
        QCOMPARE(events[0]->object(), w.BeatDisplay);
        QCOMPARE(static_cast<QAccessibleValueChangeEvent*>(events[0])->value().toInt(), 176);
        QVERIFY(w.Canvases[6]->accessibleName().endsWith(QLatin1String(", selected")));
        QVERIFY(!w.Canvases[5]->accessibleName().endsWith(QLatin1String(", selected")));
    }
};

QTEST_MAIN(TestMetronomePractice)
#include "tst_metronome_practice.moc"
