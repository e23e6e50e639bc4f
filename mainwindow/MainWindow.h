#pragma once
// The main window: the metronome panel on the left, the tune-up panel on the right, one usable at a time.
// MainWindow.cpp holds the layout, opening, closing and the two modes; MainWindowMetronome.cpp the tempo and
// the beat; MainWindowTuneUp.cpp the pitch reference, the note table and playing notes.

#include "frame/AppWindow.h"
#include "platform/Controls.h"
#include "logic/metronome/MetronomeState.h"
#include "logic/tuneup/TuneUpChoice.h"
#include "logic/sound/HeardBeats.h"
#include "logic/sound/LinkState.h"
#include "logic/sound/Generators.h"
#include "logic/sound/SampleBuffer.h"
#include "sound/SoundOutput.h"

#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>
#include <functional>

class Canvas;
class ListBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class Rectangle;
class DeferredRun;
class SoundDriver;
class LinkMonitor;
class BarPlan;
class MetronomeSounds;
class PracticeMap;
class RhythmChoice;
class UpDownArrows;

class MainWindow : public AppWindow, public SingleWindow<MainWindow> {
    Q_OBJECT
public:
    static constexpr bool kVisibleAtStart = true;
    static constexpr int kWidth = 802;
    static constexpr int kHeight = 500;

    MainWindow();
    ~MainWindow() override;

    void Event_Open() override;

    // Top row
    QPushButton* MetronomeMode;
    QPushButton* supportButton;
    QPushButton* TuneUpMode;

    // Metronome panel
    QGroupBox* GroupBox1;
    QCheckBox* FlashCk;
    QLabel* Pace;
    QLabel* BeatDisplay;
    UpDownArrows* UpDownArrows1;
    QLabel* StaticText1;
    Rectangle* Prestissimo1;
    Rectangle* Presto1;
    Rectangle* Allegro1;
    Rectangle* Moderato1;
    Rectangle* Andante1;
    Rectangle* Adagio1;
    Rectangle* Larghetto1;
    Rectangle* Largo1;
    // Canvas1 (Largo) … Canvas8 (Prestissimo), index 0 … 7
    std::array<Canvas*, 8> Canvases{};
    // StaticText2 (Largo) … StaticText9 (Prestissimo), index 0 … 7
    std::array<QLabel*, 8> RangeLabels{};
    QPushButton* StartL;
    QPushButton* StopL;
    // Practice controls in free space of the panel (MainWindowPractice.cpp)
    QLabel* beatsPerBarLabel;
    QComboBox* beatsPerBar;    // 1 … 12 beats per bar; with more than one the first beat is accented
    QPushButton* tapButton;    // tap tempo

    // Tune-up panel
    QGroupBox* GroupBox2;
    QGroupBox* GroupBox4;
    QRadioButton* Anote;
    QRadioButton* SelectNote;
    QRadioButton* SelectInstrument;
    QComboBox* A4Freq;
    QLabel* SelectedNote;
    QLabel* Warning;
    QLabel* Instr;
    QLabel* InstrNote;
    QGroupBox* GroupBox5;
    QRadioButton* Sine;
    QRadioButton* Square;
    QRadioButton* Triangle;
    QRadioButton* Sawtooth;
    QLabel* Banner;
    QLabel* Notation;
    // Hidden until Select Note or Select Instrument shows them: made when first used.
    MadeOnUse<ListBox> ListBox1;
    MadeOnUse<ListBox> ListBox2;
    QPushButton* PlayNote;
    QPushButton* NextNote;

    // Directly on the window
    Rectangle* BlinkRect;
    // Shown below the panels while no sound can be heard (no sound server), gone when sound returns.
    QLabel* noSoundNotice;
    QTimer* beatTimer;
    DeferredRun* beatStart;
    QTimer* Blink;
    // The clicks come from the sound driver's train; the flash shows when a beat is heard, by this
    // precise single shot set for the next beat.
    QTimer* BeatHeard;
    // A plan with an end (a tempo map) stops the metronome by this single shot, set at its last beat for
    // when the next beat would fall.
    QTimer* planEnd = nullptr;
    QTimer* noteTimer;

    // Tune-up state: what plays, and the note last made.
    TuneUpChoice tuneUp;
    SampleBuffer data1;

    // Boxes from Largo (0) to Prestissimo (7).
    std::array<Rectangle*, 8> tempoBoxes() const;

    // Modes and the Support button
    void MetronomeMode_Action();
    void TuneUpMode_Action();
    void openSupportPage();

