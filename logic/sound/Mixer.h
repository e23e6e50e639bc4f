#pragma once
// What sounds, frame by frame: the current note and the metronome's click train. The mixer knows
// nothing of sound systems or windows. The user-interface thread sends it commands through a lock-free
// queue; the driver's thread applies them at a frame of its choosing and renders blocks of frames.
//
// Everything the mixer sounds is a function of the frame: the note from the frame it started, beat k of
// the train at anchor + k × 60/bpm seconds, rounded to the nearest frame from the anchor (whole numbers,
// so the tempo is exact and nothing drifts however long it runs). So the driver can
// render far ahead, and when the user changes something, go back to the frame about to be heard, apply
// the change there and render again from it; the beats stay on their frames whatever the timing of the
// threads.
//
// The beats rendered are published (frame, and whether it is a bar's first beat) so that the interface
// can show them when they are heard; going back publishes a note that the beats from that frame on are
// to be forgotten, since they are rendered (and published) again.
//
// No command is lost when the driver does not come for them for a long while and the queue fills: the
// commands that find it full are merged into one waiting set, where the latest of each kind stands
// (a new tempo replaces a waiting one, a Stop cancels a waiting Start or tempo, a new note the waiting
// note), and the driver applies that set after the queue. A note that beats are to be forgotten that
// finds the beat queue full waits, and no beat is published before it goes. What is dropped after all
// is counted.

#include "logic/metronome/Rhythm.h"
#include "logic/sound/SampleRate.h"
#include "logic/sound/SpscQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Mixer {
public:
    static constexpr int kRate = Sound::kSampleRate;
    static constexpr int kMaxBeatsPerBar = 12;

    // Frames from a beat to the k-th beat after it at `bpm` beats a minute: k × 60 × 44100 / bpm, rounded
    // half up, in whole numbers so that no error builds up over a long run.
    static std::int64_t framesToBeat(std::int64_t k, int bpm);

    struct BeatEvent {
        enum Kind { Beat, Forget } kind = Beat;
        std::int64_t frame = 0; // Beat: where it sounds; Forget: beats from here on are void
        bool firstOfBar = false;
        std::int64_t bar = 0; // counted from 0 at the train's start
        int beat = 0;         // its place in the bar, from 0
        BeatLevel level = BeatLevel::Normal;
    };

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // ---- The user-interface thread -----------------------------------------------------------------
    // The click, and the accent played on a bar's first beat (the click when none is set). Each may be
    // set again; a sample set earlier stays alive until the mixer goes.
    void setClick(std::vector<float> samples);
    void setAccent(std::vector<float> samples);
    // The beat's click and its accent variant (setClick and setAccent in one), and the subdivisions'.
    void setBeatSounds(std::vector<float> normal, std::vector<float> accent);
    void setSubdivisionSounds(std::vector<float> normal, std::vector<float> accent);
    // The metronome's volume, a factor of 0 … 1 over every click (1: the clicks as they are), from the
    // frame the command is applied at.
    void setVolume(float gain);
    // A new rhythm for the train: a running train takes it at its next bar, a stopped one when it starts.
    void setRhythm(const Rhythm& rhythm);
    // A new train with `rhythm` (startTrain below with the rhythm's beats, levels and subdivisions).
    void startTrain(int bpm, const Rhythm& rhythm, bool silent = false);
    bool hasClick() const { return m_click.load(std::memory_order_acquire) != nullptr; }

    // Plays `samples` (at `sampleRate` per second) from the frame the command is applied at, cutting the
    // note that sounds. A `loop` note starts again from its first sample at its end, until quiet() or
    // another note (a drone: its samples hold a whole number of cycles).
    void playNote(std::vector<float> samples, double sampleRate, bool loop = false);
    void quiet();
    // A new train at `bpm` beats a minute: a beat at once, the first of a bar. `silent` publishes beats
    // without a click.
    void startTrain(int bpm, int beatsPerBar = 1, bool silent = false);
    // A new tempo for a running train: the next beat comes one new period after the last one, or at once
    // when that moment has passed; the beats count from there. The bar count goes on.
    void retempo(int bpm);
    // A running train's next beat keeps its place in the bar when the new bar still holds it, and
    // otherwise starts a bar.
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

private:
    struct Note {
        std::vector<float> samples;
        double step = 1.0; // source samples per frame
        std::int64_t start = 0;
        bool loop = false;
        std::int64_t end() const;
    };
    struct Command {
        enum Kind { PlayNote, Quiet, Start, Retempo, BeatsPerBar, Silent, Stop } kind = Quiet;
        Note* note = nullptr;
        int value = 0;
        bool flag = false;
    };
    struct Train {
        bool running = false;
        bool silent = false;
        std::int64_t anchor = 0; // the frame of beat 0
        int bpm = 60;
        std::int64_t firstCount = 0; // the bar count of beat 0
        int beatsPerBar = 1;
    };

    // Commands that found the queue full, merged: what each kind last asked for. Applied in this order,
    // which gives what the commands in their own order would have given.
    struct Merged {
        bool hasNote = false; // a note to play (`note`), or a Quiet (no note)
        Note* note = nullptr;
        bool stop = false;
        int beatsPerBar = 0; // 0: not asked
        bool start = false;
        int startBpm = 0;
        bool startSilent = false;
        int retempoBpm = 0; // 0: not asked
        int silent = -1;    // -1: not asked
        std::uint64_t after = 0; // the commands queued before these
    };
    static constexpr int kMergedSets = 4;

    void apply(const Command& command);
    void merge(Merged& into, const Command& command);
    void applyMerged(Merged& merged);
    void publishBeat(const BeatEvent& beat);
    // Tells the interface that the beats from `frame` on are void, now or as soon as there is room.
    void forgetFrom(std::int64_t frame);
    bool sayForget();
    void keepTail();
    // The last beat at or before `frame` (the train's beat 0 when `frame` comes before it).
    std::int64_t lastBeatAtOrBefore(std::int64_t frame) const;
    std::int64_t beatFrame(std::int64_t k) const { return m_train.anchor + framesToBeat(k, m_train.bpm); }
    bool accentOn(std::int64_t k) const;
    // The accent on a bar's first beat when one is set, the click otherwise.
    const std::vector<float>* clickSound(bool accent) const;
    void addClick(float* out, std::int64_t from, int frames, std::int64_t start, bool accent) const;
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
    std::atomic<const std::vector<float>*> m_click{nullptr};
    std::atomic<const std::vector<float>*> m_accent{nullptr};
    std::atomic<float> m_volume{1.0f}; // first draft: read at render
    std::vector<std::unique_ptr<std::vector<float>>> m_samples; // owned by the user-interface thread

    // Owned by the driver's thread.
    Note* m_note = nullptr;
    Train m_train;
    // The click that sounded when the train last stopped, restarted or fell silent: its tail rings on.
    std::optional<std::pair<std::int64_t, bool>> m_tail;
    std::int64_t m_position = 0;
    std::int64_t m_settled = 0;
    // Beats from this frame on are to be forgotten, and the beat queue had no room to say so yet.
    std::optional<std::int64_t> m_forgetWaiting;
};
