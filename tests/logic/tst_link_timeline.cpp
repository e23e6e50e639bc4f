// The metronome keeping a shared session's time, against a made-up session: the tempo it takes when it
// joins, where a Start's first beat falls (at once alone, on the session's next bar with peers), a
// tempo change in the session followed, small clock wobbles not followed, the user's latency offset,
// the quantum changed while a Start waits, the user's tempo, Start and Stop sent to the session, and a
// speed trainer's steps set on the session's bar lines.
#include "logic/sound/LinkTimeline.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr double kRate = LinkTimeline::kRate;

// A session's time line in pieces of constant tempo, counted in host microseconds. Its beats keep
// their phase over any quantum (like a real session's); a Start's request for beat 0 moves this peer's
// beat numbers by whole bars when it has peers, and moves the line itself when alone.
class FakeSession final : public LinkSessionView {
public:
    struct Piece {
        double fromMicros;
        double beat;
        double bpm;
        double anchorMicros; // the beat's time: a change made for a later time holds from when it is made
    };
    FakeSession(double bpm, double beatAtZero, bool peers) : m_peers(peers) { m_pieces.push_back({0, beatAtZero, bpm, 0}); }

    double tempo() const override { return m_pieces.back().bpm; }
    double beatAtTime(std::int64_t micros, double) const override { return sessionBeat(double(micros)) + m_shift; }
    bool isPlaying() const override { return m_playing; }
    // Like Link's own session, a tempo set for a later time than `now` holds from now: the line through
    // the beat at that time, at the new tempo.
    void setTempo(double bpm, std::int64_t micros) override
    {
        const double from = std::min(double(micros), now);
        const double beat = sessionBeat(double(micros));
        std::erase_if(m_pieces, [from](const Piece& p) { return p.fromMicros > from && p.fromMicros > 0; });
        m_pieces.push_back({from, beat, bpm, double(micros)});
        tempoSetAt = micros;
    }
    void requestBeatAtTime(double beat, std::int64_t micros, double quantum) override
    {
        const double here = sessionBeat(double(micros));
        if (m_peers)
            m_shift = beat - std::ceil(here / quantum - 1e-9) * quantum;
        else
            m_shift = beat - here;
    }
    void setIsPlaying(bool playing, std::int64_t micros) override
    {
        m_playing = playing;
        playingSetAt = micros;
    }

    std::int64_t tempoSetAt = -1;
    std::int64_t playingSetAt = -1;
    double now = std::numeric_limits<double>::max(); // host time now, for a change made for later

private:
    double sessionBeat(double micros) const
    {
        const Piece* piece = &m_pieces.front();
        for (const Piece& p : m_pieces)
            if (p.fromMicros <= micros)
                piece = &p;
        return piece->beat + (micros - piece->anchorMicros) * piece->bpm / 60e6;
    }
    std::vector<Piece> m_pieces;
    double m_shift = 0;
    bool m_peers;
    bool m_playing = false;
};

// The frame where beat `b` falls while `f` is followed.
double frameOfBeat(const LinkTimeline::Follow& f, double b) { return double(f.from) + (b - f.beat) * 60.0 * kRate / f.bpm; }

// A timeline whose clock says frame 0 is heard at host time 1 s.
LinkTimeline timeline(int offsetMs = 0)
{
    LinkTimeline t;
    t.observeClock(0, 1e6);
    t.setLatencyOffsetMs(offsetMs);
    return t;
}

// A timeline with `trainer`, started at frame 0 with four beats a bar.
std::pair<LinkTimeline, LinkTimeline::Follow> startedWith(const SpeedTrainer& trainer, FakeSession& session)
{
    LinkTimeline t = timeline();
    t.setTrainer(trainer);
    const LinkTimeline::Follow f = t.start(session, 0, 4);
    return {t, f};
}

} // namespace