    // Tempo
    void CheckTempo();
    void Canvas_Paint(int box, QPainter& g);
    bool Canvas_MouseDown(int box, int x, int y);
    void Canvas_MouseUp(int box, int x, int y);
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();

    // Beat
    void StartL_Action();
    void StopL_Action();
    void beginBeats();
    void beatTimerFired();
    void Blink_Action();
    void BeatHeard_Action();
    // Shows or hides noSoundNotice as the sound driver says; asks nothing of a driver not yet in use.
    void updateSoundNotice();

    // Practice (MainWindowPractice.cpp)
    MetronomeState metronome;
    // Milliseconds on a steady clock, for tap tempo and the beat timer's phase; tests replace it.
    std::function<std::int64_t()> tapClock;
    // A new number of beats per bar, from the drop-down.
    void beatsPerBarChosen(int beats);
    // The rhythm, sounds and volume the metronome plays from now on (the program's choice, which the
    // Rhythm window sets): the beats-per-bar box and the choice follow each other. Without it the
    // metronome plays the bar as it always has.
    void useRhythm(RhythmChoice& choice, MetronomeSounds& sounds);
    // The bar a Start plays.
    Rhythm rhythm() const;
    // The practice set-up and tempo map a Start plays (MainWindowPlan.cpp): a count-in, a trainer, muted
    // bars or a map make the Start play their plan; without them (or without a call) the plain train.
    void usePractice(PracticeMap& practice);
    // A tap: from the second tap of a measurement on, the tapped tempo applies like an arrow step.
    void tap();
    // A tempo chosen elsewhere (a preset), held to 40 … 210: shown, and taken by a running train like an
    // arrow step.
    void setTempo(int bpm);
    // Page Up (+1) / Page Down (-1): the preset of the next faster or slower marking, as a click on its box.
    void jumpMarking(int direction);
    // A key pressed in this window: true when it was a metronome key and has been handled.
    bool metronomeKey(QKeyEvent* event);
    // Names each tempo box for assistive technology ("Allegro, 116 to 175 beats per minute, selected").
    void describeTempoBoxes();

    // Link (MainWindowLink.cpp): while the shared session is on, the window shows its tempo (fractional,
    // and outside 40 … 210 as it is), sends the user's tempo and, with Start/Stop Sync, the user's Start
    // and Stop to it, follows its Start and Stop, and says when a Start waits for its bar. Off, the
    // window is as it always was.
    QLabel* linkNotice;
    void useLink(LinkMonitor& monitor);
    void linkStatusChanged(const LinkStatus& status);
    // The session's tempo as the window shows it, once one is known while Link is on.
    std::optional<double> sessionTempo() const { return m_sessionTempo; }
    // "121.5", "120": the session's tempo as shown.
    static QString sessionTempoText(double bpm);

signals:
    // A beat heard and shown now, as the train published it (its bar, tempo, count-in, section …).
    void beatShown(const HeardBeats::Beat& beat);
    // The metronome stopped (Stop, Tune-up Mode).
    void beatsStopped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:

    // Pitch reference and note table
    void Anote_Action();
    void SelectNote_Action();
    void ListBox1_Open();
    // A row of the note table was selected: it is the note to play.
    void noteTablePicked();
    // The reference check at Play Note: true, with the reference chosen, when A4Freq holds 398 … 445.
    bool checkReference();
    // Shows the instrument model's rows in ListBox2.
    void fillInstrumentList();

    // Tune-up playback
    void SelectInstrument_Action();
    // A row of the instrument list was selected: its instrument plays from its first note.
    void instrumentPicked();
    void PlayNote_Action();
    void noteTimerFired();
    void NextNote_Action();
    void Sine_Action();
    void Square_Action();
    void Triangle_Action();
    void Sawtooth_Action();

private:
    void buildMetronomePanel();
    void buildTuneUpPanel();
    ListBox* makeNoteTable();
    ListBox* makeInstrumentList();
    void buildPracticeControls();
    void connectPractice();
    void connectMetronome();
    void connectTuneUp();

