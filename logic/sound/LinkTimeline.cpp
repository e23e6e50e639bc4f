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
    const int n = std::min(m_readings, kClockReadings);
    std::array<bool, kClockReadings> kept{};
    for (int i = 0; i < n; ++i)
        kept[std::size_t(i)] = true;
    // The line through the kept readings: their mean, and their slope once they span long enough.
    const auto fit = [&](double* atFrame, double* atMicros, double* slope) {
        double meanFrame = 0, meanMicros = 0, lo = 0, hi = 0;
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (!kept[std::size_t(i)])
                continue;
            const Reading& r = m_ring[std::size_t(i)];
            lo = count ? std::min(lo, r.frame) : r.frame;
            hi = count ? std::max(hi, r.frame) : r.frame;
            meanFrame += r.frame;
            meanMicros += r.micros;
            ++count;
        }
        meanFrame /= count;
        meanMicros /= count;
        *slope = kMicrosPerFrame;
        if (hi - lo >= kSlopeSpanFrames) {
            double sxy = 0, sxx = 0;
            for (int i = 0; i < n; ++i) {
                if (!kept[std::size_t(i)])
                    continue;
                const double x = m_ring[std::size_t(i)].frame - meanFrame;
                sxy += x * (m_ring[std::size_t(i)].micros - meanMicros);
                sxx += x * x;
            }
            // A rate further off than any sound card's is a reading gone wrong, not the card.
            *slope = std::clamp(sxy / sxx, kMicrosPerFrame * (1 - kMostRateError), kMicrosPerFrame * (1 + kMostRateError));
        }
        *atFrame = meanFrame;
        *atMicros = meanMicros;
    };
    fit(&m_atFrame, &m_atMicros, &m_slope);
    if (n < 8)
        return;
    // A reading taken while the machine was busy (the server's reply late, a stall) lies far off the
    // others: the line is fitted again without those further off than the readings' usual wobble.
    std::array<double, kClockReadings> off{};
    for (int i = 0; i < n; ++i) {
        const Reading& r = m_ring[std::size_t(i)];
        off[std::size_t(i)] = std::abs(r.micros - (m_atMicros + (r.frame - m_atFrame) * m_slope));
    }
    std::array<double, kClockReadings> sorted = off;
    std::nth_element(sorted.begin(), sorted.begin() + n / 2, sorted.begin() + n);
    const double cut = std::max(4.0 * sorted[std::size_t(n / 2)], kLeastOutlierMicros);
    int keptCount = 0;
    for (int i = 0; i < n; ++i) {
        kept[std::size_t(i)] = off[std::size_t(i)] <= cut;
        keptCount += kept[std::size_t(i)];
    }
    if (keptCount < n && keptCount >= n / 2)
        fit(&m_atFrame, &m_atMicros, &m_slope);
}

double LinkTimeline::hostTimeOf(double frame) const { return m_atMicros + (frame - m_atFrame) * m_slope + m_offsetMicros; }

std::int64_t LinkTimeline::hostMicrosOf(double frame) const { return std::int64_t(std::llround(hostTimeOf(frame))); }

double LinkTimeline::frameAt(double micros) const { return m_atFrame + (micros - m_offsetMicros - m_atMicros) / m_slope; }

double LinkTimeline::beatOf(const Follow& f, double frame) { return f.beat + (frame - double(f.from)) / framesPerBeat(f.bpm); }

LinkTimeline::Follow LinkTimeline::start(LinkSessionView& session, std::int64_t from, int quantum)
{
    const std::int64_t at = hostMicrosOf(double(from));
    session.requestBeatAtTime(0, at, quantum);
    const double beat = session.beatAtTime(at, quantum);
    // Alone the session has its beat 0 here; with peers, at its next bar (the beat here is below it).
    const double firstBeat = std::ceil(beat / quantum - 1e-9) * quantum;
    m_quantum = quantum;
    m_sessionTempo = session.tempo();
    m_following = Follow{from, beat, framesTempo(m_sessionTempo), firstBeat};
    return *m_following;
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
    if (m_following && m_following->firstBeat != kNoFirstBeat) {
        // A Start still waiting keeps waiting for the session's bar, in the new quantum's beats when it
        // changed; once it has played, every beat sounds.
        const double waitedFor = m_following->firstBeat;
        const bool waiting = beatOf(*m_following, double(from)) < waitedFor;
        if (waiting)
            firstBeat = quantum == m_quantum ? waitedFor : std::ceil(beat / quantum - 1e-9) * quantum;
    }
    m_quantum = quantum;
    m_sessionTempo = session.tempo();
    m_following = Follow{from, beat, framesTempo(m_sessionTempo), firstBeat};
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

void LinkTimeline::userTempo(LinkSessionView& session, double bpm, std::int64_t heard) const
{
    session.setTempo(bpm, hostMicrosOf(double(heard)));
}

void LinkTimeline::userPlaying(LinkSessionView& session, bool playing, std::int64_t heard) const
{
    std::int64_t at = hostMicrosOf(double(heard));
    if (playing && m_following && m_following->firstBeat != kNoFirstBeat && beatOf(*m_following, double(heard)) < m_following->firstBeat)
        at = hostMicrosOf(double(m_following->from) + (m_following->firstBeat - m_following->beat) * framesPerBeat(m_following->bpm));
    session.setIsPlaying(playing, at);
}