class TestLinkTimeline : public QObject {
    Q_OBJECT

private slots:
    // A Start takes the session's tempo; alone its first beat is at once, with peers on the session's
    // next bar (the phase over the quantum), waiting for it until then.
    void startJoinsTheSession_data()
    {
        QTest::addColumn<bool>("peers");
        QTest::addColumn<double>("sessionBeat"); // the session's beat when the Start is heard
        QTest::addColumn<int>("quantum");
        QTest::addColumn<double>("beatsToWait");
        QTest::newRow("alone") << false << 7.3 << 4 << 0.0;
        QTest::newRow("peers, mid-bar") << true << 6.5 << 4 << 1.5;
        QTest::newRow("peers, just past a bar line") << true << 8.01 << 4 << 3.99;
        QTest::newRow("peers, on a bar line") << true << 8.0 << 4 << 0.0;
        QTest::newRow("peers, three beats a bar") << true << 7.0 << 3 << 2.0;
    }
    void startJoinsTheSession()
    {
        QFETCH(bool, peers);
        QFETCH(double, sessionBeat);
        QFETCH(int, quantum);
        QFETCH(double, beatsToWait);
        const double bpm = 97.25; // a newcomer takes it, fractional and all
        const std::int64_t from = 44100;
        // The session's beat at host time 2 s (frame 44100) is `sessionBeat`.
        FakeSession session(bpm, sessionBeat - 2.0 * bpm / 60.0, peers);
        LinkTimeline t = timeline();
        const LinkTimeline::Follow f = t.start(session, from, quantum);
        QCOMPARE(f.from, from);
        QCOMPARE(f.bpm, bpm);
        QCOMPARE(f.firstBeat, 0.0);
        QVERIFY2(std::abs(f.beat + beatsToWait) < 1e-6, qPrintable(QString::number(f.beat)));
        // The first beat falls on the session's bar, and the Start waits until it is heard.
        const double first = frameOfBeat(f, f.firstBeat);
        QVERIFY(std::abs(first - (from + beatsToWait * 60 * kRate / bpm)) < 1e-3);
        QCOMPARE(t.waitingForBar(session, from), beatsToWait > 1e-6);
        QVERIFY(!t.waitingForBar(session, std::int64_t(std::ceil(first))));
        // Until the session changes, the mixer keeps its time.
        QVERIFY(!t.drifted(session, from + 10 * 44100, quantum));
        QVERIFY(!t.follow(session, from + 44100, quantum, false));
    }

    // A count-in fills the wait for the session's bar: the first beat is the bar line that leaves its
    // bars less one and at least one beat of counts; alone it is its whole bars, as without Link.
    void countInFillsTheWait_data()
    {
        QTest::addColumn<bool>("peers");
        QTest::addColumn<double>("sessionBeat"); // at the Start
        QTest::addColumn<int>("bars");
        QTest::addColumn<double>("firstBeat"); // from the Start, in beats
        QTest::newRow("alone, one bar") << false << 0.0 << 1 << 4.0;
        QTest::newRow("alone, two bars") << false << 0.0 << 2 << 8.0;
        QTest::newRow("peers, mid-bar, one bar") << true << 6.5 << 1 << 1.5;
        QTest::newRow("peers, just before a bar line, one bar") << true << 7.5 << 1 << 4.5;
        QTest::newRow("peers, mid-bar, two bars") << true << 6.5 << 2 << 5.5;
        QTest::newRow("peers, on a bar line, one bar") << true << 8.0 << 1 << 4.0;
    }
    void countInFillsTheWait()
    {
        QFETCH(bool, peers);
        QFETCH(double, sessionBeat);
        QFETCH(int, bars);
        QFETCH(double, firstBeat);
        FakeSession session(120, sessionBeat - 4.0, peers);
        LinkTimeline t = timeline();
        t.setCountIn(bars, LinkCountVoice::Spoken);
        const LinkTimeline::Follow f = t.start(session, 44100, 4);
        QCOMPARE(f.countVoice, LinkCountVoice::Spoken);
        QVERIFY2(std::abs(f.firstBeat - f.beat - firstBeat) < 1e-6, qPrintable(QString::number(f.firstBeat - f.beat)));
        // The counts' bars are numbered as without Link: the first beat is beat bars × 4, on the
        // session's bar line.
        QCOMPARE(f.firstBeat, 4.0 * bars);
        const double firstAt = 2e6 + firstBeat * 0.5e6; // 120 bpm, the Start at host time 2 s
        QVERIFY(std::abs(session.beatAtTime(std::int64_t(firstAt), 4) - 4.0 * bars) < 1e-6);
        // The clock moving while it waits (the server delayed the stream by 5 ms) keeps the wait and its
        // counts.
        t.observeClock(4410, 1.1e6 + 5000);
        t.observeClock(8820, 1.2e6 + 5000);
        const std::optional<LinkTimeline::Follow> again = t.follow(session, 44100 + 4410, 4, false);
        QVERIFY(again);
        QCOMPARE(again->firstBeat, f.firstBeat);
        QCOMPARE(again->countVoice, LinkCountVoice::Spoken);
    }

