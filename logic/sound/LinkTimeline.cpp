#include "logic/sound/LinkTimeline.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMicrosPerFrame = 1e6 / LinkTimeline::kRate;

double framesPerBeat(double bpm) { return 60.0 * LinkTimeline::kRate / bpm; }
} // namespace

void LinkTimeline::observeClock(double frame, double micros, bool firm)
{
    if (!firm) {
        if (m_readings == 0) {
            m_atFrame = frame;
            m_atMicros = micros;
            m_slope = kMicrosPerFrame;
            m_clockKnown = true;
        }
        return;
    }
    m_ring[std::size_t(m_readings % kClockReadings)] = {frame, micros};
    ++m_readings;
    m_clockKnown = true;
    fitClock();
}

void LinkTimeline::fitClock()
{
    // Each reading's place: its host time less its frame's at the nominal rate. The clock's place is
    // their median, at the middle of the readings' frames (a rate off the nominal moves the places
    // evenly across them).
    const int n = std::min(m_readings, kClockReadings);
    std::array<double, kClockReadings> places{};
    std::array<double, kClockReadings> frames{};
    for (int i = 0; i < n; ++i) {
        const Reading& r = m_ring[std::size_t(i)];
        places[std::size_t(i)] = r.micros - r.frame * kMicrosPerFrame;
        frames[std::size_t(i)] = r.frame;
    }
    const auto median = [n](std::array<double, kClockReadings>& values) {
        for (int i = 1; i < n; ++i) // a handful: sorted by insertion
            for (int j = i; j > 0 && values[std::size_t(j - 1)] > values[std::size_t(j)]; --j)
                std::swap(values[std::size_t(j - 1)], values[std::size_t(j)]);
        // Of an even number, the lower middle: a late reply among the first two does not move it.
        return values[std::size_t((n - 1) / 2)];
    };
    const double place = median(places);
    const double frame = median(frames);
    const bool first = m_readings == 1;
    const double expected = hostTimeOf(frame) - m_offsetMicros;
    const double atMicros = place + frame * kMicrosPerFrame;
    if (first || std::abs(atMicros - expected) > kStepMicros) {
        // The first reading, or a step: the places from here on show the rate again.
        m_stepFrame = frame;
        m_stepPlace = place;
        m_sumCount = m_sumFrame = m_sumPlace = m_sumFrameFrame = m_sumFramePlace = 0;
    }
    const double x = frame - m_stepFrame;
    const double y = place - m_stepPlace;
    m_sumCount += 1;
    m_sumFrame += x;
    m_sumPlace += y;
    m_sumFrameFrame += x * x;
    m_sumFramePlace += x * y;
    if (x >= kSlopeSpanFrames) {
        const double spread = m_sumFrameFrame - m_sumFrame * m_sumFrame / m_sumCount;
        const double drift = (m_sumFramePlace - m_sumFrame * m_sumPlace / m_sumCount) / spread;
        m_slope = kMicrosPerFrame + std::clamp(drift, -kMicrosPerFrame * kMostRateError, kMicrosPerFrame * kMostRateError);
    }
    m_atFrame = frame;
    m_atMicros = atMicros;
}

double LinkTimeline::hostTimeOf(double frame) const { return m_atMicros + (frame - m_atFrame) * m_slope + m_offsetMicros; }

std::int64_t LinkTimeline::hostMicrosOf(double frame) const { return std::int64_t(std::llround(hostTimeOf(frame))); }

double LinkTimeline::frameAt(double micros) const { return m_atFrame + (micros - m_offsetMicros - m_atMicros) / m_slope; }

double LinkTimeline::beatOf(const Follow& f, double frame) { return f.beat + (frame - double(f.from)) / framesPerBeat(f.bpm); }

LinkTimeline::Follow LinkTimeline::start(LinkSessionView& session, std::int64_t from, int quantum)
{
    const std::int64_t at = hostMicrosOf(double(from));
    // A trainer's first tempo is the user's: it goes to the session before the wait is reckoned.
    if (m_trainer.on)
        session.setTempo(m_trainer.tempoOfBar(0), at);
    session.requestBeatAtTime(0, at, quantum);
    // Alone the session has its beat 0 here; with peers, at its next bar (the beat here is below it).
    // A count-in moves it on to the bar line that leaves room for its bars.
    double beat = session.beatAtTime(at, quantum);
    const double leastFirst = m_countInBars > 0 ? beat + double(m_countInBars - 1) * quantum + 1 : beat;
    double firstBeat = std::ceil(leastFirst / quantum - 1e-9) * quantum;
    if (m_countInBars > 0 && firstBeat != double(m_countInBars) * quantum) {
        // The counts' bars numbered from the first, as without Link: the bar line found becomes beat
        // bars × quantum (whole bars moved, the phase kept). Asked for half a beat early, as a session
        // with peers takes the next time with the beat's phase.
        const double microsPerBeat = 60e6 / session.tempo();
        const double firstAt = double(at) + (firstBeat - beat - 0.5) * microsPerBeat;
        session.requestBeatAtTime(double(m_countInBars) * quantum, std::int64_t(std::llround(firstAt)), quantum);
        beat = session.beatAtTime(at, quantum);
        firstBeat = double(m_countInBars) * quantum;
    }
    m_quantum = quantum;
    m_sessionTempo = session.tempo();
    m_following = Follow{from, beat, framesTempo(m_sessionTempo), firstBeat, m_countVoice};
    m_stepBar = m_trainer.nextStepBar(0);
    if (m_stepBar)
        m_stepBeat = firstBeat + double(*m_stepBar) * quantum;
    return *m_following;
}

