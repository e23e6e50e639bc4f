#pragma once
// The application object: installs ProgramMenu, routes its eight handled items to windows, fills the
// main window's instrument list at start, and closes every window in order when the program quits.

#include <QObject>
#include <QPointer>
#include <QString>

class ProgramMenu;
class EditActions;
class InstrumentEditor;
class LinkChoice;
class LinkMonitor;
class MetronomeSounds;
class PracticeChoice;
class PresetLibrary;
class PresetsWindow;
struct Preset;
class PracticeMap;
class PracticeWindow;
class RhythmChoice;
class RhythmWindow;

class App : public QObject {
    Q_OBJECT
public:
    static App& instance();
    // Names the program to the desktop: its name, its desktop file and its icon. No display name is set:
    // the desktop would append it to every window's title ("Help — Orvanta"), and each window's title is
    // its own.
    static void setApplicationIdentity();
    // Drops the instance (tests, between cases).
    static void destroy();

    ProgramMenu& programMenu() { return *m_menuBar; }

    // The page setup that Page Setup and Print Help share for the rest of the run; not saved.
    QString PageSetup;

    // Start-up after the platform is ready: menu handlers, the main window, then Event_Open.
    void start();
    void Event_Open();
    void Event_Close();

    // The instrument editor, made (hidden) on the first call: the one place it is created. Start-up
    // fills the instrument model without it.
    InstrumentEditor& instrumentEditor();

    // The metronome's rhythm, sounds and volume, read from their settings file on the first call (at
    // start), and what gives the chosen sounds to the mixer.
    RhythmChoice& rhythmChoice();
    MetronomeSounds& metronomeSounds();
    // The practice set-up (count-in, speed trainer, muted bars, tempo map), read from its settings file
    // on the first call.
    PracticeChoice& practiceChoice();
    // The shared session's switches (Link), read from their settings file on the first call, and what
    // hands them to the sound driver and reads the session's status.
    LinkChoice& linkChoice();
    LinkMonitor& linkMonitor();
    // The tempo map the practice set-up names, read from its file, and the plan a Start plays.
    PracticeMap& practiceMap();
    // The Practice window, made on the first call; closed at quit like every window.
    PracticeWindow& practiceWindow();
    // The Rhythm window, made on the first call; closed at quit like every window.
    RhythmWindow& rhythmWindow();
    // The presets and set lists, read from their settings file on the first call.
    PresetLibrary& presetLibrary();
    // The Presets and Set Lists window, made on the first call.
    PresetsWindow& presetsWindow();
    // The set-up in use now, as a preset (without a name): the main window's tempo, the rhythm choice and
    // the practice choice.
    Preset currentSetup();
    // Puts a preset in use: the main window's tempo (a running metronome takes it as an arrow step), the
    // rhythm, sounds and volume, and the practice set-up.
    void applyPreset(const Preset& preset);

    // Closes every window that exists, hidden ones too, so their close handlers run, the main window
    // last; then ends the event loop. Safe to call more than once.
    void quitProgram();
    bool isQuitting() const { return m_quitting; }

    void _FilePageSetup_Action();
    void _FilePrintHelp_Action();
    void _InstrumentDataShow_Action();
    void _LucyTuningShowLucyTuningWindow_Action();
    void _OffsetbyCentsShowOffsetbyCentsWindow_Action();
    void _CheckForUpdateCheckNow_Action();
    void _HelpShow_Action();
    void _OrvantaHelpAbout_Action();
    void _TunerShowTuner_Action();
    void _MetronomeRhythmAndSound_Action();
    void _MetronomePresets_Action();
    void _MetronomePreviousPreset_Action();
    void _MetronomeNextPreset_Action();
    void _MetronomePractice_Action();
    void _MetronomeOpenTempoMap_Action();

private:
    App();
    ~App() override;
    void bindHandlers();
    // The Metronome menu's Link switches, in step with the choice.
    void bindLinkItems();

    ProgramMenu* m_menuBar;
    EditActions* m_edit;
    RhythmChoice* m_rhythmChoice = nullptr;
    MetronomeSounds* m_metronomeSounds = nullptr;
    PracticeChoice* m_practiceChoice = nullptr;
    LinkChoice* m_linkChoice = nullptr;
    LinkMonitor* m_linkMonitor = nullptr;
    QPointer<RhythmWindow> m_rhythmWindow;
    PresetLibrary* m_presetLibrary = nullptr;
    QPointer<PresetsWindow> m_presetsWindow;
    PracticeMap* m_practiceMap = nullptr;
    QPointer<PracticeWindow> m_practiceWindow;
    bool m_quitting = false;
};
