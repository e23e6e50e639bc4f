#include "app/App.h"

#include "frame/AppWindow.h"
#include "frame/EditActions.h"
#include "frame/ProgramMenu.h"
#include "help/AboutBox.h"
#include "help/Help.h"
#include "help/HelpPrinting.h"
#include "update/UpdateCheckWindow.h"
#include "instruments/InstrumentEditor.h"
#include "logic/instruments/InstrumentFile.h"
#include "instruments/InstrumentsAtStart.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/PracticeMap.h"
#include "logic/metronome/PresetLibrary.h"
#include "logic/sound/LinkChoice.h"
#include "logic/metronome/RhythmChoice.h"
#include "mainwindow/MainWindow.h"
#include "platform/Platform.h"
#include "platform/SaveFailureReport.h"
#include "practice/PracticeWindow.h"
#include "presets/PresetsWindow.h"
#include "rhythm/RhythmWindow.h"
#include "sound/LinkMonitor.h"
#include "sound/MetronomeSounds.h"
#include "logic/text/SettingsFile.h"
#include "tunings/LucyTuningWindow.h"
#include "tunings/OffsetByCentsWindow.h"
#include "logic/tunings/OffsetFile.h"
#include "tunings/LucyFile.h"
#include "tuner/TunerWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>

#include <algorithm>

namespace {
App* g_app = nullptr;

// Brings a window forward, creating it when it does not exist.
template <typename T>
void showWindow()
{
    T& window = T::ref();
    window.show();
    window.raise();
    window.activateWindow();
}
} // namespace

void App::setApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("orvanta"));
    // The window icon in the sizes title bars and task switchers draw; the big picture would have to be
    // decoded and sent to the window system with every window, for nothing the desktop shows.
    // Each is read as the PNG it is: finding the format from the file, as QIcon::addFile does, made this
    // step twice as long at start (about 0.7 ms more).
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/icons/orvanta-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    QApplication::setWindowIcon(icon);
}

App& App::instance()
{
    if (!g_app)
        g_app = new App;
    return *g_app;
}

void App::destroy()
{
    delete g_app;
    g_app = nullptr;
    InstrumentsAtStart::forget();
}

App::App() : m_menuBar(new ProgramMenu(this)), m_edit(new EditActions(*m_menuBar, this))
{
    setObjectName(QStringLiteral("App"));
    AppWindow::setProgramMenu(m_menuBar);
    bindHandlers();
    if (qApp) {
        connect(qApp, &QCoreApplication::aboutToQuit, this, &App::quitProgram);
        connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quitProgram(); });
    }
}

App::~App() = default;

void App::bindHandlers()
{
    const struct {
        const char* item;
        void (App::*handler)();
    } routes[] = {
        {"HelpShow", &App::_HelpShow_Action},
        {"CheckForUpdateCheckNow", &App::_CheckForUpdateCheckNow_Action},
        {"InstrumentDataShow", &App::_InstrumentDataShow_Action},
        {"OrvantaHelpAbout", &App::_OrvantaHelpAbout_Action},
        {"FilePageSetup", &App::_FilePageSetup_Action},
        {"FilePrintHelp", &App::_FilePrintHelp_Action},
        {"OffsetbyCentsShowOffsetbyCentsWindow", &App::_OffsetbyCentsShowOffsetbyCentsWindow_Action},
        {"LucyTuningShowLucyTuningWindow", &App::_LucyTuningShowLucyTuningWindow_Action},
        {"TunerShowTuner", &App::_TunerShowTuner_Action},
        {"MetronomeRhythmAndSound", &App::_MetronomeRhythmAndSound_Action},
        {"MetronomePresets", &App::_MetronomePresets_Action},
        {"MetronomePreviousPreset", &App::_MetronomePreviousPreset_Action},
        {"MetronomeNextPreset", &App::_MetronomeNextPreset_Action},
        {"MetronomePractice", &App::_MetronomePractice_Action},
        {"MetronomeOpenTempoMap", &App::_MetronomeOpenTempoMap_Action},
    };
    for (const auto& route : routes)
        connect(m_menuBar->item(QString::fromLatin1(route.item)), &QAction::triggered, this, route.handler);
    connect(m_menuBar->item(QStringLiteral("FileQuit")), &QAction::triggered, this, &App::quitProgram);
    bindLinkItems();
}