    // Metronome state (MainWindowMetronome.cpp)
    HeardBeats m_heardBeats; // published by the train, not yet heard
    // Start left the first beat to the playing stream, which has not shown it yet.
    bool m_firstBeatLeftToStream = false;
    // The flash of one beat: longer on the accented first beat of a bar.
    static constexpr int kFlashMs = 50;
    static constexpr int kAccentFlashMs = 150;
    void flash(bool accent);
    // The flash of a beat of `level`: the accent's long one, a short one for the other sounding levels,
    // none for a silent beat.
    void flashLevel(BeatLevel level);
    // The level of the beat MetronomeState has just counted, in the bar the train plays.
    BeatLevel countedBeatLevel();
    // The choice's rhythm changed (the Rhythm window): the box follows, the train takes it at its next bar.
    void rhythmChosen();
    QPointer<RhythmChoice> m_rhythmChoice;
    QPointer<MetronomeSounds> m_metronomeSounds;
    bool m_boxChanging = false; // the box is changing the choice: its change comes back
    // The bar the train plays, and the one it takes at its next bar.
    Rhythm m_playingRhythm = Rhythm::standard(1);
    std::optional<Rhythm> m_nextRhythm;
    // Flashes the beat heard just now and sets BeatHeard for the next. Without a playing stream a firing
    // of the beat timer (`timerBeat`) is the beat.
    void showHeardBeats(bool timerBeat);
    // Stops the beat timer, the train and the flashes to come (Stop, Tune-up Mode).
    void silenceBeat();
    // Practice plans (MainWindowPlan.cpp)
    QPointer<PracticeMap> m_practice;
    // The plan a Start plays now, or none for the plain train; `countIn` false for a jump.
    std::shared_ptr<const BarPlan> practicePlan(bool countIn) const;
    // With Link on, the practice count-in (`countIn`: one is wanted) fills a Start's wait for the
    // session's bar, and the speed trainer steps the session's tempo.
    void practiceForSession(SoundDriver& driver, bool countIn) const;
    // Keeps the plan a Start plays (none: the plain train).
    void planStarted(std::shared_ptr<const BarPlan> plan);
    // A beat heard: its flash (a count-in's as an accent; a muted bar's only when the set-up shows them),
    // the Practice window told, and a plan's last beat sets planEnd.
    void planBeatHeard(const HeardBeats::Beat& beat);
    std::shared_ptr<const BarPlan> m_plan; // the plan the train plays; none once a tempo or bar is asked for
    // Start Here in the Practice window: a running metronome plays from the chosen section at once.
    void practiceJump();
    bool m_jumping = false; // the Start is a jump: no count-in
    // The tempo was stepped (an arrow, a tap): shows it, and a running train takes the new period from
    // its last beat on.
    void tempoStepped();
    // The beat timer takes a new period and keeps its phase.
    void keepBeatTimerPhase(int period);
    std::int64_t m_lastTimerBeatMs = 0; // when the beat timer last fired (or was started), on tapClock

    // Link state (MainWindowLink.cpp)
    void buildLinkNotice();
    // Shows the session's tempo in place of the metronome's (CheckTempo): false, and nothing shown, while
    // Link is off or no session tempo is known.
    bool showSessionTempo();
    // An arrow step from the session's tempo as shown; false when the session's tempo is not shown.
    bool linkStep(int by);
    // The tempo the user just set goes to the session.
    void tempoToSession();
    // The user's Start or Stop goes to the session (with Start/Stop Sync).
    void playingToSession(bool playing);
    void showLinkNotice();
    QPointer<LinkMonitor> m_link;
    LinkStatus m_linkStatus;
    std::optional<double> m_sessionTempo;
    // While the session has not yet taken the tempo the user set last, the tempos it may still report
    // for a moment: the one it had before, and those the user set since. Any other is a peer's change.
    QList<double> m_tempoOvertaken;
    void sendTempo(double bpm);
    bool m_linkStepping = false;   // an arrow step is sending its own tempo
    bool m_followingSession = false; // a Start or Stop the session made: not sent back to it

    // Tune-up state (MainWindowTuneUp.cpp)
    bool instrumentCheckPending = false;
    bool unplayableNoteTold = false; // an instrument note without a playable frequency was reported
    void waveformChosen();
    // Plays the row just picked in a list (a double click, Return).
    void playPick();
    // Return in the focused note table or instrument list: true when it has been handled.
    bool listKey(QKeyEvent* event);
    // Hides the note table and the instrument list when they have been made.
    void hideLists();
    // The chosen instrument left the list: Play Note waits for the next pick.
    void forgetInstrumentChoice();
    void scheduleInstrumentCheck();

    // Stops the note that sounds, if any.
    void quietNote();

    // What this window plays its notes through; made when the window first sounds (the main window: when
    // it opens). Every window's output plays into the one mixer, where a new note cuts the one that sounds.
    std::unique_ptr<SoundOutput> m_soundOutput;
};
