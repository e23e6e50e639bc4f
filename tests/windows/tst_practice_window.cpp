// The Practice window: the set-up its controls edit and keep, the plans a Start plays from it (the
// trainer's tempos on the bar lines, the count-in and muted bars in the flash), and tempo maps opened,
// refused and jumped through.
#include "logic/metronome/Practice.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/PracticeMap.h"
#include "logic/metronome/RhythmChoice.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/Mixer.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "practice/PracticeWindow.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundDriver.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

class TestPracticeWindow : public QObject {
    Q_OBJECT

    std::optional<CleanPreferences> prefs;
    std::optional<FakePlatform> platform;
    std::unique_ptr<OfflineDriver> driver;
    std::unique_ptr<PracticeChoice> choice;
    std::unique_ptr<PracticeMap> practice;
    QPointer<PracticeWindow> window;

    QString choicePath() const { return prefs->folder() + QStringLiteral("/practice.txt"); }
    QString writeFile(const QString& name, const QByteArray& text) const
    {
        const QString path = prefs->folder() + u'/' + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qWarning("cannot write %s", qPrintable(path));
        return path;
    }
    // The main window playing the practice set-up, the Practice window showing its beats.
    MainWindow& mainWindow()
    {
        MainWindow& w = MainWindow::ref();
        w.usePractice(*practice);
        connect(&w, &MainWindow::beatShown, window, &PracticeWindow::showBeat, Qt::UniqueConnection);
        connect(&w, &MainWindow::beatsStopped, window, &PracticeWindow::showStopped, Qt::UniqueConnection);
        return w;
    }
    void start(MainWindow& w)
    {
        w.StartL->click();
        w.beatStart->runPending();
    }
    // Moves the clock on as the heard-beat timer fires until the next beat is shown.
    void nextBeat(MainWindow& w)
    {
        w.Blink_Action();
        int shown = 0;
        const QMetaObject::Connection counting = connect(&w, &MainWindow::beatShown, this, [&shown] { ++shown; });
        for (int firing = 0; firing < 1000 && shown == 0; ++firing) {
            QVERIFY(w.BeatHeard->isActive());
            driver->advance(w.BeatHeard->interval() + 1);
            w.BeatHeard_Action();
        }
        disconnect(counting);
        QCOMPARE(shown, 1);
    }
    // The flash of the beat shown now: 'A' an accent's long one, '.' a beat's short one, '-' none.
    static QChar flashShown(const MainWindow& w)
    {
        if (!w.BlinkRect->isVisible())
            return u'-';
        return w.Blink->interval() == 150 ? u'A' : u'.';
    }

private slots:
    void init()
    {
        prefs.emplace();
        platform.emplace();
        RecordingOutput::install();
        driver = std::make_unique<OfflineDriver>();
        SoundDriver::install(driver.get());
        choice = std::make_unique<PracticeChoice>(choicePath());
        practice = std::make_unique<PracticeMap>(*choice);
        window = new PracticeWindow(*practice);
    }
    void cleanup()
    {
        delete window;
        resetProgram();
        practice.reset();
        choice.reset();
        SoundDriver::install(nullptr);
        driver.reset();
        platform.reset();
        prefs.reset();
    }

    // Every control edits the set-up at once, the file keeps it, and a window made on it later shows it.
    void controlsEditTheSetup()
    {
        QCOMPARE(window->playStatus->text(), QStringLiteral("Not playing."));
        QVERIFY(!window->countInVoice->isEnabled()); // no count-in, no voice to choose
        QVERIFY(!window->trainerFrom->isEnabled());
        window->countInBars->setValue(2);
        window->countInVoice->setCurrentIndex(1);
        window->trainerOn->setChecked(true);
        window->trainerFrom->setValue(90);
        window->trainerTo->setValue(130);
        window->trainerStep->setValue(7);
        window->trainerEvery->setValue(3);
        window->gapsPlay->setValue(3);
        window->gapsMute->setValue(1);
        window->gapsRandom->setValue(25);
        window->flashMuted->setChecked(false);
        QVERIFY(window->countInVoice->isEnabled());
        QVERIFY(window->trainerFrom->isEnabled());

        PracticeSetup expected;
        expected.countIn = {2, false};
        expected.trainer = {true, 90, 130, 7, 3};
        expected.gaps.play = 3;
        expected.gaps.mute = 1;
        expected.gaps.randomPercent = 25;
        expected.gaps.flashMuted = false;
        QCOMPARE(choice->setup(), expected);

        PracticeChoice kept(choicePath());
        QCOMPARE(kept.setup(), expected);
        PracticeMap keptMap(kept);
        PracticeWindow shown(keptMap);
        QCOMPARE(shown.countInBars->value(), 2);
        QCOMPARE(shown.countInVoice->currentIndex(), 1);
        QVERIFY(shown.trainerOn->isChecked());
        QCOMPARE(shown.trainerTo->value(), 130);
        QCOMPARE(shown.trainerEvery->value(), 3);
        QCOMPARE(shown.gapsRandom->value(), 25);
        QVERIFY(!shown.flashMuted->isChecked());
    }

