// The metronome panel of the main window: the tempo display, the arrows and boxes, and the beat with its
// timers, which the tests fire themselves.
#include "logic/metronome/TempoTable.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "platform/Controls.h"
#include "sound/SoundDriver.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QComboBox>
#include <QtTest>

namespace {

const QColor kHighlight(127, 197, 255);

int highlightedBox(MainWindow& w)
{
    int found = -1;
    const auto boxes = w.tempoBoxes();
    for (int i = 0; i < 8; ++i) {
        if (boxes[i]->fillColor() == kHighlight) {
            if (found >= 0)
                return -2; // more than one
            found = i;
        } else if (boxes[i]->fillColor() != QColor(Qt::white)) {
            return -3;
        }
    }
    return found;
}

} // namespace

class TestMetronome : public QObject {
    Q_OBJECT

    CleanPreferences prefs;
    std::unique_ptr<OfflineDriver> driver;

    // The window, its steady clock the driver's: the tests move both at once.
    MainWindow& window()
    {
        MainWindow& w = MainWindow::ref();
        w.tapClock = [this] { return std::llround(double(driver->heard) / 44.1); };
        return w;
    }

    // Start pressed, then the beat thread's run once the handler has returned.
    void start(MainWindow& w)
    {
        w.StartL->click();
        QVERIFY(w.beatStart->isPending());
        w.beatStart->runPending();
    }

    // One of the beat timer's periods goes by, and it fires, a millisecond late as a timer does: the
    // beats fall on their exact frames, between whole milliseconds.
    void fireTimer1(MainWindow& w)
    {
        driver->advance(w.beatTimer->interval() + 1);
        w.beatTimerFired();
    }

    QList<std::int64_t> played() const { return driver->played(); }

private slots:
    void init()
    {
        RecordingOutput::install();
        driver = std::make_unique<OfflineDriver>();
        SoundDriver::install(driver.get());
    }
    void cleanup()
    {
        resetProgram();
        SoundDriver::install(nullptr);
        driver.reset();
    }

    void opensStoppedAtAllegro()
    {
        MainWindow& w = window();
        QCOMPARE(w.BeatDisplay->text(), QStringLiteral("146"));
        QCOMPARE(w.Pace->text(), QStringLiteral("Allegro"));
        QCOMPARE(highlightedBox(w), 5);
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(w.beatTimer->timerType() == Qt::PreciseTimer);
        QVERIFY(!w.metronome.started());
        QVERIFY(played().isEmpty());
    }

