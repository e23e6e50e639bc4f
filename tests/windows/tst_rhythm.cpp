// The Rhythm window: its beat cells stepped from the keyboard and read by a screen reader, the meter
// presets and the grouping, swing for 2 and 4 clicks a beat only, the main window's beats-per-bar box in
// step with it both ways, the user's sound file (one that cannot be used keeps the sound), the flash
// following the levels, and the click track written to a file.
#include "app/App.h"
#include "frame/ProgramMenu.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/ClickTrack.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "rhythm/BeatCell.h"
#include "rhythm/RhythmWindow.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundDriver.h"
#include "support/KeyboardChecks.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestRhythm : public QObject {
    Q_OBJECT

    std::optional<CleanPreferences> m_preferences;
    std::optional<FakePlatform> m_platform;
    std::unique_ptr<OfflineDriver> m_driver;

    // The program started, and the Rhythm window opened from its menu.
    RhythmWindow& openWindow()
    {
        App::instance().start();
        App::instance().programMenu().item(QStringLiteral("MetronomeRhythmAndSound"))->trigger();
        RhythmWindow& w = App::instance().rhythmWindow();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("the Rhythm window did not show");
        return w;
    }
    static RhythmChoice& choice() { return App::instance().rhythmChoice(); }

private slots:
    void init()
    {
        RecordingOutput::install();
        m_preferences.emplace();
        m_platform.emplace();
        m_driver = std::make_unique<OfflineDriver>();
        SoundDriver::install(m_driver.get());
    }
    void cleanup()
    {
        App::instance().quitProgram();
        resetProgram();
        MetronomeSounds::setFileReader({});
        RhythmWindow::setTrackWriter({});
        SoundDriver::install(nullptr);
        m_driver.reset();
        m_platform.reset();
        m_preferences.reset();
    }

    // Tab reaches the cells of the bar's beats, and only those; Space steps the focused cell's level, and
    // its name and tooltip say the level.
    void cellsFromTheKeyboard()
    {
        RhythmWindow& w = openWindow();
        choice().setRhythm(*Rhythm::grouped({2, 2, 3}));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.rhythmBeats->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.rhythmBeats));
        const QList<QWidget*> round = KeyboardChecks::tabRound(&w);
        QList<QWidget*> cells;
        for (QWidget* control : round)
            if (qobject_cast<BeatCell*>(control))
                cells << control;
        QCOMPARE(cells.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(cells[i], w.beatCells[i]);
        // The order on screen: the bar's fields, its cells, then the subdivisions, the sound, the track.
        QVERIFY(round.indexOf(w.grouping) < round.indexOf(w.beatCells[0]));
        QVERIFY(round.indexOf(w.beatCells[6]) < round.indexOf(w.subdivisions));
        QVERIFY(round.indexOf(w.volume) < round.indexOf(w.exportButton));

        BeatCell* third = w.beatCells[2];
        while (QApplication::focusWidget() != third)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QAccessible::queryAccessibleInterface(third)->text(QAccessible::Name), QStringLiteral("Beat 3 of 7, strong"));
        QCOMPARE(third->toolTip(), QStringLiteral("Strong (\u22126 dB)"));
        const QString expected[] = {"normal", "soft", "silent", "accent", "strong"};
        const QString tips[] = {"Normal (0 dB)", "Soft (\u221212 dB)", "Silent", "Accent (0 dB)", "Strong (\u22126 dB)"};
        for (int step = 0; step < 5; ++step) {
            QTest::keyClick(third, Qt::Key_Space);
            QCOMPARE(third->accessibleName(), QStringLiteral("Beat 3 of 7, ") + expected[step]);
            QCOMPARE(third->toolTip(), tips[step]);
            QCOMPARE(BeatLevels::name(choice().rhythm().levels[2]), expected[step]);
            QCOMPARE(QApplication::focusWidget(), third); // the focus stays to step again
        }
        // A click steps it too; the other beats keep theirs.
        QTest::mouseClick(w.beatCells[0], Qt::LeftButton);
        QCOMPARE(choice().rhythm().levelsText(), QStringLiteral("s,n,s,n,s,n,n"));
    }

    void presetsAndGrouping_data()
    {
        QTest::addColumn<QString>("meter"); // chosen from the presets first ("" for none)
        QTest::addColumn<QString>("typed"); // then typed in the grouping field ("" for none)
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("levels");
        QTest::newRow("7/8") << "7/8" << "" << true << "2+2+3" << "a,n,s,n,s,n,n";
        QTest::newRow("6/8") << "6/8" << "" << true << "3+3" << "a,n,n,s,n,n";
        QTest::newRow("4/4") << "4/4" << "" << true << "4" << "a,n,n,n";
        QTest::newRow("12/8") << "12/8" << "" << true << "3+3+3+3" << "a,n,n,s,n,n,s,n,n,s,n,n";
        QTest::newRow("typed 2+2+2+3") << "" << "2+2+2+3" << true << "2+2+2+3" << "a,n,s,n,s,n,s,n,n";
        QTest::newRow("typed with spaces") << "" << " 3 + 2 " << true << "3+2" << "a,n,n,s,n";
        QTest::newRow("a letter") << "5/4" << "2+x" << false << "3+2" << "a,n,n,s,n";
        QTest::newRow("more than 12") << "5/4" << "6+7" << false << "3+2" << "a,n,n,s,n";
        QTest::newRow("a zero group") << "5/4" << "0+3" << false << "3+2" << "a,n,n,s,n";
        QTest::newRow("empty") << "5/4" << " " << false << "3+2" << "a,n,n,s,n";
        QTest::newRow("trailing plus") << "5/4" << "3+" << false << "3+2" << "a,n,n,s,n";
    }
    void presetsAndGrouping()
    {
        QFETCH(QString, meter);
        QFETCH(QString, typed);
        QFETCH(bool, good);
        QFETCH(QString, groups);
        QFETCH(QString, levels);
        RhythmWindow& w = openWindow();
        MainWindow& main = MainWindow::ref();
        if (!meter.isEmpty())
            w.meter->setCurrentIndex(w.meter->findText(meter));
        if (!typed.isEmpty()) {
            w.grouping->setText(typed);
            QCOMPARE(w.applyGrouping(), good);
        }
        QCOMPARE(choice().rhythm().groupsText(), groups);
        QCOMPARE(choice().rhythm().levelsText(), levels);
        QCOMPARE(w.rhythmBeats->value(), choice().rhythm().beats);
        QCOMPARE(main.beatsPerBar->currentIndex() + 1, choice().rhythm().beats);
        QCOMPARE(w.groupingMessage->isVisible(), !good);
        if (good) {
            QCOMPARE(w.grouping->text(), groups);
        } else {
            QVERIFY2(w.groupingMessage->text().contains(typed.trimmed()) && w.groupingMessage->text().contains("2+2+3"),
                     qPrintable(w.groupingMessage->text()));
            QCOMPARE(w.grouping->accessibleDescription(), w.groupingMessage->text());
            QCOMPARE(m_platform->messages, QStringList()); // told in the window, no box
        }
        // The meter box shows the preset the bar matches.
        const QString shown = w.meter->currentText();
        QCOMPARE(shown == u"Custom", groups == u"2+2+2+3");
    }

    // A number typed in the beats box applies once complete: "12" does not pass through a bar of one
    // beat, so the levels set stay.
    void typedBeatsApplyWhole()
    {
        RhythmWindow& w = openWindow();
        w.meter->setCurrentIndex(w.meter->findText(QStringLiteral("4/4")));
        w.beatCells[1]->click(); // soft
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.rhythmBeats->setFocus();
        QTest::keyClick(w.rhythmBeats, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.rhythmBeats, QStringLiteral("12"));
        QCOMPARE(choice().rhythm().beats, 4);
        QTest::keyClick(w.rhythmBeats, Qt::Key_Return);
        QCOMPARE(choice().rhythm().beats, 12);
        QCOMPARE(choice().rhythm().levelsText(), QStringLiteral("a,w,n,n,n,n,n,n,n,n,n,n"));
    }

    // The same grouping again (the field left without a change) keeps levels set by hand.
    void sameGroupingKeepsLevels()
    {
        RhythmWindow& w = openWindow();
        w.meter->setCurrentIndex(w.meter->findText(QStringLiteral("7/8")));
        w.beatCells[6]->click();
        const Rhythm set = choice().rhythm();
        QVERIFY(w.applyGrouping());
        QCOMPARE(choice().rhythm(), set);
    }

    void swingOnlyForTwoAndFour_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<bool>("swings");
        for (int n = 1; n <= 6; ++n)
            QTest::addRow("%d", n) << n << (n == 2 || n == 4);
    }
    void swingOnlyForTwoAndFour()
    {
        QFETCH(int, clicks);
        QFETCH(bool, swings);
        RhythmWindow& w = openWindow();
        w.subdivisions->setValue(clicks);
        QCOMPARE(choice().rhythm().subdivisions, clicks);
        QCOMPARE(w.swing->isEnabled(), swings);
        QCOMPARE(w.swingLabel->isEnabled(), swings);
        if (swings) {
            w.swing->setValue(66);
            QCOMPARE(choice().rhythm().swing, 66);
            QCOMPARE(w.swingValue->text(), QStringLiteral("66 %"));
        }
    }

    // The main window's box and the Rhythm window's bar follow each other.
    void boxInStepBothWays()
    {
        RhythmWindow& w = openWindow();
        MainWindow& main = MainWindow::ref();
        main.beatsPerBar->setCurrentIndex(4); // 5 beats
        QCOMPARE(choice().rhythm().beats, 5);
        QCOMPARE(w.rhythmBeats->value(), 5);
        int shown = 0;
        for (BeatCell* cell : w.beatCells)
            shown += cell->isVisibleTo(&w);
        QCOMPARE(shown, 5);
        QCOMPARE(main.metronome.beatsPerBar(), 5);

        w.rhythmBeats->setValue(7);
        QCOMPARE(main.beatsPerBar->currentText(), QStringLiteral("7"));
        QCOMPARE(main.metronome.beatsPerBar(), 7);
        w.meter->setCurrentIndex(w.meter->findText(QStringLiteral("3/4")));
        QCOMPARE(main.beatsPerBar->currentText(), QStringLiteral("3"));
        // A level set by hand stays when the box adds a beat.
        w.beatCells[1]->click(); // normal → soft
        main.beatsPerBar->setCurrentIndex(3);
        QCOMPARE(choice().rhythm().levelsText(), QStringLiteral("a,w,n,n"));
    }

    // The accent flashes long, other levels short, a silent beat not at all, whether a stream tells the
    // beats or the window counts them; a new bar from the Rhythm window while it beats comes in at the
    // bar's end.
    void flashFollowsTheLevels_data()
    {
        QTest::addColumn<bool>("streamPlays");
        QTest::newRow("stream plays") << true;
        QTest::newRow("no stream") << false;
    }
    void flashFollowsTheLevels()
    {
        QFETCH(bool, streamPlays);
        openWindow();
        m_driver->streamPlays = streamPlays;
        MainWindow& main = MainWindow::ref();
        main.tapClock = [this] { return std::llround(double(m_driver->heard) / 44.1); };
        Rhythm r = Rhythm::standard(4);
        r.levels = {BeatLevel::Accent, BeatLevel::Silent, BeatLevel::Soft, BeatLevel::Strong};
        choice().setRhythm(r);
        main.FlashCk->setChecked(true);
        const auto seen = [&main]() -> QChar {
            if (main.BlinkRect->isHidden())
                return u'-';
            const QChar c = main.Blink->interval() == 150 ? u'A' : u'.';
            main.Blink_Action();
            return c;
        };
        const auto beat = [&]() -> QChar {
            if (streamPlays) {
                m_driver->advance(main.BeatHeard->interval());
                main.BeatHeard_Action();
            } else {
                m_driver->advance(main.beatTimer->interval() + 1);
                main.beatTimerFired();
            }
            return seen();
        };
        main.StartL->click();
        main.beatStart->runPending();
        QString flashes = seen();
        for (int i = 0; i < 5; ++i)
            flashes += beat();
        QCOMPARE(flashes, QStringLiteral("A-..A-"));
        // Mid-bar, a new bar: the old one's last two beats, then the new one.
        r.levels = {BeatLevel::Silent, BeatLevel::Accent, BeatLevel::Accent, BeatLevel::Accent};
        choice().setRhythm(r);
        for (int i = 0; i < 5; ++i)
            flashes += beat();
        QCOMPARE(flashes, QStringLiteral("A-..A-..-AA"));
        if (streamPlays)
            return; // with a stream, the bar the train says it plays
        // A bar of another length: counted in it from its first beat on, the old bar ending first.
        Rhythm three = Rhythm::standard(3);
        three.levels[1] = BeatLevel::Silent;
        choice().setRhythm(three);
        QCOMPARE(main.beatsPerBar->currentText(), QStringLiteral("3"));
        flashes.clear();
        for (int i = 0; i < 7; ++i)
            flashes += beat();
        QCOMPARE(flashes, QStringLiteral("AA-.A-."));
    }

    // A file that cannot be read, is too long or is silent: told with its name and why; the sound in
    // use stays and the box shows it. A good file is taken and shown by its name.
    void userSoundFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("why");
        QTest::newRow("too long") << "/music/long roll.wav" << false << "it lasts 3.5 s; a click may last 2 s";
        QTest::newRow("cannot be read") << "/music/notes.txt" << false << "File contains data in an unknown format";
        QTest::newRow("silent") << "/music/quiet.flac" << false << "it is silent";
        QTest::newRow("good") << "/music/cowbell.ogg" << true << "";
        QTest::newRow("cancelled") << "" << false << "";
    }
    void userSoundFile()
    {
        QFETCH(QString, file);
        QFETCH(bool, taken);
        QFETCH(QString, why);
        QStringList read;
        MetronomeSounds::setFileReader([&read](const QString& path, QString* error) -> std::optional<std::vector<float>> {
            read << path;
            if (path.contains(u"long")) {
                *error = QStringLiteral("it lasts 3.5 s; a click may last 2 s");
                return std::nullopt;
            }
            if (path.contains(u"notes")) {
                *error = QStringLiteral("File contains data in an unknown format");
                return std::nullopt;
            }
            if (path.contains(u"quiet"))
                return std::vector<float>(2000, 0.0f);
            return std::vector<float>{0.5f, 0.25f, -0.1f};
        });
        RhythmWindow& w = openWindow();
        w.beatSound->setCurrentIndex(w.beatSound->findData(QStringLiteral("rim")));
        QCOMPARE(choice().beatSound(), QStringLiteral("rim"));
        m_platform->fileAnswer = file;
        w.beatSound->setCurrentIndex(w.beatSound->count() - 1); // Other File…
        QCOMPARE(m_platform->fileDialogs.size(), 1);
        QCOMPARE(read, file.isEmpty() ? QStringList() : QStringList{file});
        if (taken) {
            QCOMPARE(choice().beatSound(), file);
            QCOMPARE(w.beatSound->currentText(), QStringLiteral("cowbell.ogg"));
            QVERIFY(m_platform->messages.isEmpty());
        } else {
            QCOMPARE(choice().beatSound(), QStringLiteral("rim"));
            QCOMPARE(w.beatSound->currentText(), QStringLiteral("Rim"));
            if (file.isEmpty()) {
                QVERIFY(m_platform->messages.isEmpty());
            } else {
                QCOMPARE(m_platform->messages.size(), 1);
                QVERIFY2(m_platform->messages[0].contains(file) && m_platform->messages[0].contains(why)
                             && m_platform->messages[0].contains("The sound in use stays"),
                         qPrintable(m_platform->messages[0]));
            }
        }
    }

    // A file chosen in an earlier run is read when the metronome first starts; one gone since is told
    // after the Start, and the default sound plays; the choice is kept for when the file is back.
    void chosenFileGoneSinceLastRun()
    {
        MetronomeSounds::setFileReader([](const QString&, QString* error) -> std::optional<std::vector<float>> {
            *error = QStringLiteral("No such file or directory");
            return std::nullopt;
        });
        App::instance().start();
        choice().setBeatSound(QStringLiteral("/gone/click.wav")); // as read from the file
        MainWindow& main = MainWindow::ref();
        main.StartL->click();
        main.beatStart->runPending();
        QVERIFY(m_platform->messages.isEmpty()); // the Start does not wait for the message
        QTRY_COMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages[0].contains(QStringLiteral("/gone/click.wav")));
        QCOMPARE(choice().beatSound(), QStringLiteral("/gone/click.wav"));
        m_driver->advance(10);
        QCOMPARE(m_driver->played().size(), 1); // it plays all the same
        main.StopL->click();
        main.StartL->click();
        main.beatStart->runPending();
        QCoreApplication::processEvents();
        QCOMPARE(m_platform->messages.size(), 1); // told once
    }

    // A real file that is no sound, read the program's own way: told, and the sound stays.
    void realBadFileKeepsTheSound()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("not a sound.wav"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF, but no more than words\n");
        file.close();
        RhythmWindow& w = openWindow();
        m_platform->fileAnswer = path;
        w.subdivisionSound->setCurrentIndex(w.subdivisionSound->count() - 1);
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY2(m_platform->messages[0].contains(path), qPrintable(m_platform->messages[0]));
        QCOMPARE(choice().subdivisionSound(), ClickSounds::kDefault);
        QCOMPARE(w.subdivisionSound->currentData().toString(), ClickSounds::kDefault);
    }

    // Preview: the accent, then the click, at the volume.
    void previewPlaysAccentThenClick()
    {
        openWindow();
        choice().setVolume(50);
        const ClickSounds::Pair pair = ClickSounds::sound(ClickSounds::kDefault);
        const std::vector<float> samples = App::instance().metronomeSounds().previewSamples();
        const std::size_t gap = std::max<std::size_t>(pair.accent->size(), 44100 * 2 / 5);
        QCOMPARE(samples.size(), gap + pair.normal->size());
        for (std::size_t i = 0; i < pair.accent->size(); i += 97)
            QCOMPARE(samples[i], (*pair.accent)[i] * 0.5f);
        for (std::size_t i = 0; i < pair.normal->size(); i += 97)
            QCOMPARE(samples[gap + i], (*pair.normal)[i] * 0.5f);
    }

    // Every control the keyboard reaches has a name and lies in the window, and Tab reaches them all.
    void everyControlNamedAndReachable()
    {
        RhythmWindow& w = openWindow();
        choice().setRhythm(*Rhythm::grouped({3, 3, 3, 3}));
        w.subdivisions->setValue(4); // swing enabled
        QCOMPARE(KeyboardChecks::namelessFocusable(&w), QStringList());
        QCOMPARE(KeyboardChecks::focusableOutside(&w, w.client()), QStringList());
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.rhythmBeats->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.rhythmBeats));
        const QList<QWidget*> round = KeyboardChecks::tabRound(&w);
        QList<QWidget*> expected{w.rhythmBeats, w.meter, w.grouping};
        for (BeatCell* cell : w.beatCells)
            expected << cell;
        expected << w.subdivisions << w.subdivisionLevel << w.subdivisionSound << w.swing << w.beatSound << w.preview
                 << w.volume << w.exportBars << w.exportButton << w.linkEnabled;
        QCOMPARE(round, expected);
    }

    // A volume set while the metronome plays is in the clicks rendered from the frame heard on; the
    // sounds stay as they were.
    void volumeReachesTheRunningTrain()
    {
        RhythmWindow& w = openWindow();
        MainWindow& main = MainWindow::ref();
        main.StartL->click();
        main.beatStart->runPending();
        const int period = main.beatTimer->interval();
        m_driver->advance(2.5 * period);
        QCOMPARE(m_driver->played().size(), 3);
        // At half the volume the clicks are no longer the full-height ones the driver listens for.
        w.volume->setValue(50);
        QCOMPARE(choice().volume(), 50);
        m_driver->advance(2 * period);
        QCOMPARE(m_driver->played().size(), 3);
        w.volume->setValue(100);
        m_driver->advance(2 * period);
        QCOMPARE(m_driver->played().size(), 5);
    }

    void volumeShownAndKept()
    {
        RhythmWindow& w = openWindow();
        QCOMPARE(w.volume->value(), 100);
        QCOMPARE(w.volumeValue->text(), QStringLiteral("100 %"));
        QTest::keyClick(w.volume, Qt::Key_PageDown);
        QCOMPARE(choice().volume(), 90);
        QCOMPARE(w.volumeValue->text(), QStringLiteral("90 %"));
        QCOMPARE(RhythmChoice(RhythmChoice::defaultPath()).volume(), 90);
    }

    // The click track is what the offline render gives for the bars, the main window's tempo, the
    // sounds and the volume; a bad name or a failed write is told.
    void exportClickTrack()
    {
        std::vector<float> written;
        QString writtenTo;
        RhythmWindow::setTrackWriter([&](const QString& path, const std::vector<float>& samples, QString* error) {
            if (path.contains(u"readonly")) {
                *error = QStringLiteral("Permission denied");
                return false;
            }
            writtenTo = path;
            written = samples;
            return true;
        });
        RhythmWindow& w = openWindow();
        MainWindow::ref().metronome.setTempo(120);
        w.meter->setCurrentIndex(w.meter->findText(QStringLiteral("3/4")));
        choice().setVolume(50);
        w.exportBars->setValue(2);
        m_platform->fileAnswer = QStringLiteral("/tmp/out/track"); // no extension: WAV
        w.exportButton->click();
        QCOMPARE(writtenTo, QStringLiteral("/tmp/out/track.wav"));
        const ClickTrack::Sounds sounds{*ClickSounds::sound(ClickSounds::kDefault).normal,
                                        *ClickSounds::sound(ClickSounds::kDefault).accent,
                                        *ClickSounds::sound(ClickSounds::kDefault).normal,
                                        *ClickSounds::sound(ClickSounds::kDefault).accent};
        QVERIFY(written == ClickTrack::render(choice().rhythm(), 120, 2, sounds, 0.5f));
        QVERIFY2(w.exportStatus->text().contains(QStringLiteral("Wrote 2 bars at 120 beats a minute (0:03)")),
                 qPrintable(w.exportStatus->text()));
        QVERIFY(m_platform->messages.isEmpty());

        m_platform->fileAnswer = QStringLiteral("/tmp/out/track.mp3");
        w.exportButton->click();
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages.last().contains(u".flac"));
        m_platform->fileAnswer = QStringLiteral("/readonly/track.flac");
        w.exportButton->click();
        QCOMPARE(m_platform->messages.size(), 2);
        QVERIFY(m_platform->messages.last().contains(u"/readonly/track.flac")
                && m_platform->messages.last().contains(u"Permission denied"));
        QVERIFY(w.exportStatus->text().isEmpty());
        // Too long a track is refused before anything is rendered.
        w.exportBars->setValue(999);
        MainWindow::ref().metronome.setTempo(40);
        m_platform->fileAnswer = QStringLiteral("/tmp/out/long.wav");
        writtenTo.clear();
        w.exportButton->click();
        QCOMPARE(m_platform->messages.size(), 3);
        QVERIFY(writtenTo.isEmpty());
    }

    // With a practice set-up in use, the track is what a Start plays: here a bar counted in, then the
    // speed trainer's steps.
    void exportPractice()
    {
        std::vector<float> written;
        RhythmWindow::setTrackWriter([&](const QString&, const std::vector<float>& samples, QString*) {
            written = samples;
            return true;
        });
        RhythmWindow& w = openWindow();
        PracticeSetup setup;
        setup.countIn = {1, false};
        setup.trainer = {true, 100, 110, 5, 1};
        App::instance().practiceChoice().setSetup(setup);
        MainWindow::ref().metronome.setTempo(120);
        w.meter->setCurrentIndex(w.meter->findText(QStringLiteral("3/4")));
        w.exportBars->setValue(4);
        m_platform->fileAnswer = QStringLiteral("/tmp/out/practice.wav");
        w.exportButton->click();
        const ClickTrack::Sounds sounds{*ClickSounds::sound(ClickSounds::kDefault).normal,
                                        *ClickSounds::sound(ClickSounds::kDefault).accent,
                                        *ClickSounds::sound(ClickSounds::kDefault).normal,
                                        *ClickSounds::sound(ClickSounds::kDefault).accent};
        const PracticePlan plan(120, choice().rhythm(), setup);
        QVERIFY(!written.empty());
        QVERIFY(written == ClickTrack::render(plan, 4, sounds, 1.0f, ClickSounds::counts()));
        // Bar lines: three beats counted in at 100, then bars at 100, 105 and 110 (three beats at 110 being
        // 72163.6 frames, 72164).
        QCOMPARE(ClickTrack::planFrames(plan, 4), 79380 + 79380 + 75600 + 72164);
        QVERIFY2(w.exportStatus->text().contains(QStringLiteral("Wrote 4 bars of the practice set-up")),
                 qPrintable(w.exportStatus->text()));
        QVERIFY(m_platform->messages.isEmpty());
    }
};

QTEST_MAIN(TestRhythm)
#include "tst_rhythm.moc"