bool LinkTimeline::trainerStepDue(std::int64_t from, std::int64_t leadFrames) const
{
    return trainerStepPending() && beatOf(*m_following, double(from + leadFrames)) >= m_stepBeat - 1e-9;
}

bool LinkTimeline::stepTrainer(LinkSessionView& session, std::int64_t from, std::int64_t leadFrames)
{
    if (!trainerStepDue(from, leadFrames))
        return false;
    // After a stall several may be due: the last one's tempo is set, at its bar line.
    std::int64_t bar = *m_stepBar;
    double barBeat = m_stepBeat;
    for (;;) {
        m_stepBar = m_trainer.nextStepBar(bar);
        if (!m_stepBar)
            break;
        m_stepBeat = barBeat + double(*m_stepBar - bar) * m_quantum;
        if (!trainerStepDue(from, leadFrames))
            break;
        bar = *m_stepBar;
        barBeat = m_stepBeat;
    }
    const Follow& f = *m_following;
    const double barFrame = double(f.from) + (barBeat - f.beat) * framesPerBeat(f.bpm);
    session.setTempo(m_trainer.tempoOfBar(bar), hostMicrosOf(std::max(barFrame, double(from))));
    return true;
}

bool LinkTimeline::drifted(const LinkSessionView& session, std::int64_t at, int quantum) const
{
    if (!m_following || quantum != m_quantum || session.tempo() != m_sessionTempo)
        return true;
    const double error = session.beatAtTime(hostMicrosOf(double(at)), quantum) - beatOf(*m_following, double(at));
    return std::abs(error) * framesPerBeat(m_following->bpm) > kMostErrorFrames;
}

std::optional<LinkTimeline::Follow> LinkTimeline::follow(LinkSessionView& session, std::int64_t from,
                                                         int quantum, bool force, bool alone)
{
    if (!force && !drifted(session, from, quantum))
        return std::nullopt;
    if (alone && !force && m_following && quantum == m_quantum && session.tempo() == m_sessionTempo) {
        session.requestBeatAtTime(beatOf(*m_following, double(from)), hostMicrosOf(double(from)), quantum);
        return std::nullopt;
    }
    const double beat = session.beatAtTime(hostMicrosOf(double(from)), quantum);
    double firstBeat = kNoFirstBeat;
    LinkCountVoice countVoice = LinkCountVoice::None;
    if (m_following && m_following->firstBeat != kNoFirstBeat) {
        // A Start still waiting keeps waiting for the session's bar, in the new quantum's beats when it
        // changed; once it has played, every beat sounds.
        const double waitedFor = m_following->firstBeat;
        const bool waiting = beatOf(*m_following, double(from)) < waitedFor;
        if (waiting) {
            firstBeat = quantum == m_quantum ? waitedFor : std::ceil(beat / quantum - 1e-9) * quantum;
            countVoice = m_following->countVoice;
        }
    }
    if (quantum != m_quantum)
        m_stepBar.reset(); // the trainer's bars are gone
    m_quantum = quantum;
    m_sessionTempo = session.tempo();
    m_following = Follow{from, beat, framesTempo(m_sessionTempo), firstBeat, countVoice};
    return m_following;
}

bool LinkTimeline::keepSessionWithTrain(LinkSessionView& session, std::int64_t heard, int quantum)
{
    if (!m_following || quantum != m_quantum || session.tempo() != m_sessionTempo)
        return false;
    const double train = beatOf(*m_following, double(heard));
    const std::int64_t at = hostMicrosOf(double(heard));
    if (std::abs(session.beatAtTime(at, quantum) - train) * framesPerBeat(m_following->bpm) > kMostErrorFrames)
        session.requestBeatAtTime(train, at, quantum);
    return true;
}

bool LinkTimeline::waitingForBar(const LinkSessionView& session, std::int64_t heard) const
{
    if (!m_following || m_following->firstBeat == kNoFirstBeat)
        return false;
    return session.beatAtTime(hostMicrosOf(double(heard)), m_quantum) < m_following->firstBeat - 1e-9;
}

void LinkTimeline::userTempo(LinkSessionView& session, double bpm, std::int64_t heard)
{
    m_stepBar.reset();
    session.setTempo(bpm, hostMicrosOf(double(heard)));
}

void LinkTimeline::userPlaying(LinkSessionView& session, bool playing, std::int64_t heard) const
{
    std::int64_t at = hostMicrosOf(double(heard));
    if (playing && m_following && m_following->firstBeat != kNoFirstBeat && beatOf(*m_following, double(heard)) < m_following->firstBeat)
        at = hostMicrosOf(double(m_following->from) + (m_following->firstBeat - m_following->beat) * framesPerBeat(m_following->bpm));
    session.setIsPlaying(playing, at);
}
