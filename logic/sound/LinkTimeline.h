#pragma once
// How the metronome keeps a shared session's time (Ableton Link): the mapping between the mixer's
// frames, the host clock the session counts in, and the session's beats, and when the mixer is to
// follow the session again. The session itself is behind LinkSessionView (the driver's captured state;
// tests give a timeline of their own), so this holds no network and no library.
//
// - Frame f is heard at host time heard(f) + the user's latency offset: the driver's clock says when a
//   frame is heard (the sound server's output latency included); speakers or headphones that add their
//   own delay are met by the offset, so the click is heard on the session's beat.
// - The session's whole beats are the train's beats; its phase over the quantum (the rhythm's beats a
//   bar) is the train's place in the bar.
// - A Start asks the session for beat 0 at the frame it starts: alone, the session moves there and the
//   train plays at once; with peers, beat 0 falls on the session's next bar, and the train waits for it.
// - The mixer follows the session from a frame on (Mixer::followTimeline); it is told again when the
//   session's tempo differs from what it plays, or its beat at the frame about to be written is more
//   than kMostErrorFrames away, or the quantum changed, or after a change of the user's.
// - A speed trainer steps the session's tempo: at a Start it sets the session to its first tempo, and
//   each step is set at the host time of its bar line, just before the mixer's rewrite reaches it (a
//   tempo change in Link keeps the beat at the time it is made for, so the bar line stays where it
//   was, and the beats after it come at the new tempo for every peer).

#include "logic/metronome/Practice.h"
#include "logic/sound/LinkState.h"
#include "logic/sound/SampleRate.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

// The session as the driver sees it at one moment. Host times are in microseconds of the host clock.
class LinkSessionView {
public:
    virtual ~LinkSessionView() = default;
    virtual double tempo() const = 0;
    // The session's beat at `micros` for `quantum`: its phase over the quantum is the session's.
    virtual double beatAtTime(std::int64_t micros, double quantum) const = 0;
    virtual bool isPlaying() const = 0;
    virtual void setTempo(double bpm, std::int64_t micros) = 0;
    // Beat `beat` at `micros` when alone; with peers, at the next time with the same phase.
    virtual void requestBeatAtTime(double beat, std::int64_t micros, double quantum) = 0;
    virtual void setIsPlaying(bool playing, std::int64_t micros) = 0;
};

class LinkTimeline {
public:
    static constexpr int kRate = Sound::kSampleRate;
    // The mixer is told again when its beat is this far from the session's: beyond the wobble left in
    // the clock's readings, well within what an ear or Link's own peers tell apart.
    static constexpr double kMostErrorFrames = kRate * 0.0003;
    // The sound server's readings of its clock (frame f heard at host time t) wobble by a tenth of a
    // millisecond, a few come late (its reply waited on a busy machine), and now and then they all move
    // at once and stay there: the server delayed the stream by a graph cycle or more (a reading's
    // frame is quantised by its reads, and a stream that ran dry is heard later from then on). So the
    // clock is not a line fitted through many seconds of readings (across such a step its slope is
    // tenths of a per cent off and its place lags the step by seconds) but:
    // - its place is the median of the last kClockReadings readings against the rate, so a late
    //   reading does not move it and a step is followed once more than half of them are past it;
    // - its rate is the nominal one at first, and the one found before after a step, until the
    //   readings since the last step span kSlopeSpanFrames; then the one the clock's places since then
    //   show, a line fitted through them (a sound card's clock need not run at exactly kRate a second
    //   of the host clock), kept within kMostRateError of the nominal;
    // - a step is a place more than kStepMicros off where the clock said it would be.
    static constexpr int kClockReadings = 5;
    static constexpr double kSlopeSpanFrames = 10.0 * kRate;
    static constexpr double kStepMicros = 1000;
    static constexpr double kMostRateError = 0.005;
    static constexpr double kNoFirstBeat = std::numeric_limits<double>::lowest();

    // What the mixer is to follow: from frame `from` the session's beat `beat`, `bpm` a minute, no beat
    // before `firstBeat` sounding.
    struct Follow {
        std::int64_t from = 0;
        double beat = 0;
        double bpm = 0;
        double firstBeat = kNoFirstBeat;
        LinkCountVoice countVoice = LinkCountVoice::None; // how the beats before firstBeat sound
        bool operator==(const Follow&) const = default;
    };

    // The driver's clock: frame `frame` is heard at host time `micros`. A reading not `firm` (the
    // server has not said its latency yet) stands only until the first firm one.
    void observeClock(double frame, double micros, bool firm = true);
    // A new stream: its clock is found anew.
    void forgetClock()
    {
        m_clockKnown = false;
        m_readings = 0;
        m_slope = 1e6 / kRate;
    }
    bool clockKnown() const { return m_clockKnown; }
    void setLatencyOffsetMs(int ms) { m_offsetMicros = double(ms) * 1000.0; }
    // The host time at which frame `frame` is to be heard on the beat (the user's offset included).
    double hostTimeOf(double frame) const;
    std::int64_t hostMicrosOf(double frame) const;
    // The frame heard on the beat at host time `micros`.
    double frameAt(double micros) const;