    // A tempo change made by a peer is followed from the frame asked for, continuing the beat.
    void followsTheSessionsTempo()
    {
        FakeSession session(120, 0, true);
        LinkTimeline t = timeline();
        t.start(session, 0, 4);
        // The peer goes to 90 at host time 3 s (frame 88200), beat 4 there.
        session.setTempo(90, 3'000'000);
        QVERIFY(t.drifted(session, 88200, 4));
        const std::optional<LinkTimeline::Follow> f = t.follow(session, 88200, 4, false);
        QVERIFY(f);
        QCOMPARE(f->bpm, 90.0);
        // The Start was on the session's bar at beat 4, beat 0 of this train; two seconds on it is at 2.
        QVERIFY(std::abs(f->beat - 2.0) < 1e-9);
        QCOMPARE(f->firstBeat, LinkTimeline::kNoFirstBeat); // it has played: every beat sounds
        // Beat 3 one 90 bpm period later.
        QVERIFY(std::abs(frameOfBeat(*f, 3) - (88200 + 29400)) < 1e-6);
        QVERIFY(!t.drifted(session, 200000, 4));
    }

    // Readings of the sound server's clock as it gives them: every tenth of a second, wobbling by a
    // tenth of a millisecond, one in eight a few milliseconds late (its reply waited), and at reading
    // `stepAt` all of them 21.5 ms later from then on (the server delayed the stream). No beat moves for
    // the wobble or a late reply; a step is followed within a second, and the clock's rate stays the
    // nominal one across it (a line fitted across a step is tenths of a per cent off). A new stream's
    // clock is found anew, and its first firm reading replaces a guess made before the server said its
    // latency.
    void clockReadings_data()
    {
        QTest::addColumn<int>("stepAt");
        QTest::addColumn<int>("readings");
        QTest::addColumn<double>("heardAtZero");
        QTest::addColumn<bool>("followed");
        QTest::newRow("steady, late replies") << -1 << 300 << 1e6 << false;
        QTest::newRow("a step, 2 readings into it") << 250 << 251 << 1e6 << false;
        QTest::newRow("a step, a second on") << 250 << 260 << 1e6 + 21500 << true;
        QTest::newRow("a step, 5 s on") << 250 << 300 << 1e6 + 21500 << true;
    }
    void clockReadings()
    {
        QFETCH(int, stepAt);
        QFETCH(int, readings);
        QFETCH(double, heardAtZero);
        QFETCH(bool, followed);
        FakeSession session(120, 0, true);
        LinkTimeline t = timeline();
        t.start(session, 0, 4);
        const double wobble[] = {30, -110, 90, -40, 120, -80, 10, -20};
        for (int i = 1; i <= readings; ++i)
            t.observeClock(4410.0 * i, 1e6 + 1e5 * i + wobble[i % 8] + (i % 8 == 3 ? 4800 : 0) +
                                           (stepAt >= 0 && i >= stepAt ? 21500 : 0));
        QCOMPARE(t.drifted(session, 4410 * readings, 4), followed);
        QVERIFY2(std::abs(t.hostTimeOf(0) - heardAtZero) < 150, qPrintable(QString::number(t.hostTimeOf(0), 'f', 1)));
        QVERIFY(std::abs(t.microsPerFrame() / (1e6 / kRate) - 1) < 1e-5);
    }
    void newStreamClock()
    {
        FakeSession session(120, 0, true);
        LinkTimeline t = timeline();
        t.start(session, 0, 4);
        t.forgetClock();
        t.observeClock(0, 1e6 + 100000, false); // a guess, before the server's latency is known
        t.observeClock(0, 1e6 + 5000);
        QVERIFY(t.drifted(session, 88200, 4));
        QCOMPARE(t.hostTimeOf(0), 1e6 + 5000);
    }