    // With the trainer on, the bar lines fall at its tempos: two bars of one beat at each step, then
    // the target held; the window tells the tempo heard and the next step.
    void trainerStepsOnBarLines()
    {
        window->trainerOn->setChecked(true);
        window->trainerFrom->setValue(100);
        window->trainerTo->setValue(110);
        window->trainerStep->setValue(5);
        window->trainerEvery->setValue(2);
        MainWindow& w = mainWindow();
        start(w);
        driver->advance(4000);
        // 100 bpm: 26 460 frames a beat, 105: 25 200, 110: 24 054.5 (a run from its first bar line).
        const QList<std::int64_t> expected{0, 26460, 52920, 78120, 103320, 127375, 151429};
        QCOMPARE(driver->played().mid(0, expected.size()), expected);

        // The window follows the beats heard.
        w.StopL->click();
        QCOMPARE(window->playStatus->text(), QStringLiteral("Not playing."));
        driver = std::make_unique<OfflineDriver>();
        SoundDriver::install(driver.get());
        start(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Now 100 bpm \u00b7 105 bpm from bar 3"));
        nextBeat(w);
        nextBeat(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Now 105 bpm \u00b7 110 bpm from bar 5"));
        nextBeat(w);
        nextBeat(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Now 110 bpm \u00b7 holding"));
    }

    // Bars muted at random are others at every Start.
    void randomMutedBarsChangeAtEveryStart()
    {
        window->gapsRandom->setValue(50);
        const auto mutedBars = [this] {
            const std::shared_ptr<const BarPlan> plan = practice->plan(120, Rhythm::standard(4));
            QString bars;
            for (int bar = 0; bar < 64; ++bar)
                bars += plan->bar(bar).muted ? u'-' : u'x';
            return bars;
        };
        const QString first = mutedBars();
        QVERIFY(first.contains(u'-') && first.contains(u'x'));
        QVERIFY(mutedBars() != first);
    }

    // The sounds the main window gives the mixer at a Start hold the spoken counts: a spoken count-in
    // says "one", "two", … on its beats.
    void spokenCountInIsSaid()
    {
        RhythmChoice rhythm;
        MetronomeSounds sounds(rhythm);
        Mixer mix;
        sounds.prepare(mix);
        PracticeSetup setup;
        setup.countIn = {1, true};
        mix.startPlan(std::make_shared<PracticePlan>(120, Rhythm::standard(4), setup));
        mix.applyCommands();
        std::vector<float> out(Mixer::kRate);
        mix.render(out.data(), int(out.size()));
        for (int beat = 0; beat < 2; ++beat) {
            const std::vector<float>& count = ClickSounds::counts()[std::size_t(beat)];
            const float* heard = out.data() + beat * Mixer::kRate / 2; // 120 bpm: a beat each half second
            const auto loudest = std::max_element(count.begin(), count.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
            const float gain = heard[loudest - count.begin()] / *loudest;
            QVERIFY2(gain > 0.1f, qPrintable(QString::number(gain)));
            for (std::size_t i = 0; i < count.size(); ++i)
                QVERIFY2(std::abs(heard[i] - gain * count[i]) < 1e-4f, qPrintable(QStringLiteral("beat %1, sample %2").arg(beat).arg(i)));
        }
    }

    // In the flash, a count-in's beats show as accents; a muted bar's beats show only when asked.
    void flashOfCountInAndMutedBars_data()
    {
        QTest::addColumn<bool>("flashMuted");
        QTest::addColumn<QString>("flashes");
        // A bar of four (accent first), a count-in bar, then played and muted bars in turn.
        QTest::newRow("muted beats shown") << true << "AAAA" "A..." "A...";
        QTest::newRow("muted beats hidden") << false << "AAAA" "A..." "----";
    }
    void flashOfCountInAndMutedBars()
    {
        QFETCH(bool, flashMuted);
        QFETCH(QString, flashes);
        window->countInBars->setValue(1);
        window->countInVoice->setCurrentIndex(1);
        window->gapsPlay->setValue(1);
        window->gapsMute->setValue(1);
        window->flashMuted->setChecked(flashMuted);
        MainWindow& w = mainWindow();
        w.beatsPerBar->setCurrentIndex(3);
        w.FlashCk->setChecked(true);
        start(w);
        QString shown(flashShown(w));
        for (int beat = 1; beat < flashes.size(); ++beat) {
            nextBeat(w);
            shown += flashShown(w);
        }
        QCOMPARE(shown, flashes);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Now 146 bpm \u00b7 bar 2 \u00b7 muted"));
    }

    // A map is opened from the window; one that cannot be read is told with its line and why, and the map
    // in use stays.
    void tempoMapsOpenedAndRefused()
    {
        const QString song = writeFile(QStringLiteral("song.txt"), "intro: 1 4/4 100\nverse: 2 3/4 150\n");
        platform->fileAnswer = song;
        window->mapOpen->click();
        QCOMPARE(platform->fileDialogs, QStringList{QStringLiteral("Open Tempo Map")});
        QCOMPARE(window->mapName->text(), QStringLiteral("song.txt"));
        QCOMPARE(window->mapSections->count(), 2);
        QCOMPARE(window->mapSections->item(1)->text(), QStringLiteral("verse \u00b7 2 bars \u00b7 3/4 \u00b7 150 bpm"));
        QCOMPARE(choice->settings().mapPath, song);

        platform->fileAnswer = writeFile(QStringLiteral("bad.txt"), "intro: 1 4/4 100\nverse: 2 3/4 fast\n");
        window->mapOpen->click();
        QCOMPARE(platform->messages.size(), 1);
        QVERIFY2(platform->messages[0].contains(u"bad.txt") && platform->messages[0].contains(u"Line 2: ")
                     && platform->messages[0].contains(u"fast") && platform->messages[0].contains(u"The tempo map in use stays."),
                 qPrintable(platform->messages[0]));
        QCOMPARE(choice->settings().mapPath, song);
        QCOMPARE(window->mapSections->count(), 2);
        QVERIFY(practice->map());

        // Cleared: the plain train, as without a map.
        window->mapClear->click();
        QVERIFY(!practice->map());
        QVERIFY(choice->settings().mapPath.isEmpty());
        QCOMPARE(window->mapSections->count(), 0);
        QVERIFY(!practice->plan(120, Rhythm::standard(4)));
    }

    // While a map plays the window shows its section, bar and beat; Start Here plays the chosen section
    // at once.
    void startHereJumps()
    {
        QVERIFY(practice->open(writeFile(QStringLiteral("song.txt"), "intro: 1 4/4 100\nverse: 2 3/4 150\n"), nullptr));
        MainWindow& w = mainWindow();
        start(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Section intro \u00b7 bar 1 \u00b7 beat 1 \u00b7 100 bpm"));
        nextBeat(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Section intro \u00b7 bar 1 \u00b7 beat 2 \u00b7 100 bpm"));
        window->mapSections->setCurrentRow(1);
        window->mapStartHere->click();
        QCOMPARE(choice->settings().fromSection, QStringLiteral("verse"));
        w.beatStart->runPending();
        w.BeatHeard_Action();
        QCOMPARE(window->playStatus->text(), QStringLiteral("Section verse \u00b7 bar 1 \u00b7 beat 1 \u00b7 150 bpm"));
    }

    // A map has an end: at its last beat the metronome is set to stop when the next beat would fall.
    void aMapEndsTheMetronome()
    {
        QVERIFY(practice->open(writeFile(QStringLiteral("short.txt"), "2 2/4 120\n"), nullptr));
        MainWindow& w = mainWindow();
        start(w);
        for (int beat = 1; beat < 3; ++beat) {
            nextBeat(w);
            QVERIFY(!w.planEnd->isActive());
        }
        nextBeat(w);
        QCOMPARE(window->playStatus->text(), QStringLiteral("Section 1 \u00b7 bar 2 \u00b7 beat 2 \u00b7 120 bpm"));
        QVERIFY(w.planEnd->isActive());
        QVERIFY(w.planEnd->isSingleShot());
        QCOMPARE(w.planEnd->interval(), 500);
        QVERIFY(QMetaObject::invokeMethod(w.planEnd, "timeout", Qt::DirectConnection));
        QVERIFY(!w.metronome.started());
        QCOMPARE(window->playStatus->text(), QStringLiteral("Not playing."));

        // A tempo asked for ends the plan: the train goes on plain, and no end is set.
        start(w);
        w.UpDownArrows1_Up();
        for (int beat = 0; beat < 4; ++beat)
            nextBeat(w);
        QVERIFY(!w.planEnd->isActive());
        QVERIFY(w.metronome.started());
    }

    // A map kept from an earlier run that can no longer be read: the window says why, and nothing plays it.
    void keptMapUnreadable()
    {
        PracticeChoice::Settings settings;
        settings.mapPath = prefs->folder() + QStringLiteral("/gone.txt");
        choice->setSettings(settings);
        QVERIFY(!practice->map());
        QVERIFY2(window->mapName->text().startsWith(u"gone.txt cannot be read: "), qPrintable(window->mapName->text()));
        QVERIFY(window->mapClear->isEnabled());
        QVERIFY(!window->mapStartHere->isEnabled());
    }
};

QTEST_MAIN(TestPracticeWindow)
#include "tst_practice_window.moc"