void App::bindLinkItems()
{
    QAction* link = m_menuBar->item(QStringLiteral("MetronomeLink"));
    QAction* sync = m_menuBar->item(QStringLiteral("MetronomeLinkStartStopSync"));
    // The choice is read when the menu is first opened or used, not while the program starts.
    connect(link, &QAction::triggered, this, [this](bool on) { linkChoice().setEnabled(on); });
    connect(sync, &QAction::triggered, this, [this](bool on) { linkChoice().setStartStopSync(on); });
}

void App::start()
{
    // A write cut short (the program killed in the middle of a save) leaves its temporary file beside the
    // settings file; the settings file itself is whole, so the leftover is only clutter.
    SettingsFile::removeStaleTemporaryFiles(SettingsFile::folder(),
                                            {InstrumentFile::kFileName, QString::fromLatin1(OffsetFile::kFileName),
                                             QString::fromLatin1(LucyFile::kFileName),
                                             QString::fromLatin1(RhythmChoice::kFileName),
                                             QString::fromLatin1(PracticeChoice::kFileName),
                                             QString::fromLatin1(LinkChoice::kFileName),
                                             QString::fromLatin1(PresetLibrary::kFileName)});
    // Closing the main window, by its title bar or from the program, quits.
    connect(&MainWindow::ref(), &AppWindow::closing, this, &App::quitProgram, Qt::UniqueConnection);
    // The metronome plays the rhythm and sounds chosen in earlier runs.
    MainWindow::ref().useRhythm(rhythmChoice(), metronomeSounds());
    // Link, when it was on at the last quit, joins the session again once the sound module is in.
    MainWindow::ref().useLink(linkMonitor());
    // A Start plays the practice set-up and tempo map of earlier runs.
    MainWindow::ref().usePractice(practiceMap());
    Event_Open();
}

void App::Event_Open()
{
    // The instruments reach the main window's list now; the editor is made when first shown.
    InstrumentsAtStart::load();
}

InstrumentEditor& App::instrumentEditor() { return InstrumentEditor::ref(); }

RhythmChoice& App::rhythmChoice()
{
    if (!m_rhythmChoice) {
        m_rhythmChoice = new RhythmChoice(RhythmChoice::defaultPath(), this);
        connect(m_rhythmChoice, &RhythmChoice::saveFailed, this, [this](const QString& path, const QString& error) {
            QWidget* shown = m_rhythmWindow && m_rhythmWindow->isVisible() ? m_rhythmWindow.data() : nullptr;
            SaveFailureReport::tellOnce(shown, path, error);
        });
    }
    return *m_rhythmChoice;
}

PracticeChoice& App::practiceChoice()
{
    if (!m_practiceChoice) {
        m_practiceChoice = new PracticeChoice(PracticeChoice::defaultPath(), this);
        connect(m_practiceChoice, &PracticeChoice::saveFailed, this, [](const QString& path, const QString& error) {
            SaveFailureReport::tellOnce(nullptr, path, error);
        });
    }
    return *m_practiceChoice;
}