    // The server's frames pass 0.3 % slower than the host clock says they should: the mixer's tempo
    // in its frames is the session's made up for it, so every beat is heard at the session's time.
    // Readings taken while the machine was busy (their reply a third of a second late) do not move it,
    // nor does a step in them.
    void clockRate_data()
    {
        QTest::addColumn<int>("lateEvery");
        QTest::addColumn<int>("stepAt");
        QTest::newRow("steady readings") << 0 << -1;
        QTest::newRow("every 20th reading late") << 20 << -1;
        QTest::newRow("a step on the way") << 20 << 150;
    }
    void clockRate()
    {
        QFETCH(int, lateEvery);
        QFETCH(int, stepAt);
        LinkTimeline t;
        for (int i = 0; i <= 300; ++i)
            t.observeClock(4410.0 * i, 1e6 + 1e5 * 1.003 * i + (i % 2 ? 100 : -100) +
                                           (lateEvery && i % lateEvery == 7 ? 300000 : 0) +
                                           (stepAt >= 0 && i >= stepAt ? 10700 : 0));
        QVERIFY(std::abs(t.microsPerFrame() / (1e6 / kRate) - 1.003) < 1e-4);
        FakeSession session(120, 0.25, true);
        const LinkTimeline::Follow f = t.start(session, 44100, 4);
        QVERIFY(std::abs(f.bpm - 120 * 1.003) < 0.02);
        for (double beat : {f.firstBeat, f.firstBeat + 1, f.firstBeat + 40}) {
            const double heardAt = t.hostTimeOf(frameOfBeat(f, beat));
            QVERIFY2(std::abs(session.beatAtTime(std::int64_t(std::llround(heardAt)), 4) - beat) < 1e-4,
                     qPrintable(QString::number(beat)));
        }
    }

    // Alone in the session, the train is its time: when the driver's clock moves (a new stream's
    // latency becomes known), the session moves with the train rather than the train jumping.
    void aloneTheSessionMovesWithTheTrain()
    {
        FakeSession session(120, 0, false);
        LinkTimeline t = timeline();
        t.start(session, 0, 4);
        t.forgetClock();
        t.observeClock(44100, 2e6 + 30000);
        QVERIFY(t.drifted(session, 88200, 4));
        QVERIFY(!t.follow(session, 88200, 4, false, true));
        QVERIFY(!t.drifted(session, 88200, 4));
        QVERIFY(std::abs(session.beatAtTime(t.hostMicrosOf(88200), 4) - 4.0) < 1e-6);
        // The driver keeps the session with the train without going back at all.
        t.observeClock(44100, 2e6 + 60000);
        QVERIFY(t.keepSessionWithTrain(session, 88200, 4));
        QVERIFY(std::abs(session.beatAtTime(t.hostMicrosOf(88200), 4) - 4.0) < 1e-6);
        // A tempo of the session's own is followed all the same.
        session.setTempo(100, t.hostMicrosOf(88200));
        QVERIFY(!t.keepSessionWithTrain(session, 88200, 4));
        QVERIFY(t.follow(session, 88200, 4, false, true));
    }

    // Speakers that add their own delay: with the offset the clicks are written that much earlier, so
    // they are heard on the session's beat.
    void latencyOffsetMovesTheClicksEarlier_data()
    {
        QTest::addColumn<int>("offsetMs");
        QTest::newRow("+20 ms") << 20;
        QTest::newRow("-35 ms") << -35;
        QTest::newRow("+100 ms") << 100;
    }
    void latencyOffsetMovesTheClicksEarlier()
    {
        QFETCH(int, offsetMs);
        FakeSession plainSession(120, 0.3, true), offsetSession(120, 0.3, true);
        LinkTimeline plain = timeline(), offset = timeline(offsetMs);
        const LinkTimeline::Follow a = plain.start(plainSession, 44100, 4);
        const LinkTimeline::Follow b = offset.start(offsetSession, 44100, 4);
        const double early = frameOfBeat(a, a.firstBeat) - frameOfBeat(b, b.firstBeat);
        QVERIFY2(std::abs(early - offsetMs * kRate / 1000) < 1e-6, qPrintable(QString::number(early)));
        QCOMPARE(offset.hostMicrosOf(0), 1'000'000 + offsetMs * 1000);
    }

