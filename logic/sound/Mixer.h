#pragma once
// What sounds, frame by frame: the current note and the metronome's click train. The mixer knows
// nothing of sound systems or windows. The user-interface thread sends it commands through a lock-free
// queue; the driver's thread applies them at a frame of its choosing and renders blocks of frames.
//
// Everything the mixer sounds is a function of the frame: the note from the frame it started, click j of
// n of beat k of the train at anchor + (k + u_j) × 60/bpm seconds (u_j the click's place in its beat,
// swing included), rounded half up to a frame from the anchor in whole numbers, so the tempo is exact
// and nothing drifts however long it runs. So the driver can render far ahead, and when the user
// changes something, go back to the frame about to be heard, apply the change there and render again
// from it; the clicks stay on their frames whatever the timing of the threads. Every change (tempo,
// rhythm, sounds, volume, silence) is a command applied at a frame, so what is rendered again after
// going back, and what is rendered offline, is the same sound sample for sample.
//
// Each beat sounds at its level: accent and strong beats the accent variant, normal and soft beats the
// click, each at the level's gain; a silent beat sounds nothing, nor do its subdivisions. The
// subdivisions sound their own sounds (the beat's when none are set) at the rhythm's subdivision level.
// The volume scales every click (not the note). Clicks that ring when the train changes ring on to
// their ends.
//
// A train may also play a bar plan (bar by bar: its rhythms, tempos, muted bars and count-ins; see
// BarPlan.h for where its beats fall) or follow a shared session's time line.
//
// The beats rendered are published (frame, bar, place in the bar, level, tempo; subdivisions are not) so that
// the interface can show them when they are heard; going back publishes a note that the beats from
// that frame on are to be forgotten, since they are rendered (and published) again.
//
// No command is lost when the driver does not come for them for a long while and the queue fills: the
// commands that find it full are merged into one waiting set, where the latest of each kind stands
// (a new tempo replaces a waiting one, a Stop cancels a waiting Start or tempo, a new note the waiting
// note, a new rhythm, volume or sound the waiting one), and the driver applies that set after the
// queue. A note that beats are to be forgotten that finds the beat queue full waits, and no beat is
// published before it goes. What is dropped after all is counted.

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/Rhythm.h"
#include "logic/sound/LinkState.h"
#include "logic/sound/SampleRate.h"
#include "logic/sound/SpscQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class Mixer {
public:
    static constexpr int kRate = Sound::kSampleRate;
    static constexpr int kMaxBeatsPerBar = Rhythm::kMostBeats;
    // Clicks that may ring on at once after changes (the oldest goes first when more would).
    static constexpr int kMostTails = 64;

    // Frames from a beat to the k-th beat after it at `bpm` beats a minute: k × 60 × 44100 / bpm, rounded
    // half up, in whole numbers so that no error builds up over a long run.
    static std::int64_t framesToBeat(std::int64_t k, int bpm);
    // Frames from a beat to the click `units` (in Rhythm::kBeatUnits of a beat) after the k-th beat after
    // it: (k + units / kBeatUnits) × 60 × 44100 / bpm, rounded half up the same way.
    static std::int64_t framesToClick(std::int64_t k, int units, int bpm);

    // Where a plan's bar falls. Bar 0 starts at the train's first frame and each bar at the frame the one
    // before ended. In a run of bars at one constant whole tempo (from a bar that starts a run) beat j of
    // the run is at framesToBeat(j, bpm) from the run's first bar line, as in a plain train; otherwise the
    // beats' periods are summed from the run's first bar line (long double) and rounded half up. A
    // bar's tempos and levels are held within their ranges (tempos 1 … kMostBpm).
    static constexpr double kMostBpm = 10000;
    struct PlanBar {
        std::int64_t n = 0;         // the bar, from 0
        std::int64_t firstBeat = 0; // its first beat, counted from the plan's first
        std::int64_t start = 0;     // the frame of its bar line
        std::int64_t end = 0;       // the frame of the next bar line
        std::int64_t runStart = 0;  // the frame of its run's first bar line
        std::int64_t runBeats = 0;  // beats from the run's first bar line to this bar's
        long double runSum = 0;     // frames from the run's first bar line to this bar's, unrounded
        int wholeBpm = 0;           // the run's one whole tempo so far, or 0
        PlannedBar bar;

        static PlanBar first(const BarPlan& plan, std::int64_t at);
        // The bar after this one (the caller checks that the plan holds it).
        PlanBar following(const BarPlan& plan) const;
        // The frame of click `units` (in Rhythm::kBeatUnits) after beat `beat` of the bar.
        std::int64_t clickFrame(int beat, int units) const;
    };

    struct BeatEvent {
        enum Kind { Beat, Forget } kind = Beat;
        std::int64_t frame = 0; // Beat: where it sounds; Forget: beats from here on are void
        bool firstOfBar = false;
        std::int64_t bar = 0; // counted from 0 at the train's start
        int beat = 0;         // its place in the bar, from 0
        BeatLevel level = BeatLevel::Normal;
        bool muted = false;   // a muted bar's beat: heard as nothing
        bool countIn = false; // a count-in's beat
        double tempo = 0;     // the beat's tempo, beats a minute
        int section = -1;     // a plan's tempo map section (from 0), -1 without one
        std::int64_t barInSection = 0;
    };

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- The user-interface thread -----------------------------------------------------------------
    // The click, and the accent variant played on accented and strong beats (the click when none is set,
    // or it is empty), from the frame the command is applied at. Each may be set again; a sample set
    // earlier stays alive until the mixer goes.
    void setClick(std::vector<float> samples);
    void setAccent(std::vector<float> samples);
    // The beat's click and its accent variant (setClick and setAccent in one), and the subdivisions'
    // (empty: the subdivisions sound the beat's sounds).
    void setBeatSounds(std::vector<float> normal, std::vector<float> accent);
    void setSubdivisionSounds(std::vector<float> normal, std::vector<float> accent);
    // The metronome's volume, a factor of 0 … 1 over every click (1: the clicks as they are), from the
    // frame the command is applied at. The note is not touched.
    void setVolume(float gain);
    // A new rhythm for the train: a running train takes it at its next bar line (the beats before keep
    // the one they had), a stopped one when it starts.
    void setRhythm(const Rhythm& rhythm);
    // A new train at `bpm` beats a minute playing `rhythm`: a beat at once, the first of a bar. `silent`
    // publishes beats without a click.
    void startTrain(int bpm, const Rhythm& rhythm, bool silent = false);
    bool hasClick() const { return m_click.load(std::memory_order_acquire) != nullptr; }
    // A new train that plays `plan` from its bar 0 (a beat at once), with the sounds and the volume set;
    // the plan is kept alive for the mixer's life. Each bar plays its own rhythm and tempos; a muted bar
    // sounds nothing but publishes its beats; a bar's gain is under the volume; a count-in bar sounds
    // its spoken counts (the accent click for a count missing) or the accent click on every beat, at the
    // accent's gain, without subdivisions. A plan of so many bars stops at the bar line after its last
    // (its clicks ring out, as after a Stop). A tempo or bar asked for while it plays (retempo,
    // setBeatsPerBar, setRhythm) ends the plan: the train goes on as a plain one from there, at the
    // current bar's rhythm and the tempo asked for (a bar asked for: the beat's tempo, rounded).
    void startPlan(std::shared_ptr<const BarPlan> plan, bool silent = false);
    // The spoken counts of a count-in: counts[i] is said on beat i of a count-in bar ("one" … "twelve").
    void setCountSounds(std::vector<std::vector<float>> counts);

    // Plays `samples` (at `sampleRate` per second) from the frame the command is applied at, cutting the
    // note that sounds. A `loop` note starts again from its first sample at its end, until quiet() or
    // another note (a drone: its samples hold a whole number of cycles).
    void playNote(std::vector<float> samples, double sampleRate, bool loop = false);
    void quiet();
    // A new train with the rhythm last asked for, made `beatsPerBar` beats long (Rhythm::withBeats).
    void startTrain(int bpm, int beatsPerBar = 1, bool silent = false);
    // A new tempo for a running train: the next beat comes one new period after the last one, or at once
    // when that moment has passed; the beats count from there, and the last beat's subdivisions still to
    // come follow the new period. The bar goes on.
    void retempo(int bpm);
    // The rhythm last asked for, made `beatsPerBar` beats long (Rhythm::withBeats), at once: a running
    // train's next beat keeps its place in the bar when the new bar still holds it, and otherwise starts
    // a bar.
    void setBeatsPerBar(int beatsPerBar);
    void setSilent(bool silent);
    void stopTrain();
    // The next published beat or forget note, oldest first.
    std::optional<BeatEvent> takeBeatEvent() { return m_beats.pop(); }
    // Frees the notes the driver no longer needs.
    void collectGarbage();
    // Commands lost because even the waiting set had no room (never expected), and beats not published
    // because the beat queue was full (the interface had not taken them): for tests and diagnostics.
    std::uint64_t droppedCommands() const { return m_droppedCommands.load(std::memory_order_relaxed); }
    std::uint64_t droppedBeats() const { return m_droppedBeats.load(std::memory_order_relaxed); }

    // ---- The driver's thread --------------------------------------------------------------------------
    bool hasCommands() const
    {
        return !m_commands.empty() || m_waiting.load(std::memory_order_acquire) != nullptr;
    }
    // Applies every queued command at the current position.
    void applyCommands();
    // The next frame render() writes.
    std::int64_t position() const { return m_position; }
    // From frame `from` on (not yet heard, at or after settledFrame(); the mixer goes back to it), the
    // running train follows a shared session's time line: the session's beat `beat` (a real number) falls
    // at `from` and beats come `bpm` a minute. The session's whole beats are the train's beats, beat b's
    // place in the bar is b modulo the rhythm's beats (the session's quantum), and no beat before
    // `firstBeat` sounds or is published as a beat of the bar (a Start waiting for the session's next
    // bar): they are silent, or with `countVoice` counted in (the accent click or the spoken count of
    // their place in the bar, published as a count-in's beats; subdivisions not heard). Clicks before
    // `from` stay as they were rendered, and a session's beat heard before `from` on the line followed
    // so far is not sounded again should the phase move back. Changes nothing while the train is
    // stopped; ends a plan.
    void followTimeline(std::int64_t from, double beat, double bpm, double firstBeat,
                        LinkCountVoice countVoice = LinkCountVoice::None);
    // The frame of the latest applied command: nothing before it can be rendered again.
    std::int64_t settledFrame() const { return m_settled; }
    // Goes back to render again from `frame` (kept between settledFrame() and position()).
    void rewindTo(std::int64_t frame);
    // Moves on to `frame` without rendering (no sound system to render to).
    void skipTo(std::int64_t frame);
    void render(float* out, int frames);
    // True while anything sounds at or after `frame`: a note not yet ended, or a train (silent or not).
    bool soundingAfter(std::int64_t frame) const;
    // True when what is rendered from `frame` on is silence and no command took effect after it: a
    // change from there on cuts nothing.
    bool onlySilenceFrom(std::int64_t frame) const;
    // The frame after the end of the last click that rings on from a stopped train (or `frame` when none
    // rings past it).
    std::int64_t ringingUntil(std::int64_t frame) const;
    // The train as the driver sees it when it keeps a shared session's time: running (silent or not),
    // the beats of its current bar (the session's quantum), and how many times it has started.
    bool trainRunning() const { return m_train.running; }
    int trainBeatsPerBar() const { return m_train.now.rhythm.beats; }
    std::uint64_t trainStarts() const { return m_trainStarts; }