    void checkTempo_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<QString>("marking");
        QTest::addColumn<int>("box");
        const std::pair<int, int> edges[] = {{40, 0},  {60, 0},  {61, 1},  {67, 1},  {68, 2},  {76, 2},
                                             {77, 3},  {105, 3}, {106, 4}, {115, 4}, {116, 5}, {175, 5},
                                             {176, 6}, {202, 6}, {203, 7}, {210, 7}};
        static const char* names[] = {"Largo",    "Larghetto", "Adagio", "Andante",
                                      "Moderato", "Allegro",   "Presto", "Prestissimo"};
        for (auto [bpm, box] : edges)
            QTest::addRow("%d", bpm) << bpm << QString::fromLatin1(names[box]) << box;
        // Outside the table the marking and the boxes stay as they were (Allegro after opening).
        QTest::newRow("39") << 39 << "Allegro" << 5;
        QTest::newRow("211") << 211 << "Allegro" << 5;
    }
    void checkTempo()
    {
        QFETCH(int, bpm);
        QFETCH(QString, marking);
        QFETCH(int, box);
        MainWindow& w = window();
        w.metronome.setTempo(bpm);
        w.CheckTempo();
        QCOMPARE(w.Pace->text(), marking);
        QCOMPARE(highlightedBox(w), box);
        QCOMPARE(w.BeatDisplay->text(), QString::number(bpm));
    }

    void beatPeriod_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<int>("ms");
        const std::pair<int, int> rows[] = {{40, 1500}, {50, 1200}, {64, 937},  {72, 833},  {91, 659},
                                            {110, 545}, {146, 410}, {189, 317}, {206, 291}, {210, 285}};
        for (auto [bpm, ms] : rows)
            QTest::addRow("%d", bpm) << bpm << ms;
    }
    void beatPeriod()
    {
        QFETCH(int, bpm);
        QFETCH(int, ms);
        QCOMPARE(TempoTable::beatPeriodMs(bpm), ms);
        // The timer takes the same period at Start.
        MainWindow& w = window();
        w.metronome.setTempo(bpm);
        start(w);
        QCOMPARE(w.beatTimer->interval(), ms);
        QVERIFY(w.beatTimer->isActive());
        QVERIFY(!w.beatTimer->isSingleShot());
    }

    // The presets lie in their ranges, and the ranges cover 40 … 210 without gap or overlap.
    void tableCoversTheTempos()
    {
        int expectedFrom = TempoTable::kSlowest;
        for (const auto& m : TempoTable::kMarkings) {
            QCOMPARE(m.from, expectedFrom);
            QVERIFY(m.preset >= m.from && m.preset <= m.to);
            expectedFrom = m.to + 1;
        }
        QCOMPARE(expectedFrom - 1, TempoTable::kFastest);
    }

    void arrows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("marking");
        QTest::newRow("up at 210 does nothing") << 210 << true << 210 << 60000 << "Prestissimo";
        QTest::newRow("down at 40 does nothing") << 40 << false << 40 << 60000 << "Largo";
        QTest::newRow("down from 210") << 210 << false << 209 << 287 << "Prestissimo";
        QTest::newRow("up from 40") << 40 << true << 41 << 1463 << "Largo";
        QTest::newRow("175 up to Presto") << 175 << true << 176 << 340 << "Presto";
        QTest::newRow("116 down to Moderato") << 116 << false << 115 << 521 << "Moderato";
    }
    void arrows()
    {
        QFETCH(int, from);
        QFETCH(bool, up);
        QFETCH(int, to);
        QFETCH(int, interval);
        QFETCH(QString, marking);
        MainWindow& w = window();
        w.metronome.setTempo(from);
        w.CheckTempo();
        QTest::mouseClick(up ? w.UpDownArrows1->upButton() : w.UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(w.metronome.tempo(), to);
        QCOMPARE(w.BeatDisplay->text(), QString::number(to));
        QCOMPARE(w.Pace->text(), marking);
        QCOMPARE(w.beatTimer->interval(), interval);
        QVERIFY(!w.beatTimer->isActive()); // a stopped metronome stays stopped
        QVERIFY(played().isEmpty());
    }

    // While running, the arrows change the period of the running train: no restart of the beat, no
    // extra click, and the next beat comes one new period after the last one.
    void arrowWhileRunningKeepsTheBeatGoing()
    {
        MainWindow& w = window();
        w.metronome.setTempo(209); // 12 660 frames a beat
        start(w);
        fireTimer1(w);
        QCOMPARE(played(), (QList<std::int64_t>{0, Mixer::framesToBeat(1, 209)}));
        driver->advance(100);
        QTest::mouseClick(w.UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(played().size(), 2);
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(w.beatTimer->interval(), 285 - 100);
        driver->advance(2 * 285);
        const std::int64_t last = Mixer::framesToBeat(1, 209);
        QCOMPARE(played(), (QList<std::int64_t>{0, last, last + Mixer::framesToBeat(1, 210), last + Mixer::framesToBeat(2, 210)}));
    }

    // Holding an arrow steps the tempo many times a second; the beat goes on, never further apart than
    // the slowest period it passed through.
    void heldArrowNeverPausesTheBeat()
    {
        MainWindow& w = window();
        start(w);
        for (int i = 0; i < 40; ++i) {
            driver->advance(33);
            QTest::mouseClick(w.UpDownArrows1->downButton(), Qt::LeftButton);
        }
        QCOMPARE(w.metronome.tempo(), 106);
        driver->advance(1000);
        // An interval is the period rounded to a frame, down or up.
        const std::int64_t slowest = Mixer::framesToBeat(1, 106) + 1;
        QVERIFY(played().size() >= 5);
        for (qsizetype i = 1; i < played().size(); ++i)
            QVERIFY2(played()[i] - played()[i - 1] <= slowest && played()[i] - played()[i - 1] >= Mixer::framesToBeat(1, 146),
                     qPrintable(QString::number(played()[i] - played()[i - 1])));
    }

    // With no stream the beat timer is the beat. An arrow step keeps its phase: the next firing comes one
    // new period after the last one, at once when that has passed, and the timer then runs at the new
    // period; so a held arrow neither moves the flash to the press nor stops the flashes and the bar.
    void arrowKeepsTheBeatTimersPhase()
    {
        MainWindow& w = window();
        driver->streamPlays = false;
        w.FlashCk->setChecked(true);
        w.beatsPerBar->setCurrentIndex(1); // two beats a bar
        start(w);
        QVERIFY(w.BlinkRect->isVisible());
        QCOMPARE(w.metronome.barPosition(), 1);
        w.Blink_Action();

        driver->advance(100);
        QTest::mouseClick(w.UpDownArrows1->downButton(), Qt::LeftButton); // 145 bpm, 413 ms
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(w.beatTimer->interval(), 413 - 100);
        QVERIFY(!w.BlinkRect->isVisible());
        fireTimer1(w);
        QVERIFY(w.BlinkRect->isVisible());
        QCOMPARE(w.metronome.barPosition(), 0);
        QCOMPARE(w.beatTimer->interval(), 413);
        QVERIFY(w.beatTimer->isActive());
        w.Blink_Action();

        // Held: a step every 33 ms. Each press leaves the timer where the last beat puts it.
        int sinceBeat = 0;
        int beats = 0;
        for (int i = 0; i < 20; ++i) {
            driver->advance(33);
            sinceBeat += 33;
            QTest::mouseClick(w.UpDownArrows1->downButton(), Qt::LeftButton);
            const int period = TempoTable::beatPeriodMs(w.metronome.tempo());
            QVERIFY(w.beatTimer->isActive());
            QCOMPARE(w.beatTimer->interval(), std::max(0, period - sinceBeat));
            if (w.beatTimer->interval() == 0) {
                w.beatTimerFired();
                QVERIFY(w.BlinkRect->isVisible());
                QCOMPARE(w.beatTimer->interval(), period);
                w.Blink_Action();
                sinceBeat = 0;
                ++beats;
            }
        }
        QVERIFY(beats >= 1);
        QCOMPARE(w.metronome.barPosition(), beats % 2);
    }

    void boxClick_data()
    {
        QTest::addColumn<int>("startBpm");
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("bpm");
        QTest::newRow("stopped, Largo") << 146 << false << 0 << 50;
        QTest::newRow("stopped, Prestissimo") << 146 << false << 7 << 206;
        QTest::newRow("running, Larghetto") << 146 << true << 1 << 64;
        QTest::newRow("running, Presto") << 100 << true << 6 << 189;
        QTest::newRow("box of the tempo resets to its preset") << 120 << false << 5 << 146;
        QTest::newRow("running, box of the tempo") << 120 << true << 5 << 146;
    }
    void boxClick()
    {
        QFETCH(int, startBpm);
        QFETCH(bool, running);
        QFETCH(int, box);
        QFETCH(int, bpm);
        MainWindow& w = window();
        w.metronome.setTempo(startBpm);
        w.CheckTempo();
        if (running) {
            start(w);
            fireTimer1(w);
        }
        const int before = played().size();
        driver->advance(50);
        const std::int64_t clickedAt = driver->heard;
        QTest::mouseClick(w.Canvases[box], Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(w.metronome.tempo(), bpm);
        QCOMPARE(highlightedBox(w), box);
        QCOMPARE(w.Pace->text(), QString::fromLatin1(TempoTable::kMarkings[box].name));
        QCOMPARE(w.BeatDisplay->text(), QString::number(bpm));
        driver->advance(1);
        if (!running) {
            QCOMPARE(played().size(), 0);
            QVERIFY(!w.beatTimer->isActive());
            QVERIFY(!w.beatStart->isPending());
            // The next Start beats at the new tempo.
            start(w);
            QCOMPARE(w.beatTimer->interval(), TempoTable::beatPeriodMs(bpm));
            return;
        }
        // An immediate beat at the moment of the click, then the new tempo from there.
        QCOMPARE(played().size(), before + 1);
        QCOMPARE(played().last(), clickedAt);
        QVERIFY(w.beatStart->isPending());
        w.beatStart->runPending();
        QCOMPARE(w.beatTimer->interval(), TempoTable::beatPeriodMs(bpm));
        fireTimer1(w);
        QCOMPARE(played().last(), clickedAt + Mixer::framesToBeat(1, bpm));
    }

    // The boxes do not react in tune-up mode: the disabled panel keeps the clicks from them.
    void boxesAndArrowsIgnoredInTuneUpMode()
    {
        MainWindow& w = window();
        w.TuneUpMode->click();
        QTest::mouseClick(w.Canvases[0], Qt::LeftButton, {}, QPoint(50, 10));
        QTest::mouseClick(w.UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(w.metronome.tempo(), 146);
        QCOMPARE(w.Pace->text(), QStringLiteral("Allegro"));
    }

    void startBeatsAtOnceAndThenEveryPeriod_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::newRow("40") << 40;
        QTest::newRow("146") << 146;
        QTest::newRow("210") << 210;
    }
    void startBeatsAtOnceAndThenEveryPeriod()
    {
        QFETCH(int, bpm);
        MainWindow& w = window();
        w.metronome.setTempo(bpm);
        driver->advance(3);
        const std::int64_t startedAt = driver->heard;
        w.StartL->click();
        QVERIFY(w.metronome.started());
        driver->advance(1);
        QCOMPARE(played(), QList<std::int64_t>{startedAt});
        // The timer is switched on by the beat thread, once the Start handler has returned.
        QVERIFY(!w.beatTimer->isActive());
        w.beatStart->runPending();
        const int period = TempoTable::beatPeriodMs(bpm);
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(w.beatTimer->interval(), period);
        // The timer's firings do not place the beats: the train does, on the frame.
        for (int k = 1; k <= 20; ++k)
            fireTimer1(w);
        QCOMPARE(played().size(), 21);
        for (int k = 0; k <= 20; ++k)
            QCOMPARE(played()[k], startedAt + Mixer::framesToBeat(k, bpm));
        w.StopL->click();
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(!w.metronome.started());
        driver->advance(3000);
        QCOMPARE(played().size(), 21);
    }

    // Two presses give two immediate beats and one running timer, counted from the second press; a
    // firing of the timer from before the second press's run is no beat.
    void startTwice()
    {
        MainWindow& w = window();
        w.metronome.setTempo(210);
        start(w);
        driver->advance(200);
        w.StartL->click();
        driver->advance(85); // the old timer fires before the beat thread has run
        w.beatTimerFired();
        QCOMPARE(played().size(), 2);
        const std::int64_t third = driver->heard;
        w.StartL->click(); // pressed again before the run: still one run
        w.beatStart->runPending();
        QVERIFY(!w.beatStart->isPending());
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(w.findChildren<QTimer*>(QStringLiteral("Timer1")).size(), 1);
        fireTimer1(w);
        QCOMPARE(played(), (QList<std::int64_t>{0, 8820, third, third + Mixer::framesToBeat(1, 210)}));
    }

    // The flash shows when the beat is heard: the stream's clock says so. Without a stream the beat
    // timer's firing is the beat.
    void flashInsteadOfClick_data()
    {
        QTest::addColumn<bool>("streamPlays");
        QTest::newRow("stream plays") << true;
        QTest::newRow("no stream") << false;
    }
    void flashInsteadOfClick()
    {
        QFETCH(bool, streamPlays);
        MainWindow& w = window();
        driver->streamPlays = streamPlays;
        // One beat: the timer's firing, or the heard-beat timer set for it.
        auto beat = [&] {
            if (streamPlays) {
                driver->advance(w.BeatHeard->interval());
                w.BeatHeard_Action();
            } else {
                fireTimer1(w);
            }
        };
        w.FlashCk->setChecked(true);
        start(w);
        QVERIFY(w.BlinkRect->isVisible());
        QVERIFY(w.Blink->isActive());
        QVERIFY(w.Blink->isSingleShot());
        QCOMPARE(w.Blink->interval(), 50);
        w.Blink_Action();
        QVERIFY(!w.BlinkRect->isVisible());
        if (streamPlays) {
            QVERIFY(w.BeatHeard->isSingleShot());
            QVERIFY(w.BeatHeard->isActive());
            QCOMPARE(w.BeatHeard->interval(), 410);
        }
        beat();
        QVERIFY(w.BlinkRect->isVisible());
        QVERIFY(played().isEmpty());

        // Unchecked while running: the next beat clicks, on the same count, without a restart.
        w.Blink_Action();
        driver->advance(10);
        w.FlashCk->setChecked(false);
        QVERIFY(!w.beatStart->isPending());
        driver->advance(402);
        w.beatTimerFired();
        QVERIFY(!w.BlinkRect->isVisible());
        QCOMPARE(played(), QList<std::int64_t>{Mixer::framesToBeat(2, 146)});
        driver->advance(10);
        w.FlashCk->setChecked(true);
        driver->advance(410);
        QCOMPARE(played().size(), 1);
    }

    // Start left the first beat to a playing stream, and the new stream meant to sound it could not
    // open: the window shows the beat itself when it finds no stream, an accent, and counts on from it.
    void firstFlashWhenTheStreamStops()
    {
        MainWindow& w = window();
        w.FlashCk->setChecked(true);
        w.beatsPerBar->setCurrentIndex(3);
        driver->holdCommands = true;
        start(w);
        QVERIFY(!w.BlinkRect->isVisible());
        QVERIFY(w.BeatHeard->isActive());
        w.BeatHeard_Action(); // the new stream is still opening
        QVERIFY(!w.BlinkRect->isVisible());
        driver->streamPlays = false;
        w.BeatHeard_Action();
        QVERIFY(w.BlinkRect->isVisible());
        QCOMPARE(w.Blink->interval(), 150);
        w.Blink_Action();
        fireTimer1(w);
        QVERIFY(w.BlinkRect->isVisible());
        QCOMPARE(w.Blink->interval(), 50);
    }

    // Stop while the bar shows: the bar still goes 50 ms after it came, and no beat follows.
    void stopDuringFlash()
    {
        MainWindow& w = window();
        driver->streamPlays = false;
        w.FlashCk->setChecked(true);
        start(w);
        w.StopL->click();
        QVERIFY(!w.metronome.started());
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(!w.BeatHeard->isActive());
        QVERIFY(w.BlinkRect->isVisible());
        QVERIFY(w.Blink->isActive());
        w.Blink_Action();
        QVERIFY(!w.BlinkRect->isVisible());
        QVERIFY(played().isEmpty());
    }

    // A Stop, or Tune-up Mode, that comes before the beat thread has run: the run must not switch the
    // timer back on.
    void stopBeforeTheThreadRuns()
    {
        MainWindow& w = window();
        w.StartL->click();
        w.StopL->click();
        w.beatStart->runPending();
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(!w.metronome.started());

        w.StartL->click();
        driver->advance(100);
        w.TuneUpMode->click();
        w.beatStart->runPending();
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(w.metronome.started()); // silent, yet started
        const auto clicks = played();
        driver->advance(2000);
        QCOMPARE(played(), clicks);
    }

    // Tune-up mode silences a running metronome yet leaves it started: back in metronome mode it stays
    // silent until Start or a box click, which restarts it at once.
    void tuneUpModeSilencesAndABoxRestarts()
    {
        MainWindow& w = window();
        start(w);
        fireTimer1(w);
        driver->advance(10);
        w.TuneUpMode->click();
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(w.metronome.started());
        w.MetronomeMode->click();
        QVERIFY(!w.beatTimer->isActive());
        QVERIFY(!w.beatStart->isPending());
        driver->advance(5000);
        QCOMPARE(played().size(), 2);

        const std::int64_t clickedAt = driver->heard;
        QTest::mouseClick(w.Canvases[6], Qt::LeftButton, {}, QPoint(50, 10));
        driver->advance(1);
        QCOMPARE(played().size(), 3);
        QCOMPARE(played().last(), clickedAt);
        w.beatStart->runPending();
        QVERIFY(w.beatTimer->isActive());
        QCOMPARE(w.beatTimer->interval(), 317);
    }

    // With no sound server a notice says so in the window's free space, from Start on, and goes when
    // sound returns.
    void noSoundNotice()
    {
        MainWindow& w = window();
        driver->streamPlays = false;
        driver->noServer = true;
        QVERIFY(!w.noSoundNotice->isVisibleTo(&w));
        start(w);
        QVERIFY(w.noSoundNotice->isVisibleTo(&w));
        QVERIFY(!w.noSoundNotice->text().isEmpty());
        const QRect place(w.noSoundNotice->mapTo(w.client(), QPoint(0, 0)), w.noSoundNotice->size());
        QVERIFY(w.client()->rect().contains(place));
        for (QWidget* panel : {static_cast<QWidget*>(w.GroupBox1), static_cast<QWidget*>(w.GroupBox2)})
            QVERIFY(!place.intersects(panel->geometry()));
        fireTimer1(w);
        QVERIFY(w.noSoundNotice->isVisibleTo(&w));
        driver->noServer = false;
        fireTimer1(w);
        QVERIFY(!w.noSoundNotice->isVisibleTo(&w));
    }

    void boxesDrawTheirMarkings()
    {
        MainWindow& w = window();
        for (int box = 0; box < 8; ++box) {
            Canvas* canvas = w.Canvases[box];
            QCOMPARE(canvas->size(), QSize(100, 20));
            QImage image(canvas->size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            w.Canvas_Paint(box, painter);
            painter.end();
            // Ink only from the name's x on, and nothing below the baseline's descenders.
            int left = 100;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 100; ++x)
                    if (qAlpha(image.pixel(x, y)) > 0)
                        left = std::min(left, x);
            QVERIFY2(left >= TempoTable::kMarkings[box].nameX && left <= TempoTable::kMarkings[box].nameX + 3,
                     qPrintable(QStringLiteral("box %1 starts at %2").arg(box).arg(left)));
        }
    }
};

QTEST_MAIN(TestMetronome)
#include "tst_metronome.moc"