    // A new number of beats a bar while a Start waits: it waits for the session's bar of the new
    // quantum; once the train has played, a new quantum only moves the place in the bar.
    void quantumChanges()
    {
        // The session's beat at the Start is 1: with four beats a bar the Start waits three beats.
        FakeSession waiting(120, 1.0 - 2.0, true);
        LinkTimeline w = timeline();
        QCOMPARE(w.start(waiting, 0, 4).beat, -3.0);
        const std::optional<LinkTimeline::Follow> three = w.follow(waiting, 1000, 3, false);
        QVERIFY(three);
        QCOMPARE(three->firstBeat, 0.0);
        QVERIFY(w.waitingForBar(waiting, 1000));

        FakeSession playing(120, 0, true);
        LinkTimeline p = timeline();
        p.start(playing, 0, 4);
        const std::optional<LinkTimeline::Follow> later = p.follow(playing, 5 * 44100, 3, false);
        QVERIFY(later);
        QCOMPARE(later->firstBeat, LinkTimeline::kNoFirstBeat);
    }

    // A speed trainer sets the session's tempo to its first at the Start, and each step at its bar
    // line's host time once a rewrite can still reach it: the bar line stays where it was (for peers
    // too), the beats after it come at the new tempo, and once the last tempo holds nothing is set.
    // A rewrite late for a bar line (the server stalled) sets the latest step due, where it starts.
    void trainerStepsTheSession_data()
    {
        QTest::addColumn<bool>("peers");
        QTest::addColumn<int>("countIn");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("everyBars");
        QTest::newRow("alone, up") << false << 0 << 100 << 104 << 2 << 1;
        QTest::newRow("peers, up, every two bars") << true << 0 << 100 << 104 << 2 << 2;
        QTest::newRow("peers, a count-in, down") << true << 1 << 120 << 110 << 5 << 1;
        QTest::newRow("alone, a count-in, a step beyond the target") << false << 2 << 60 << 63 << 2 << 3;
    }
    void trainerStepsTheSession()
    {
        QFETCH(bool, peers);
        QFETCH(int, countIn);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, step);
        QFETCH(int, everyBars);
        const SpeedTrainer trainer{true, from, to, step, everyBars};
        const std::int64_t lead = 882; // 20 ms
        FakeSession session(97.5, 6.5 - 2.0 * 97.5 / 60.0, peers);
        LinkTimeline t = timeline();
        t.setCountIn(countIn, LinkCountVoice::Click);
        t.setTrainer(trainer);
        LinkTimeline::Follow f = t.start(session, 44100, 4);
        QCOMPARE(session.tempo(), double(from));
        QCOMPARE(f.bpm, double(from));
        const double firstBeat = f.firstBeat;
        for (std::int64_t bar = everyBars;; bar += everyBars) {
            const double lineBeat = firstBeat + double(bar) * 4;
            const double lineFrame = frameOfBeat(f, lineBeat);
            const std::int64_t early = std::int64_t(std::floor(lineFrame)) - lead - 10;
            if (trainer.tempoOfBar(bar - 1) == to) {
                // The last tempo holds: no step, however far on.
                QVERIFY(!t.trainerStepDue(early + 100 * 44100, lead));
                QVERIFY(!t.stepTrainer(session, early + 100 * 44100, lead));
                break;
            }
            QVERIFY2(!t.trainerStepDue(early, lead), qPrintable(QStringLiteral("bar %1").arg(bar)));
            const std::int64_t rewriteFrom = early + 20;
            QVERIFY(t.trainerStepDue(rewriteFrom, lead));
            session.now = double(t.hostMicrosOf(double(rewriteFrom)));
            QVERIFY(t.stepTrainer(session, rewriteFrom, lead));
            QCOMPARE(session.tempo(), double(trainer.tempoOfBar(bar)));
            QVERIFY(std::abs(double(session.tempoSetAt) - t.hostTimeOf(lineFrame)) <= 1.0);
            const std::optional<LinkTimeline::Follow> next = t.follow(session, rewriteFrom, 4, true, !peers);
            QVERIFY(next);
            QCOMPARE(next->bpm, double(trainer.tempoOfBar(bar)));
            QVERIFY2(std::abs(frameOfBeat(*next, lineBeat) - lineFrame) < 0.05,
                     qPrintable(QStringLiteral("bar %1: the bar line moved by %2 frames").arg(bar).arg(frameOfBeat(*next, lineBeat) - lineFrame)));
            QVERIFY(!t.trainerStepDue(rewriteFrom, lead));
            f = *next;
        }
    }

    void trainerStepLateForItsBarLine()
    {
        FakeSession session(100, 0, false);
        auto [t, f] = startedWith({true, 100, 130, 10, 1}, session);
        // Two bar lines passed before the rewrite (bars 1 and 2, at 100 bpm each bar 2.4 s).
        const std::int64_t rewriteFrom = std::int64_t(frameOfBeat(f, 8.5));
        session.now = double(t.hostMicrosOf(double(rewriteFrom)));
        QVERIFY(t.stepTrainer(session, rewriteFrom, 882));
        QCOMPARE(session.tempo(), 120.0);
        QCOMPARE(session.tempoSetAt, t.hostMicrosOf(double(rewriteFrom)));
        const std::optional<LinkTimeline::Follow> next = t.follow(session, rewriteFrom, 4, true, true);
        QVERIFY(next);
        QVERIFY(std::abs(next->beat - 8.5) < 1e-6); // no beat moved
        // Bar 3 is the next step.
        QVERIFY(!t.trainerStepDue(std::int64_t(frameOfBeat(*next, 11.9)), 882));
        QVERIFY(t.trainerStepDue(std::int64_t(frameOfBeat(*next, 11.99)), 882));
    }

    // As a practice plan without Link, the trainer ends with a Stop (or Link turned off and on), a
    // tempo of the user's, or another number of beats a bar: no step is set after that.
    void trainerEnds_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("the user's tempo") << "tempo";
        QTest::newRow("three beats a bar") << "quantum";
    }
    void trainerEnds()
    {
        QFETCH(QString, ending);
        FakeSession session(100, 0, true);
        auto [t, f] = startedWith({true, 100, 120, 1, 1}, session);
        const std::int64_t atBeat1 = std::int64_t(frameOfBeat(f, 1));
        QVERIFY(t.trainerStepDue(std::int64_t(frameOfBeat(f, 3.99)), 882));
        int quantum = 4;
        if (ending == "stopped")
            t.stopped();
        else if (ending == "tempo")
            t.userTempo(session, 110, atBeat1);
        else
            quantum = 3;
        const std::optional<LinkTimeline::Follow> next = t.follow(session, atBeat1, quantum, true);
        QVERIFY(next);
        for (double beat : {3.99, 4.5, 6.0, 40.0}) {
            const std::int64_t at = std::int64_t(frameOfBeat(*next, beat));
            QVERIFY2(!t.trainerStepDue(at, 882), qPrintable(QStringLiteral("beat %1").arg(beat)));
            QVERIFY(!t.stepTrainer(session, at, 882));
        }
        QCOMPARE(session.tempo(), ending == "tempo" ? 110.0 : 100.0);
    }

    // The user's tempo reaches the session at the frame heard now; a Start with Start/Stop Sync at the
    // first beat's time (the session's bar it waits for), a Stop at once.
    void userChangesGoToTheSession()
    {
        FakeSession session(120, 0.5, true);
        LinkTimeline t = timeline();
        const LinkTimeline::Follow f = t.start(session, 0, 4);
        t.userPlaying(session, true, 0);
        QVERIFY(session.isPlaying());
        QCOMPARE(session.playingSetAt, t.hostMicrosOf(frameOfBeat(f, f.firstBeat)));
        t.userPlaying(session, false, 22050);
        QVERIFY(!session.isPlaying());
        QCOMPARE(session.playingSetAt, t.hostMicrosOf(22050));
        t.userTempo(session, 133.5, 44100);
        QCOMPARE(session.tempo(), 133.5);
        QCOMPARE(session.tempoSetAt, t.hostMicrosOf(44100));
        QVERIFY(t.drifted(session, 44100, 4));
    }
};

QTEST_APPLESS_MAIN(TestLinkTimeline)
#include "tst_link_timeline.moc"