    // A Start applied at `from`: beat 0 asked for there, and what the mixer follows (waiting for the
    // session's bar when it has peers).
    Follow start(LinkSessionView& session, std::int64_t from, int quantum);
    // A count-in of `bars` bars (0: none) fills a Start's wait: the first beat is the session's bar
    // line that leaves at least bars − 1 whole bars and one beat after the Start, numbered beat
    // bars × quantum (so the count's bars are numbered as without Link), and every session beat before
    // it is counted in `voice` (alone: `bars` whole bars of counts, as without Link).
    void setCountIn(int bars, LinkCountVoice voice)
    {
        m_countInBars = voice == LinkCountVoice::None ? 0 : bars;
        m_countVoice = bars > 0 ? voice : LinkCountVoice::None;
    }
    // A speed trainer (off: none) steps the session's tempo from the next Start on: its bar 0 is the
    // first beat's bar (after a count-in). As a practice plan without Link, it ends with a Stop, a
    // tempo of the user's, or another number of beats a bar.
    void setTrainer(const SpeedTrainer& trainer) { m_trainer = trainer; }
    // A trainer runs and has a step to come (the driver asks trainerStepDue only then).
    bool trainerStepPending() const { return m_following && m_stepBar; }
    // A trainer's step is due: its bar line comes before frame `from` + `leadFrames` (`from`: where a
    // rewrite starts now; `leadFrames`: more than the time to the next chance of one).
    bool trainerStepDue(std::int64_t from, std::int64_t leadFrames) const;
    // Sets the session's tempo for the steps due (as trainerStepDue says) at their bar line's host time
    // (at `from`'s when the bar line was missed); true when it did. The next follow() takes it.
    bool stepTrainer(LinkSessionView& session, std::int64_t from, std::int64_t leadFrames);
    // What the mixer is to follow from `from`, when it must (`force`: the user changed the train there,
    // so it plays its own time from there), or nothing when it keeps the session's time. `alone` (no
    // peers): a beat that moved while the tempo and the quantum did not (the driver's clock moved) moves
    // the session to the train instead, so that Link alone plays as without it.
    std::optional<Follow> follow(LinkSessionView& session, std::int64_t from, int quantum, bool force,
                                 bool alone = false);
    // Host microseconds a frame lasts, by the clock (1e6 / kRate nominally).
    double microsPerFrame() const { return m_slope; }
    // Whether the mixer, at frame `at` (about to be written), plays other than the session.
    bool drifted(const LinkSessionView& session, std::int64_t at, int quantum) const;
    // Alone in the session (no peers), the train keeps its own time and the session is kept with it:
    // when the session's beat at the frame heard now is off the train's (the clock's readings moved),
    // the session is moved, not the train, so Link alone plays as without it. False when the train must
    // follow after all (the tempo or the quantum changed, or nothing is followed yet).
    bool keepSessionWithTrain(LinkSessionView& session, std::int64_t heard, int quantum);
    // The train stopped, or the session was left: nothing is followed, and a trainer has ended.
    void stopped()
    {
        m_following.reset();
        m_stepBar.reset();
    }
    const std::optional<Follow>& following() const { return m_following; }
    // A Start waits for the session's bar while the frame heard is before the first beat's.
    bool waitingForBar(const LinkSessionView& session, std::int64_t heard) const;

    // The user's tempo goes to the session from the frame heard now. It ends a trainer, as a tempo
    // asked for ends a practice plan without Link.
    void userTempo(LinkSessionView& session, double bpm, std::int64_t heard);
    // The user's Start or Stop goes to the session: a Start at the first beat's time when the train
    // waits for it, otherwise (and a Stop) at the frame heard now.
    void userPlaying(LinkSessionView& session, bool playing, std::int64_t heard) const;

    // The beat the mixer plays at frame `frame` while following `f`.
    static double beatOf(const Follow& f, double frame);

private:
    void fitClock();
    // The mixer's tempo (beats a minute of its frames at kRate) for a session tempo.
    double framesTempo(double sessionBpm) const { return sessionBpm * m_slope * kRate / 1e6; }

    bool m_clockKnown = false;
    struct Reading {
        double frame = 0;
        double micros = 0;
    };
    std::array<Reading, kClockReadings> m_ring{};
    int m_readings = 0; // firm readings since the stream started
    // The clock: frame f is heard at m_atMicros + (f - m_atFrame) × m_slope.
    double m_atFrame = 0;
    double m_atMicros = 0;
    double m_slope = 1e6 / kRate;
    // The clock's places (against the nominal rate) since the last step, as sums for the line through
    // them: their frames counted from m_stepFrame, the places from m_stepPlace (small numbers, so the
    // sums keep their precision).
    double m_stepFrame = 0;
    double m_stepPlace = 0;
    double m_sumCount = 0, m_sumFrame = 0, m_sumPlace = 0, m_sumFrameFrame = 0, m_sumFramePlace = 0;
    double m_sessionTempo = 0; // the session's tempo the mixer follows
    double m_offsetMicros = 0;
    int m_quantum = 0;
    int m_countInBars = 0;
    LinkCountVoice m_countVoice = LinkCountVoice::None;
    std::optional<Follow> m_following;
    SpeedTrainer m_trainer;
    // The trainer's next step since the last Start: its bar, and its bar line's session beat.
    std::optional<std::int64_t> m_stepBar;
    double m_stepBeat = 0;
};