private:
    using Sound = const std::vector<float>*;
    struct SoundPair {
        Sound normal = nullptr;
        Sound accent = nullptr;
        bool operator==(const SoundPair&) const = default;
    };
    struct Note {
        std::vector<float> samples;
        double step = 1.0; // source samples per frame
        std::int64_t start = 0;
        bool loop = false;
        std::int64_t end() const;
    };
    using CountSounds = std::array<Sound, kMaxBeatsPerBar>;
    struct Command {
        enum Kind {
            PlayNote, Quiet, Start, Retempo, RhythmNow, RhythmAtBar, Silent, Stop, Volume, BeatSounds,
            SubdivisionSounds, Counts
        } kind = Quiet;
        Command() = default;
        Command(Kind k, Note* n = nullptr, int v = 0, bool f = false) : kind(k), note(n), value(v), flag(f) {}
        Note* note = nullptr;
        int value = 0;
        bool flag = false;
        float gain = 1.0f;
        SoundPair sounds;
        Rhythm rhythm;
        const BarPlan* plan = nullptr;           // Start: the plan to play (kept by the interface thread)
        std::uint64_t sequence = 0;              // Start: counted by the interface thread from 1
        const CountSounds* counts = nullptr;     // Counts
    };
    static_assert(std::is_trivially_copyable_v<Command>, "commands are copied whole through the queue");
    // The bar's reckoning from the beat counted `base` (counted from 0 at the train's start) on: that
    // beat is beat `place` of bar `bar`, and the bars after it follow `rhythm`.
    struct Bars {
        std::int64_t base = 0;
        std::int64_t bar = 0;
        int place = 0;
        Rhythm rhythm = Rhythm::standard(1);
    };
    struct Train {
        bool running = false;
        bool silent = false;
        std::int64_t anchor = 0; // the frame of beat 0
        int bpm = 60;
        std::int64_t firstCount = 0; // the count of beat 0
        std::int64_t from = 0;       // clicks before this frame belong to the tails
        // A shared session's time line the train follows: the session's beat `beat` falls at frame
        // `at`, `bpm` beats a minute; beats before `firstBeat` are held back. The counts are the
        // session's beats then (firstCount 0).
        struct Timeline {
            std::int64_t at = 0;
            double beat = 0;
            double bpm = 120;
            double firstBeat = 0;
            LinkCountVoice countVoice = LinkCountVoice::None; // how the beats before firstBeat sound
            std::int64_t since = 0; // the frame the train began to follow it
            // The last beat heard on the lines before (not sounded again), or the least count.
            std::int64_t heardThrough = std::numeric_limits<std::int64_t>::min();
        };
        std::optional<Timeline> timeline;
        // The plan played (the counts are its beats then, firstCount 0), or none.
        const BarPlan* plan = nullptr;
        // The reckoning of the last beat before the current one began (its subdivisions may still be
        // to come), the current one, and one that begins at a later bar line.
        Bars before, now;
        std::optional<Bars> next;
    };
    // One click: where it starts, its sound and its level's gain.
    struct Click {
        std::int64_t start = 0;
        Sound sound = nullptr;
        float gain = 0;
        std::int64_t end() const { return start + std::int64_t(sound->size()); }
    };
    // Where a beat stands: its count, bar, place and level, and the rhythm it plays.
    struct BeatPlace {
        std::int64_t count = 0;
        std::int64_t bar = 0;
        int place = 0;
        const Rhythm* rhythm = nullptr;
        BeatLevel level = BeatLevel::Normal;
        double tempo = 0;
        bool muted = false;
        bool countIn = false;
        int section = -1;
        std::int64_t barInSection = 0;
    };

    // Commands that found the queue full, merged: what each kind last asked for. Applied in this order,
    // which gives what the commands in their own order would have given.
    struct Merged {
        bool hasNote = false; // a note to play (`note`), or a Quiet (no note)
        Note* note = nullptr;
        bool stop = false;
        bool hasRhythmNow = false;
        Rhythm rhythmNow;
        bool start = false;
        int startBpm = 0;
        bool startSilent = false;
        Rhythm startRhythm;
        const BarPlan* startPlan = nullptr;
        std::uint64_t startSequence = 0;
        const CountSounds* counts = nullptr; // new spoken counts, or none asked
        bool hasRhythmAtBar = false;
        Rhythm rhythmAtBar;
        int retempoBpm = 0; // 0: not asked
        int silent = -1;    // -1: not asked
        bool hasVolume = false;
        float volume = 1.0f;
        bool hasBeatSounds = false;
        SoundPair beatSounds;
        bool hasSubdivisionSounds = false;
        SoundPair subdivisionSounds;
        std::uint64_t after = 0; // the commands queued before these
    };
    static constexpr int kMergedSets = 4;

    Sound keep(std::vector<float> samples);
    void apply(const Command& command);
    void merge(Merged& into, const Command& command);
    void applyMerged(Merged& merged);
    void publishBeat(const BeatEvent& beat);
    // Tells the interface that the beats from `frame` on are void, now or as soon as there is room.
    void forgetFrom(std::int64_t frame);
    bool sayForget();
    // Hands the train's clicks that started before the current position and ring on to the tails.
    void keepTails();
    // The count of the first beat at or after the current position, and the reckonings brought up to it.
    std::int64_t nextCount();
    // The last beat at or before `frame` (the train's beat 0 when `frame` comes before it).
    std::int64_t lastBeatAtOrBefore(std::int64_t frame) const;
    std::int64_t beatFrame(std::int64_t k) const;
    std::int64_t clickFrame(std::int64_t k, int units) const;
    // The tempo of beat `k`, beats a minute.
    double tempoOf(std::int64_t k) const;
    const Bars& barsFor(std::int64_t count) const;
    BeatPlace placeOf(std::int64_t k) const;
    // The sound for a click of `level`: the accent variant or the click of `pair`.
    static Sound pick(const SoundPair& pair, BeatLevel level);
    Sound subdivisionSound(BeatLevel level) const;
    // A beat's sound: the spoken count of its place in the bar when `spoken` (and the counts have it),
    // otherwise the beat sound of its level.
    Sound beatSound(bool spoken, int place, BeatLevel level) const;
    // Calls `each(click, isBeat, place)` for every click of the train that starts in [from, to) and
    // sounds (or, for beats, is published), with `startFrom` the earliest frame a click may start at.
    template <typename Each>
    void forEachClick(std::int64_t from, std::int64_t to, Each&& each) const;
    template <typename Each>
    void forEachPlanClick(std::int64_t from, std::int64_t to, Each&& each) const;
    // The plan's bar `n` (nullptr past its end), the bar at `frame` (the last when the plan has ended by
    // then) and the bar of beat `k`, from the bars worked out last or from the plan's start.
    const PlanBar* planBar(std::int64_t n) const;
    const PlanBar* planBarAt(std::int64_t frame) const;
    const PlanBar* planBarOfBeat(std::int64_t k) const;
    bool planEndedBy(std::int64_t frame) const;
    // Moves the mark above up to the settled frame.
    void markPlan();
    // A plan that has ended by the current position leaves a stopped train.
    void settlePlan();
    // The train goes on as a plain one from the last beat at or before the current position, at `bpm`.
    void leavePlan(int bpm);
    std::int64_t longestSound() const;
    void pushCommand(const Command& command);

    SpscQueue<Command, 512> m_commands;
    SpscQueue<Note*, 512> m_spent;
    SpscQueue<BeatEvent, 1024> m_beats;
    // A merged set waiting for the driver; the sets go back to the interface thread once applied.
    std::array<Merged, kMergedSets> m_mergedSets;
    std::atomic<Merged*> m_waiting{nullptr};
    SpscQueue<Merged*, kMergedSets> m_freeSets; // the driver's thread gives, the interface thread takes
    bool m_merging = false;                      // the interface thread sends to the waiting set
    std::uint64_t m_queued = 0;                  // commands queued, counted by the interface thread
    std::uint64_t m_taken = 0;                   // commands taken, counted by the driver's thread
    std::atomic<std::uint64_t> m_droppedCommands{0};
    std::atomic<std::uint64_t> m_droppedBeats{0};
    std::vector<std::unique_ptr<std::vector<float>>> m_samples; // owned by the user-interface thread
    // Plans given with a Start, kept until the driver has applied a later Start (then nothing of them is
    // played, or rendered again): each with its Start's number. Owned by the user-interface thread.
    struct KeptPlan {
        std::uint64_t sequence = 0;
        std::shared_ptr<const BarPlan> plan;
    };
    std::vector<KeptPlan> m_plans;
    std::uint64_t m_startsAsked = 0;                  // the interface thread's count of Starts
    std::atomic<std::uint64_t> m_startsApplied{0};    // the number of the last Start the driver applied
    std::vector<std::unique_ptr<CountSounds>> m_countSets;      // likewise
    // What the interface thread last asked for (each command carries it whole, so merged sets stay exact).
    std::atomic<Sound> m_click{nullptr};
    SoundPair m_askedBeatSounds;
    Rhythm m_askedRhythm = Rhythm::standard(1);

    // Owned by the driver's thread.
    Note* m_note = nullptr;
    Train m_train;
    SoundPair m_beatSounds;
    SoundPair m_subdivisionSounds;
    const CountSounds* m_counts = nullptr;
    float m_volume = 1.0f;
    // The plan's bars worked out last, bar n at n mod kPlanBars: bars m_planLow … m_planHigh (none while
    // m_planHigh < 0). A cache the driver's thread fills as it renders.
    static constexpr int kPlanBars = 16;
    mutable std::array<PlanBar, kPlanBars> m_planBars{};
    mutable std::int64_t m_planLow = 0;
    mutable std::int64_t m_planHigh = -1;
    // A bar at or before the earliest frame that may still be rendered again (the settled frame less the
    // longest sound): going back further than the bars above reach works them out again from it, not
    // from the plan's start, so a long run of short bars costs no more than a short one.
    mutable PlanBar m_planMark{};
    mutable bool m_hasPlanMark = false;
    // Clicks of earlier trains (stopped, restarted, changed) that ring on.
    std::array<Click, kMostTails> m_tails{};
    int m_tailCount = 0;
    std::int64_t m_position = 0;
    std::int64_t m_settled = 0;
    // Beats from this frame on are to be forgotten, and the beat queue had no room to say so yet.
    std::optional<std::int64_t> m_forgetWaiting;
    std::uint64_t m_trainStarts = 0;
};
