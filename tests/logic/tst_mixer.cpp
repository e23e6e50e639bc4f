// The mixer, offline: seconds of output rendered in odd-sized blocks, with commands applied at chosen
// frames (after rendering ahead and going back, as the driver does), compared frame by frame with the
// sound the commands call for; and the beats it publishes.
#include "logic/sound/Mixer.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

struct NoteSpan {
    qint64 from = 0;
    qint64 to = 0;
    float value = 0;
};
using Frames = QList<qint64>;
using NoteSpans = QList<NoteSpan>;

constexpr int kClickLength = 300;

// A click that is easy to find: a spike, then a quiet ring. The accent is louder.
std::vector<float> clickSound(float spike, float ring)
{
    std::vector<float> s(kClickLength, ring);
    s.front() = spike;
    s.back() = 0;
    return s;
}

// Frames from a beat to the k-th after it at `bpm`: k × 60/bpm seconds, to the nearest frame.
qint64 at(qint64 k, int bpm) { return std::llround(double(k) * 60.0 * 44100.0 / bpm); }

// Beats from `first` at `bpm`, before `until`: beat k at first + at(k, bpm).
Frames train(qint64 first, int bpm, qint64 until, int fromBeat = 0)
{
    Frames frames;
    for (qint64 k = fromBeat; first + at(k, bpm) < until; ++k)
        frames << first + at(k, bpm);
    return frames;
}

// Applies a step such as "retempo 147" (beats a minute) to the mixer.
void send(Mixer& mixer, const QString& step)
{
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString& what = words.at(0);
    auto number = [&](int i, int otherwise = 0) { return words.size() > i ? words.at(i).toInt() : otherwise; };
    if (what == u"start")
        mixer.startTrain(number(1), number(2, 1), number(3) != 0);
    else if (what == u"retempo")
        mixer.retempo(number(1));
    else if (what == u"bars")
        mixer.setBeatsPerBar(number(1));
    else if (what == u"stop")
        mixer.stopTrain();
    else if (what == u"silent")
        mixer.setSilent(number(1) != 0);
    else if (what == u"quiet")
        mixer.quiet();
    else if (what == u"note") // "note <frames> <value × 100>"
        mixer.playNote(std::vector<float>(std::size_t(number(1)), float(number(2)) / 100.0f), 44100);
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

// The beats of `clicks` that `pattern` marks 'A' (an accent) rather than '.' (the click).
Frames accentsOf(const Frames& clicks, const QString& pattern)
{
    Frames accents;
    if (pattern.size() != clicks.size())
        qWarning("%d beats, a pattern of %d", int(clicks.size()), int(pattern.size()));
    for (qsizetype i = 0; i < std::min(clicks.size(), pattern.size()); ++i)
        if (pattern[i] == u'A')
            accents << clicks[i];
    return accents;
}

} // namespace

Q_DECLARE_METATYPE(NoteSpan)

