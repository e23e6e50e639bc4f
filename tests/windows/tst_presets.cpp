// The Presets and Set Lists window: the set-up in use saved under a name and put back in use (in a
// running metronome too), a set list made and ordered, Previous and Next by their keys from any window,
// files imported and exported, and a kept file with unreadable lines kept aside when first written over.
#include "app/App.h"
#include "frame/ProgramMenu.h"
#include "logic/metronome/PresetLibrary.h"
#include "logic/metronome/RhythmChoice.h"
#include "mainwindow/DeferredRun.h"
#include "mainwindow/MainWindow.h"
#include "presets/PresetsWindow.h"
#include "sound/SoundDriver.h"
#include "support/KeyboardChecks.h"
#include "support/OfflineDriver.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {
Preset preset(const QString& name, int tempo, int beats = 1)
{
    Preset p;
    p.name = name;
    p.tempo = tempo;
    p.rhythm.rhythm = Rhythm::standard(beats);
    return p;
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

void selectIn(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.first());
}
} // namespace

class TestPresets : public QObject {
    Q_OBJECT

    std::optional<CleanPreferences> m_preferences;
    std::optional<FakePlatform> m_platform;
    std::unique_ptr<OfflineDriver> m_driver;

    // The program started, and the window opened from its menu.
    PresetsWindow& openWindow()
    {
        App::instance().start();
        App::instance().programMenu().item(QStringLiteral("MetronomePresets"))->trigger();
        PresetsWindow& w = App::instance().presetsWindow();
        if (!QTest::qWaitForWindowExposed(&w))
            qWarning("the Presets window did not show");
        return w;
    }
    static PresetLibrary& library() { return App::instance().presetLibrary(); }
    static RhythmChoice& rhythm() { return App::instance().rhythmChoice(); }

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
        SoundDriver::install(nullptr);
        m_driver.reset();
        m_platform.reset();
        m_preferences.reset();
    }

    // Save Current As… keeps the tempo, rhythm, sounds and volume under a name; Apply puts them back,
    // and the main window shows them. The same name again asks before replacing.
    void saveAndApply()
    {
        PresetsWindow& w = openWindow();
        MainWindow& main = MainWindow::ref();
        main.setTempo(96);
        rhythm().setRhythm(Rhythm::standard(3));
        rhythm().setVolume(55);
        m_platform->textAnswers = {QStringLiteral("  Warm-up ")};
        w.saveCurrent->click();
        QCOMPARE(m_platform->textDialogs, QStringList{"Save Current As"});
        QCOMPARE(itemTexts(w.presetList), QStringList{"Warm-up"});
        const Preset* saved = library().preset(QStringLiteral("Warm-up"));
        QVERIFY(saved);
        QCOMPARE(saved->tempo, 96);
        QCOMPARE(saved->rhythm.rhythm.beats, 3);
        QCOMPARE(saved->rhythm.volume, 55);
        QVERIFY(QFile(PresetLibrary::defaultPath()).exists());

        main.setTempo(180);
        rhythm().setRhythm(Rhythm::standard(5));
        rhythm().setVolume(90);
        // The same name again: asked first; No keeps the preset.
        m_platform->textAnswers = {QStringLiteral("Warm-up")};
        w.saveCurrent->click();
        QCOMPARE(m_platform->confirmations.size(), 1);
        QCOMPARE(library().preset(QStringLiteral("Warm-up"))->tempo, 96);

        selectIn(w.presetList, QStringLiteral("Warm-up"));
        QVERIFY(w.applyPreset->isEnabled());
        w.applyPreset->click();
        QCOMPARE(main.metronome.tempo(), 96);
        QCOMPARE(main.BeatDisplay->text(), QStringLiteral("96"));
        QCOMPARE(rhythm().rhythm().beats, 3);
        QCOMPARE(main.beatsPerBar->currentText(), QStringLiteral("3"));
        QCOMPARE(rhythm().volume(), 55);
        QVERIFY(w.status->text().contains(QStringLiteral("Warm-up")));
        // A name the file could not read back is refused with why.
        m_platform->textAnswers = {QStringLiteral("[odd")};
        w.saveCurrent->click();
        QCOMPARE(m_platform->messages.size(), 1);
        QCOMPARE(library().presets().size(), 1);
    }

    // Applied while the metronome plays, the preset's tempo is taken from the last beat on, as an arrow
    // step is: no restart.
    void applyWhilePlaying()
    {
        openWindow();
        MainWindow& main = MainWindow::ref();
        main.setTempo(120);
        main.StartL->click();
        main.beatStart->runPending();
        m_driver->advance(1600); // beats at 0, 500, 1000 and 1500 ms
        App::instance().applyPreset(preset(QStringLiteral("Slow"), 60));
        QVERIFY(main.metronome.sounding());
        m_driver->advance(3000);
        const QList<std::int64_t> beats = m_driver->played();
        QVERIFY(beats.size() >= 6);
        QCOMPARE(beats[1] - beats[0], 22050);
        QCOMPARE(beats.last() - beats[beats.size() - 2], 44100);
    }

    // A set list made with New…, its presets added, moved and removed; the order is kept in the file.
    void setListOrder()
    {
        PresetsWindow& w = openWindow();
        for (const char* name : {"A", "B", "C"})
            QVERIFY(library().savePreset(preset(QLatin1String(name), 100)));
        m_platform->textAnswers = {QStringLiteral("Gig")};
        w.newSetList->click();
        QCOMPARE(w.setListChoice->currentText(), QStringLiteral("Gig"));
        QVERIFY(!w.addToSetList->isEnabled()); // no preset selected yet
        for (const char* name : {"A", "B", "C"}) {
            selectIn(w.presetList, QLatin1String(name));
            w.addToSetList->click();
        }
        QCOMPARE(itemTexts(w.setListEntries), (QStringList{"A", "B", "C"}));
        w.moveUp->click(); // C, the last added, is selected
        QCOMPARE(itemTexts(w.setListEntries), (QStringList{"A", "C", "B"}));
        w.setListEntries->setCurrentRow(0);
        QVERIFY(!w.moveUp->isEnabled());
        w.moveDown->click();
        QCOMPARE(itemTexts(w.setListEntries), (QStringList{"C", "A", "B"}));
        QCOMPARE(w.setListEntries->currentRow(), 1);
        w.removeFromSetList->click();
        QCOMPARE(itemTexts(w.setListEntries), (QStringList{"C", "B"}));
        // Deleting a preset that is in a set list says so, and takes it out.
        selectIn(w.presetList, QStringLiteral("B"));
        m_platform->confirmAnswer = true;
        w.deletePreset->click();
        QVERIFY(m_platform->confirmations.last().contains(QStringLiteral("Gig")));
        QCOMPARE(itemTexts(w.setListEntries), QStringList{"C"});
        const PresetLibrary kept(PresetLibrary::defaultPath());
        QCOMPARE(kept.setList(QStringLiteral("Gig"))->presets, QStringList{"C"});
        QCOMPARE(kept.presetNames(), (QStringList{"A", "C"}));
    }

    // Ctrl+Page Down and Ctrl+Page Up step through the chosen set list from any window, the Presets
    // window (which has no menu bar) too; at the end a beep. The main window's Page Down without Ctrl
    // stays its marking key.
    void nextAndPreviousByKeys()
    {
        PresetsWindow& w = openWindow();
        QVERIFY(library().savePreset(preset(QStringLiteral("Intro"), 90, 4)));
        QVERIFY(library().savePreset(preset(QStringLiteral("Ballad"), 66, 3)));
        QVERIFY(library().addSetList(QStringLiteral("Gig")));
        QVERIFY(library().setSetListPresets(QStringLiteral("Gig"), {QStringLiteral("Ballad"), QStringLiteral("Intro")}));
        w.setListChoice->setCurrentIndex(w.setListChoice->findText(QStringLiteral("Gig")));
        QCOMPARE(library().chosenSetList(), QStringLiteral("Gig"));
        QVERIFY(!w.previousPreset->isEnabled());
        QCOMPARE(App::instance().programMenu().item(QStringLiteral("MetronomeNextPreset"))->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_PageDown));

        MainWindow& main = MainWindow::ref();
        const auto press = [](QWidget* window, Qt::Key key) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window));
            QTest::keyClick(window, key, Qt::ControlModifier);
        };
        press(&main, Qt::Key_PageDown);
        QCOMPARE(main.metronome.tempo(), 66);
        QCOMPARE(rhythm().rhythm().beats, 3);
        QCOMPARE(w.position->text(), QStringLiteral("1 of 2: Ballad"));
        press(&w, Qt::Key_PageDown);
        QCOMPARE(main.metronome.tempo(), 90);
        QCOMPARE(w.position->text(), QStringLiteral("2 of 2: Intro"));
        QVERIFY(!w.nextPreset->isEnabled());
        press(&main, Qt::Key_PageDown); // the end: nothing changes, a beep
        QCOMPARE(m_platform->beeps, 1);
        QCOMPARE(main.metronome.tempo(), 90);
        press(&w, Qt::Key_PageUp);
        QCOMPARE(main.metronome.tempo(), 66);
        w.nextPreset->click();
        QCOMPARE(main.metronome.tempo(), 90);
        // Page Down alone in the main window: the next slower marking, not the set list.
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.StartL->setFocus();
        QTest::keyClick(main.StartL, Qt::Key_PageDown);
        QCOMPARE(main.Pace->text(), QStringLiteral("Adagio"));
        QCOMPARE(w.position->text(), QStringLiteral("2 of 2: Intro"));
    }

    // Import adds what a file holds, renaming what clashes; a file with an unreadable line adds nothing
    // and says which line. Export writes one file that imports back.
    void importAndExport()
    {
        PresetsWindow& w = openWindow();
        QVERIFY(library().savePreset(preset(QStringLiteral("Intro"), 90)));
        QTemporaryDir dir;
        const QString bad = dir.filePath(QStringLiteral("bad.txt"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[preset Intro]\nbeats four\n");
        file.close();
        m_platform->fileAnswer = bad;
        w.importButton->click();
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY2(m_platform->messages[0].contains(QStringLiteral("Line 2:")), qPrintable(m_platform->messages[0]));
        QCOMPARE(itemTexts(w.presetList), QStringList{"Intro"});

        const QString exported = dir.filePath(QStringLiteral("all.txt"));
        m_platform->fileAnswer = exported;
        w.exportButton->click();
        QVERIFY(QFile::exists(exported));
        w.importButton->click(); // the same file back: everything comes again, renamed
        QCOMPARE(itemTexts(w.presetList), (QStringList{"Intro", "Intro (2)"}));
        QVERIFY(w.status->text().contains(QStringLiteral("Intro (2)")));
    }

    // A kept file with a line that cannot be read: the window says so, the file stays as it is, and the
    // first change keeps it aside as ".unreadable" and tells once.
    void unreadableFileKeptAside()
    {
        const QString path = PresetLibrary::defaultPath();
        const QByteArray original = "[preset Old]\ntempo=80\nwhat is this\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(original);
        }
        PresetsWindow& w = openWindow();
        QVERIFY(w.status->text().contains(QStringLiteral("Line 3")));
        QCOMPARE(itemTexts(w.presetList), QStringList{"Old"});
        m_platform->textAnswers = {QStringLiteral("New")};
        w.saveCurrent->click();
        QCOMPARE(m_platform->messages.size(), 1);
        QVERIFY(m_platform->messages[0].contains(QStringLiteral("orvanpresets.txt.unreadable")));
        QFile copy(path + QStringLiteral(".unreadable"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original);
        m_platform->textAnswers = {QStringLiteral("Newer")};
        w.saveCurrent->click();
        QCOMPARE(m_platform->messages.size(), 1);
        QCOMPARE(PresetLibrary(path).presetNames(), (QStringList{"Old", "New", "Newer"}));
    }

    // Every control a screen reader names, Tab reaches them in order, and no caption is cut off.
    void keyboardAndScreenReader()
    {
        PresetsWindow& w = openWindow();
        QVERIFY(library().savePreset(preset(QStringLiteral("Intro"), 90)));
        QCOMPARE(KeyboardChecks::namelessFocusable(&w), QStringList());
        // The two Delete buttons are told apart.
        QCOMPARE(KeyboardChecks::accessibleName(w.deletePreset), QStringLiteral("Delete preset"));
        QCOMPARE(KeyboardChecks::accessibleName(w.deleteSetList), QStringLiteral("Delete set list"));
        w.presetList->setFocus();
        const QList<QWidget*> round = KeyboardChecks::tabRound(&w);
        QVERIFY(round.contains(w.saveCurrent));
        QVERIFY(round.contains(w.setListChoice));
        QVERIFY(round.contains(w.setListEntries));
        QVERIFY(round.contains(w.importButton));
        QVERIFY(round.indexOf(w.saveCurrent) < round.indexOf(w.setListChoice));
    }
};

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
