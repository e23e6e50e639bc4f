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

#include "sound/SpscQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Mixer {
public:
    static constexpr int kRate = 44100;
    static constexpr int kMaxBeatsPerBar = 12;

    // Frames from a beat to the k-th beat after it at `bpm` beats a minute: k × 60 × 44100 / bpm, rounded
    // half up, in whole numbers so that no error builds up over a long run.
    static std::int64_t framesToBeat(std::int64_t k, int bpm);

    struct BeatEvent {
        enum Kind { Beat, Forget } kind = Beat;
        std::int64_t frame = 0; // Beat: where it sounds; Forget: beats from here on are void
        bool firstOfBar = false;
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
    bool hasClick() const { return m_click.load(std::memory_order_acquire) != nullptr; }

    // Plays `samples` (at `sampleRate` per second) from the frame the command is applied at, cutting the
    // note that sounds.
    void playNote(std::vector<float> samples, double sampleRate);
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

    // ---- The driver's thread --------------------------------------------------------------------------
    bool hasCommands() const { return !m_commands.empty(); }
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

    void apply(const Command& command);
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
    std::atomic<const std::vector<float>*> m_click{nullptr};
    std::atomic<const std::vector<float>*> m_accent{nullptr};
    std::vector<std::unique_ptr<std::vector<float>>> m_samples; // owned by the user-interface thread

    // Owned by the driver's thread.
    Note* m_note = nullptr;
    Train m_train;
    // The click that sounded when the train last stopped, restarted or fell silent: its tail rings on.
    std::optional<std::pair<std::int64_t, bool>> m_tail;
    std::int64_t m_position = 0;
    std::int64_t m_settled = 0;
};