class TestMixer : public QObject {
    Q_OBJECT

private slots:
    void render_data()
    {
        QTest::addColumn<QStringList>("steps"); // "<frame> <command>", in frame order
        QTest::addColumn<int>("ahead");         // frames rendered past a step's frame before going back to it
        QTest::addColumn<QList<int>>("blocks"); // block sizes, used in turn
        QTest::addColumn<qint64>("length");
        QTest::addColumn<Frames>("clicks");  // heard
        QTest::addColumn<Frames>("accents"); // those of them that are accented
        QTest::addColumn<Frames>("beats");   // published
        QTest::addColumn<NoteSpans>("notes");

        const QList<int> odd{37, 146, 511, 1000, 3, 4097};
        const qint64 s5 = 5 * 44100;
        auto row = [&](const char* name, QStringList steps, int ahead, Frames clicks, Frames beats = {},
                       NoteSpans notes = {}, Frames accents = {}, QList<int> blocks = {}) {
            QTest::newRow(name) << steps << ahead << (blocks.isEmpty() ? odd : blocks) << s5 << clicks << accents
                                << (beats.isEmpty() ? clicks : beats) << notes;
        };

        row("40 bpm", {"1000 start 40"}, 0, {1000, 67150, 133300, 199450});
        row("146 bpm", {"0 start 146"}, 0, train(0, 146, s5));
        row("207 bpm, a period of no whole frame", {"7 start 207"}, 0, train(7, 207, s5));
        row("210 bpm", {"7 start 210"}, 0, train(7, 210, s5));
        row("146 bpm, written ahead", {"500 start 146"}, 44100, train(500, 146, s5));
        // The next beat one new period after the last, and the beats counted from there.
        row("arrow up mid-beat", {"0 start 146", "9000 retempo 147"}, 0, train(0, 147, s5));
        row("arrow down mid-beat, written ahead", {"0 start 146", "27000 retempo 145"}, 30000,
            Frames{0} + train(at(1, 146), 145, s5));
        row("retempo when the next beat has passed", {"0 start 146", "17000 retempo 210"}, 0,
            Frames{0} + train(17000, 210, s5));
        row("box restart", {"0 start 146", "25000 start 189"}, 0, Frames{0, at(1, 146)} + train(25000, 189, s5));
        row("stop lets the last click ring", {"0 start 146", "18200 stop"}, 0, {0, at(1, 146)});
        row("stop drops what was written ahead", {"0 start 146", "30000 stop"}, 44100, {0, at(1, 146)});
        row("stop on a beat's frame", {"0 start 146", QStringLiteral("%1 stop").arg(at(1, 146))}, 0, {0});
        row("flash is silent", {"0 start 146 1 1"}, 0, {}, train(0, 146, s5));
        Frames flashedOnce = train(0, 146, s5);
        flashedOnce.removeAt(2); // the one beat between the two toggles
        row("flash toggled while running", {"0 start 146", "20000 silent 1", "40000 silent 0"}, 22050, flashedOnce,
            train(0, 146, s5));
        row("note and clicks together", {"0 note 30000 10", "100 start 146"}, 0, train(100, 146, s5), {},
            {{0, 30000, 0.1f}});
        row("quiet cuts the note, not the clicks", {"0 start 146", "10 note 50000 10", "20000 quiet"}, 44100,
            train(0, 146, s5), {}, {{10, 20000, 0.1f}});
        row("a new note cuts the one written ahead", {"0 note 30000 10", "10000 note 5000 20"}, 20000, {}, {},
            {{0, 10000, 0.1f}, {10000, 15000, 0.2f}});
        row("click across a block boundary", {"0 start 146"}, 0, train(0, 146, s5), {}, {}, {}, {18140, 18000});
        row("4 beats a bar: accent on each bar's first", {"0 start 146 4"}, 0, train(0, 146, s5), {}, {},
            {0, at(4, 146), at(8, 146), at(12, 146)});
        // 200 bpm is 13230 frames a beat.
        const qint64 third = at(2, 146);
        row("a retempo keeps the bar", {"0 start 146 4", "40000 retempo 200"}, 4410,
            Frames{0, at(1, 146)} + train(third, 200, s5), {}, {},
            {0, third + 2 * 13230, third + 6 * 13230, third + 10 * 13230});
        // n beats a bar across a retempo (the bar goes on) and a box restart (a new bar at once).
        const Frames acrossTempos = Frames{0, at(1, 146)} + train(third, 200, 150000) + train(150000, 189, s5);
        const std::pair<int, const char*> bars[] = {
            {1, "..........." "......"}, {3, "A..A..A..A." "A..A.."}, {4, "A...A...A.." "A...A."},
            {7, "A......A..." "A....."}};
        for (auto [n, pattern] : bars) {
            const QString start = QStringLiteral(" start %1 %2").arg(146).arg(n);
            const QString restart = QStringLiteral(" start %1 %2").arg(189).arg(n);
            QTest::addRow("%d beats a bar, retempo and restart", n)
                << QStringList{"0" + start, "40000 retempo 200", "150000" + restart} << 4410 << odd << s5
                << acrossTempos << accentsOf(acrossTempos, QString::fromLatin1(pattern)) << acrossTempos
                << NoteSpans{};
        }
        // A new number of beats a bar: the next beat keeps its place in the bar (here the fourth) when
        // the bar still holds it, and otherwise starts a bar.
        const Frames at146 = train(0, 146, s5);
        row("4 to 5 beats a bar keeps the place", {"0 start 146 4", "110000 bars 5"}, 4410, at146, {}, {},
            accentsOf(at146, "A...A...." "A..."));
        row("4 to 3 beats a bar starts a bar", {"0 start 146 4", "110000 bars 3"}, 4410, at146, {}, {},
            accentsOf(at146, "A...A.." "A..A.."));
        row("4 to 2 beats a bar starts a bar", {"0 start 146 4", "110000 bars 2"}, 4410, at146, {}, {},
            accentsOf(at146, "A...A.." "A.A.A."));
        row("a restart begins a new bar", {"0 start 146 4", "20000 start 146 4"}, 0,
            Frames{0, at(1, 146)} + train(20000, 146, s5), {}, {}, {0, 20000, 20000 + at(4, 146), 20000 + at(8, 146)});
    }
    void render()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, ahead);
        QFETCH(QList<int>, blocks);
        QFETCH(qint64, length);
        QFETCH(Frames, clicks);
        QFETCH(Frames, accents);
        QFETCH(Frames, beats);
        QFETCH(NoteSpans, notes);

        Mixer mixer;
        const std::vector<float> click = clickSound(0.5f, 0.01f);
        const std::vector<float> accent = clickSound(0.8f, 0.02f);
        mixer.setClick(click);
        mixer.setAccent(accent);

        std::vector<float> out(std::size_t(length) + 100000, 0.0f);
        int block = 0;
        auto renderTo = [&](qint64 frame) {
            while (mixer.position() < frame) {
                const int n = int(std::min<qint64>(blocks[block++ % blocks.size()], frame - mixer.position()));
                mixer.render(out.data() + mixer.position(), n);
            }
        };
        for (const QString& step : steps) {
            const qint64 at = step.section(u' ', 0, 0).toLongLong();
            renderTo(at + ahead);
            mixer.rewindTo(at);
            QCOMPARE(mixer.position(), at);
            send(mixer, step.section(u' ', 1));
            mixer.applyCommands();
        }
        renderTo(length);

        std::vector<float> expected(out.size(), 0.0f);
        for (const NoteSpan& n : notes)
            for (qint64 f = n.from; f < n.to; ++f)
                expected[std::size_t(f)] += n.value;
        for (qint64 start : clicks) {
            const std::vector<float>& sound = accents.contains(start) ? accent : click;
            for (int i = 0; i < kClickLength && start + i < length; ++i)
                expected[std::size_t(start + i)] += sound[std::size_t(i)];
        }
        for (qint64 f = 0; f < length; ++f)
            if (out[std::size_t(f)] != expected[std::size_t(f)])
                QFAIL(qPrintable(QStringLiteral("frame %1: %2, expected %3")
                                     .arg(f)
                                     .arg(out[std::size_t(f)])
                                     .arg(expected[std::size_t(f)])));

        // The beats published, with the ones rendered again from a step forgotten.
        Frames published;
        Frames firsts;
        while (auto event = mixer.takeBeatEvent()) {
            if (event->kind == Mixer::BeatEvent::Forget) {
                published.removeIf([&](qint64 f) { return f >= event->frame; });
                firsts.removeIf([&](qint64 f) { return f >= event->frame; });
            } else {
                published << event->frame;
                if (event->firstOfBar)
                    firsts << event->frame;
            }
        }
        QCOMPARE(published, beats);
        if (!accents.isEmpty())
            QCOMPARE(firsts, accents);
    }

    // Every tempo the window offers plays at that tempo: beat k of a train started at frame s is heard
    // at s + k × 60/bpm seconds to within half a frame, with no drift over 1000 beats. The driver with
    // no stream skips between blocks as here; a beat's click starts on the frame it is published at.
    void everyTempoIsExact_data()
    {
        QTest::addColumn<int>("bpm");
        for (int bpm = 40; bpm <= 210; ++bpm)
            QTest::addRow("%d bpm", bpm) << bpm;
    }
    void everyTempoIsExact()
    {
        QFETCH(int, bpm);
        constexpr qint64 kStart = 12345;
        constexpr int kWindow = 64;
        Mixer mixer;
        mixer.setClick(clickSound(0.5f, 0.01f));
        mixer.skipTo(kStart);
        mixer.startTrain(bpm, 4);
        mixer.applyCommands();
        std::vector<float> out(2 * kWindow);
        double worst = 0;
        for (int k = 0; k < 1000; ++k) {
            const double exact = kStart + k * 60.0 / bpm * 44100.0;
            const qint64 from = std::max<qint64>(qint64(std::floor(exact)) - kWindow, mixer.position());
            mixer.skipTo(from);
            mixer.render(out.data(), 2 * kWindow);
            Frames beats;
            while (auto event = mixer.takeBeatEvent())
                beats << event->frame;
            QCOMPARE(beats.size(), 1);
            const qint64 frame = beats.front();
            QCOMPARE(out[std::size_t(frame - from)], 0.5f);
            if (frame > from)
                QCOMPARE(out[std::size_t(frame - from - 1)], 0.0f);
            worst = std::max(worst, std::abs(double(frame) - exact));
        }
        QVERIFY2(worst <= 0.5, qPrintable(QStringLiteral("%1 frames off").arg(worst)));
    }

    // The driver does not come for its commands for a long while and the queue fills (600 commands at
    // once): what the commands ask for still sounds, exactly as when the driver keeps up with them, and
    // none is counted lost. The train runs at 146 from frame 0, written a second ahead; the commands
    // are applied at frame 30000.
    void aFullQueueLosesNoCommand_data()
    {
        QTest::addColumn<QString>("fill"); // sent 600 times, odd and even alternating where it says "%1"
        QTest::addColumn<QStringList>("last");
        QTest::newRow("the last Stop wins") << "retempo 15%1" << QStringList{"stop"};
        QTest::newRow("a Stop after a Start") << "start 20%1" << QStringList{"bars 3", "start 189 3", "stop"};
        QTest::newRow("a Start after a Stop") << "retempo 15%1" << QStringList{"stop", "bars 4", "start 189 4"};
        QTest::newRow("the last tempo wins") << "retempo 12%1" << QStringList{"retempo 207"};
        QTest::newRow("a tempo after a Stop is none") << "silent %1" << QStringList{"stop", "retempo 207"};
        QTest::newRow("a tempo after a Start is its tempo") << "bars %1" << QStringList{"start 146 4", "retempo 207"};
        QTest::newRow("beats a bar and flash") << "bars %1" << QStringList{"bars 5", "silent 1", "silent 0"};
        QTest::newRow("the last note wins, the train runs on") << "note 3000 1%1" << QStringList{"note 9000 30"};
        QTest::newRow("a Quiet after notes") << "note 3000 1%1" << QStringList{"note 9000 30", "quiet"};
    }
    void aFullQueueLosesNoCommand()
    {
        QFETCH(QString, fill);
        QFETCH(QStringList, last);
        constexpr qint64 kLength = 5 * 44100;
        constexpr qint64 kAt = 30000;
        QStringList steps;
        for (int i = 0; i < 600; ++i)
            steps << (fill.contains(u'%') ? fill.arg(i % 2 ? 1 : 2) : fill);
        steps << last;

        // `applyEvery`: how many commands the driver lets queue up before it applies them (0: all at once).
        auto play = [&](int applyEvery, Frames* beats) {
            auto mixer = std::make_unique<Mixer>();
            mixer->setClick(clickSound(0.5f, 0.01f));
            mixer->setAccent(clickSound(0.8f, 0.02f));
            std::vector<float> out(std::size_t(kLength), 0.0f);
            send(*mixer, "start 146 4");
            mixer->applyCommands();
            mixer->render(out.data(), int(44100));
            mixer->rewindTo(kAt);
            for (qsizetype i = 0; i < steps.size(); ++i) {
                send(*mixer, steps[i]);
                if (applyEvery > 0 && (i + 1) % applyEvery == 0)
                    mixer->applyCommands();
            }
            mixer->applyCommands();
            mixer->render(out.data() + kAt, int(kLength - kAt));
            while (auto event = mixer->takeBeatEvent()) {
                if (event->kind == Mixer::BeatEvent::Forget)
                    beats->removeIf([&](qint64 f) { return f >= event->frame; });
                else
                    *beats << event->frame;
            }
            [&] { QCOMPARE(mixer->droppedCommands(), 0u); }();
            return out;
        };
        Frames keptUp, filled;
        const std::vector<float> expected = play(100, &keptUp);
        const std::vector<float> out = play(0, &filled);
        QCOMPARE(filled, keptUp);
        for (qint64 f = 0; f < kLength; ++f)
            if (out[std::size_t(f)] != expected[std::size_t(f)])
                QFAIL(qPrintable(QStringLiteral("frame %1: %2, expected %3")
                                     .arg(f)
                                     .arg(out[std::size_t(f)])
                                     .arg(expected[std::size_t(f)])));
        if (last.last() == u"stop") {
            QVERIFY(std::all_of(out.begin() + kAt + 2 * kClickLength, out.end(), [](float v) { return v == 0.0f; }));
            QVERIFY(std::all_of(filled.begin(), filled.end(), [](qint64 f) { return f < kAt; }));
        }
    }

    // The interface has not taken the beats for a while and the beat queue is full when the driver goes
    // back: the note that the beats from there on are void is not lost, so no beat that never sounds is
    // shown. The beats that found no room are counted.
    void aFullBeatQueueStillForgets()
    {
        Mixer mixer;
        mixer.setClick(clickSound(0.5f, 0.01f));
        mixer.startTrain(210);
        mixer.applyCommands();
        std::vector<float> out(44100);
        const qint64 rendered = Mixer::framesToBeat(1100, 210);
        while (mixer.position() < rendered)
            mixer.render(out.data(), int(std::min<qint64>(44100, rendered - mixer.position())));
        QVERIFY(mixer.droppedBeats() > 0);
        const qint64 stopAt = Mixer::framesToBeat(1000, 210) - 100;
        mixer.rewindTo(stopAt);
        mixer.stopTrain();
        mixer.applyCommands();

        Frames shown;
        auto take = [&] {
            while (auto event = mixer.takeBeatEvent()) {
                if (event->kind == Mixer::BeatEvent::Forget)
                    shown.removeIf([&](qint64 f) { return f >= event->frame; });
                else
                    shown << event->frame;
            }
        };
        take();
        mixer.render(out.data(), 44100);
        take();
        QCOMPARE(shown.size(), 1000);
        QCOMPARE(shown.last(), Mixer::framesToBeat(999, 210));
    }

    // What the driver asks before letting the stream go: a train, or a note not yet over, sounds on.
    void soundingAfter()
    {
        Mixer mixer;
        mixer.setClick(clickSound(0.5f, 0.01f));
        QVERIFY(!mixer.soundingAfter(0));
        mixer.playNote(std::vector<float>(1000, 0.1f), 22050); // twice as long at the stream's rate
        mixer.applyCommands();
        QVERIFY(mixer.soundingAfter(1999));
        QVERIFY(!mixer.soundingAfter(2000));
        mixer.startTrain(146);
        mixer.applyCommands();
        QVERIFY(mixer.soundingAfter(100000));
        std::vector<float> out(100);
        mixer.render(out.data(), 100);
        mixer.stopTrain();
        mixer.applyCommands();
        QVERIFY(mixer.soundingAfter(kClickLength - 1)); // the click at 0 rings on
        QVERIFY(!mixer.soundingAfter(2000));
    }

    // A bar's first beat ends with the accent, which is longer than the click: its tail rings on to
    // the accent's end.
    void anAccentRingsOnToItsOwnEnd()
    {
        Mixer mixer;
        mixer.setClick(clickSound(0.5f, 0.01f));
        mixer.setAccent(std::vector<float>(3 * kClickLength, 0.2f));
        mixer.startTrain(146, 4);
        mixer.applyCommands();
        std::vector<float> out(100);
        mixer.render(out.data(), 100);
        mixer.stopTrain();
        mixer.applyCommands();
        QVERIFY(mixer.soundingAfter(3 * kClickLength - 1));
        QVERIFY(!mixer.soundingAfter(3 * kClickLength));
    }

    // The driver may start a new stream for a change only where nothing sounds on and no earlier
    // change is still to be heard: a note quietened just now sounds up to the frame of its Quiet.
    void onlySilenceFromTheLatestChangeOn()
    {
        Mixer mixer;
        mixer.setClick(clickSound(0.5f, 0.01f));
        QVERIFY(mixer.onlySilenceFrom(0));
        mixer.playNote(std::vector<float>(44100, 0.1f), 44100);
        mixer.applyCommands();
        std::vector<float> out(4000);
        mixer.render(out.data(), 4000);
        QVERIFY(!mixer.onlySilenceFrom(1000));
        mixer.quiet();
        mixer.applyCommands(); // at 4000
        mixer.render(out.data(), 4000);
        QVERIFY(!mixer.onlySilenceFrom(3999)); // still the note until the Quiet
        QVERIFY(mixer.onlySilenceFrom(4000));
        mixer.startTrain(146, 4);
        mixer.applyCommands(); // an accented beat at 8000
        mixer.render(out.data(), 100);
        mixer.stopTrain();
        mixer.applyCommands(); // at 8100
        QVERIFY(!mixer.onlySilenceFrom(8200));
        QVERIFY(mixer.onlySilenceFrom(8000 + kClickLength));
    }

    // Going back never reaches before the latest change, nor past what was rendered.
    void rewindStaysBetweenTheLastChangeAndThePosition()
    {
        Mixer mixer;
        std::vector<float> out(5000);
        mixer.render(out.data(), 1000);
        mixer.quiet();
        mixer.applyCommands();
        mixer.render(out.data(), 2000);
        mixer.rewindTo(500);
        QCOMPARE(mixer.position(), 1000);
        mixer.rewindTo(9000);
        QCOMPARE(mixer.position(), 1000);
        mixer.skipTo(4000);
        QCOMPARE(mixer.position(), 4000);
    }
};

QTEST_GUILESS_MAIN(TestMixer)
#include "tst_mixer.moc"