LinkChoice& App::linkChoice()
{
    if (!m_linkChoice) {
        m_linkChoice = new LinkChoice(LinkChoice::defaultPath(), this);
        connect(m_linkChoice, &LinkChoice::saveFailed, this, [this](const QString& path, const QString& error) {
            QWidget* shown = m_rhythmWindow && m_rhythmWindow->isVisible() ? m_rhythmWindow.data() : nullptr;
            SaveFailureReport::tellOnce(shown, path, error);
        });
        // The menu's switches show the choice, whoever changes it.
        const auto showInMenu = [this] {
            QAction* link = m_menuBar->item(QStringLiteral("MetronomeLink"));
            QAction* sync = m_menuBar->item(QStringLiteral("MetronomeLinkStartStopSync"));
            link->setChecked(m_linkChoice->enabled());
            sync->setChecked(m_linkChoice->settings().startStopSync);
            sync->setEnabled(m_linkChoice->enabled());
        };
        connect(m_linkChoice, &LinkChoice::changed, this, showInMenu);
        showInMenu();
    }
    return *m_linkChoice;
}

LinkMonitor& App::linkMonitor()
{
    if (!m_linkMonitor)
        m_linkMonitor = new LinkMonitor(linkChoice(), this);
    return *m_linkMonitor;
}

PracticeMap& App::practiceMap()
{
    if (!m_practiceMap)
        m_practiceMap = new PracticeMap(practiceChoice(), this);
    return *m_practiceMap;
}

PracticeWindow& App::practiceWindow()
{
    if (!m_practiceWindow) {
        auto* window = new PracticeWindow(practiceMap());
        window->setAttribute(Qt::WA_DeleteOnClose);
        // It shows where the practice is from the beats the main window shows.
        MainWindow& main = MainWindow::ref();
        connect(&main, &MainWindow::beatShown, window, &PracticeWindow::showBeat);
        connect(&main, &MainWindow::beatsStopped, window, &PracticeWindow::showStopped);
        // With Link on, the window says what of the set-up the session leaves aside.
        LinkChoice& link = linkChoice();
        connect(&link, &LinkChoice::changed, window, [window, &link] { window->showLinkOn(link.enabled()); });
        window->showLinkOn(link.enabled());
        m_practiceWindow = window;
    }
    return *m_practiceWindow;
}

MetronomeSounds& App::metronomeSounds()
{
    if (!m_metronomeSounds)
        m_metronomeSounds = new MetronomeSounds(rhythmChoice(), this);
    return *m_metronomeSounds;
}

RhythmWindow& App::rhythmWindow()
{
    if (!m_rhythmWindow) {
        // Click tracks are written at the main window's tempo.
        auto* window = new RhythmWindow(rhythmChoice(), metronomeSounds(), [] {
            const MainWindow* main = MainWindow::existing();
            return main ? main->metronome.tempo() : MetronomeState().tempo();
        });
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->useLink(linkMonitor());
        // And with the practice set-up a Start would play (its count-in, steps, muted bars or tempo map).
        window->setPlanSource([this](int bpm, const Rhythm& rhythm) { return practiceMap().plan(bpm, rhythm, true); });
        m_rhythmWindow = window;
    }
    return *m_rhythmWindow;
}

PresetLibrary& App::presetLibrary()
{
    if (!m_presetLibrary) {
        m_presetLibrary = new PresetLibrary(PresetLibrary::defaultPath(), this);
        const auto shownWindow = [this]() -> QWidget* {
            return m_presetsWindow && m_presetsWindow->isVisible() ? m_presetsWindow.data() : nullptr;
        };
        connect(m_presetLibrary, &PresetLibrary::saveFailed, this, [shownWindow](const QString& path, const QString& error) {
            SaveFailureReport::tellOnce(shownWindow(), path, error);
        });
        connect(m_presetLibrary, &PresetLibrary::unreadableKept, this,
                [shownWindow](const QString& copy, const QString& problem) {
                    Platform::message(shownWindow(),
                                      QStringLiteral("Some lines of the presets file could not be read (%1).\n"
                                                     "The file as it was is kept as %2; the presets that could be "
                                                     "read are saved with your change.")
                                          .arg(problem, QDir::toNativeSeparators(copy)));
                });
    }
    return *m_presetLibrary;
}

PresetsWindow& App::presetsWindow()
{
    if (!m_presetsWindow) {
        auto* window = new PresetsWindow(
            presetLibrary(), [this] { return currentSetup(); }, [this](const Preset& preset) { applyPreset(preset); });
        window->setAttribute(Qt::WA_DeleteOnClose);
        m_presetsWindow = window;
    }
    return *m_presetsWindow;
}

Preset App::currentSetup()
{
    Preset preset;
    const MainWindow* main = MainWindow::existing();
    preset.tempo = main ? main->metronome.tempo() : MetronomeState().tempo();
    preset.rhythm = rhythmChoice().settings();
    preset.practice = practiceChoice().settings();
    return preset;
}

void App::applyPreset(const Preset& preset)
{
    if (MainWindow* main = MainWindow::existing())
        main->setTempo(preset.tempo);
    // The rhythm's file is written once, with the whole preset.
    RhythmChoice& rhythm = rhythmChoice();
    rhythm.holdWrites(true);
    rhythm.setRhythm(preset.rhythm.rhythm);
    rhythm.setBeatSound(preset.rhythm.beatSound);
    rhythm.setSubdivisionSound(preset.rhythm.subdivisionSound);
    rhythm.setVolume(preset.rhythm.volume);
    rhythm.holdWrites(false);
    practiceChoice().setSettings(preset.practice);
}

void App::Event_Close() { quitProgram(); }

void App::quitProgram()
{
    if (m_quitting)
        return;
    m_quitting = true;
    QPointer<MainWindow> main = MainWindow::existing();
    // Every other window first, hidden ones too; closing one may close or open no other. They close in the
    // order of their names, so the settings files are saved in the same order at every quit (the list of
    // top-level widgets comes in no fixed order).
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    std::stable_sort(windows.begin(), windows.end(),
                     [](const QWidget* a, const QWidget* b) { return a->objectName() < b->objectName(); });
    for (QWidget* widget : windows) {
        QPointer<AppWindow> window = qobject_cast<AppWindow*>(widget);
        if (window && window != main)
            window->close();
    }
    if (main)
        main->close();
    InstrumentsAtStart::saveAtQuit();
    QCoreApplication::quit();
}

void App::_FilePageSetup_Action() { HelpPrinting::pageSetup(PageSetup); }
void App::_FilePrintHelp_Action() { HelpPrinting::printHelp(PageSetup); }

void App::_InstrumentDataShow_Action()
{
    InstrumentEditor& editor = instrumentEditor();
    editor.setTop(70);
    editor.show();
    editor.raise();
    editor.activateWindow();
}

void App::_LucyTuningShowLucyTuningWindow_Action() { showWindow<LucyTuningWindow>(); }
void App::_OffsetbyCentsShowOffsetbyCentsWindow_Action() { showWindow<OffsetByCentsWindow>(); }
void App::_CheckForUpdateCheckNow_Action() { showWindow<UpdateCheckWindow>(); }
void App::_HelpShow_Action() { showWindow<Help>(); }
void App::_OrvantaHelpAbout_Action() { showWindow<AboutBox>(); }
void App::_TunerShowTuner_Action() { showWindow<TunerWindow>(); }

void App::_MetronomePresets_Action()
{
    PresetsWindow& window = presetsWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void App::_MetronomePreviousPreset_Action()
{
    PresetsWindow::step(presetLibrary(), -1, [this](const Preset& preset) { applyPreset(preset); });
}

void App::_MetronomeNextPreset_Action()
{
    PresetsWindow::step(presetLibrary(), +1, [this](const Preset& preset) { applyPreset(preset); });
}

void App::_MetronomeRhythmAndSound_Action()
{
    RhythmWindow& window = rhythmWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void App::_MetronomePractice_Action()
{
    PracticeWindow& window = practiceWindow();
    window.show();
    window.raise();
    window.activateWindow();
}

void App::_MetronomeOpenTempoMap_Action()
{
    _MetronomePractice_Action();
    practiceWindow().openMap();
}
