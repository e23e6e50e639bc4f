// The mixer, offline: seconds of output rendered in odd-sized blocks, with commands applied at chosen
// frames (after rendering ahead and going back, as the driver does), compared frame by frame with the
// sound the commands call for; and the beats it publishes. Rhythms: levels, groupings, subdivisions
// and swing on their frames, changes mid-bar and mid-beat, the volume at its frame, and the click track
// against what the mixer renders for playing.
#include "logic/sound/ClickTrack.h"
#include "logic/sound/Mixer.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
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

// A rhythm written "<beats or groups>:<levels or ->:<subdivisions>:<swing>[:<subdivision level>]", as
// "2+2+3:a,n,s,n,s,n,n:3:50" ("-": the grouping's default levels).
Rhythm rhythmOf(const QString& text)
{
    const QStringList parts = text.split(u':');
    Rhythm rhythm = *Rhythm::grouped(*Rhythm::parseGroups(parts.value(0)));
    if (parts.value(1) != u"-") {
        const std::vector<BeatLevel> levels = *Rhythm::parseLevels(parts.value(1));
        rhythm = rhythm.withBeats(int(levels.size()));
        std::copy(levels.begin(), levels.end(), rhythm.levels.begin());
    }
    rhythm.subdivisions = parts.value(2, QStringLiteral("1")).toInt();
    rhythm.swing = parts.value(3, QStringLiteral("50")).toInt();
    if (parts.size() > 4)
        rhythm.subdivisionLevel = *BeatLevels::fromLetter(parts[4].at(0));
    return rhythm;
}

// A plan given bar by bar by a function, of `count` bars (-1: endless).
struct TestPlan : BarPlan {
    std::function<PlannedBar(std::int64_t)> of;
    std::int64_t count = -1;
    PlannedBar bar(std::int64_t n) const override { return of(n); }
    std::int64_t barCount() const override { return count; }
};
using PlanPtr = std::shared_ptr<const BarPlan>;

PlanPtr planOf(std::int64_t count, std::function<PlannedBar(std::int64_t)> of)
{
    auto plan = std::make_shared<TestPlan>();
    plan->of = std::move(of);
    plan->count = count;
    return plan;
}

// A bar of `rhythm` (as rhythmOf() reads it) at `bpm`.
PlannedBar barAt(double bpm, const QString& rhythm, bool startsRun = false,
                 PlannedBar::Voice voice = PlannedBar::Voice::Metronome)
{
    PlannedBar bar;
    bar.rhythm = rhythmOf(rhythm);
    bar.setTempo(bpm);
    bar.startsRun = startsRun;
    bar.voice = voice;
    return bar;
}

// A speed trainer from `from` to `to` bpm by `step` every `every` bars, after `countIn` spoken bars.
PlanPtr trainer(int from, int to, int step, int every, const QString& rhythm, int countIn = 0,
                std::int64_t count = -1)
{
    return planOf(count, [=](std::int64_t n) {
        if (n < countIn)
            return barAt(from, rhythm, n == 0, PlannedBar::Voice::CountSpoken);
        const std::int64_t m = n - countIn;
        return barAt(std::min<std::int64_t>(from + m / every * step, to), rhythm, m % every == 0);
    });
}

// The spoken counts the tests give: each a click of a spike of its own.
std::vector<std::vector<float>> countSounds(int n)
{
    std::vector<std::vector<float>> counts;
    for (int i = 0; i < n; ++i)
        counts.push_back(clickSound(0.6f + 0.05f * float(i), 0.015f));
    return counts;
}

// The plan a "plan" step starts.
PlanPtr g_plan;

// Applies a step such as "retempo 147" (beats a minute) to the mixer.
void send(Mixer& mixer, const QString& step)
{
    const QStringList words = step.split(u' ', Qt::SkipEmptyParts);
    const QString& what = words.at(0);
    auto number = [&](int i, int otherwise = 0) { return words.size() > i ? words.at(i).toInt() : otherwise; };
    if (what == u"start" && words.size() > 2 && words.at(2).contains(u':'))
        mixer.startTrain(number(1), rhythmOf(words.at(2)), number(3) != 0);
    else if (what == u"start")
        mixer.startTrain(number(1), number(2, 1), number(3) != 0);
    else if (what == u"rhythm")
        mixer.setRhythm(rhythmOf(words.at(1)));
    else if (what == u"volume") // percent
        mixer.setVolume(float(number(1)) / 100.0f);
    else if (what == u"sounds") // "sounds <1|2>": one of two sets of beat sounds
        mixer.setBeatSounds(clickSound(0.5f / float(number(1)), 0.01f), clickSound(0.8f / float(number(1)), 0.02f));
    else if (what == u"subsounds") // "subsounds <0|1|2>": none (the beat's), or one of two sets
        mixer.setSubdivisionSounds(number(1) ? clickSound(0.3f / float(number(1)), 0.005f) : std::vector<float>{},
                                   number(1) ? clickSound(0.4f / float(number(1)), 0.007f) : std::vector<float>{});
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
    else if (what == u"plan")
        mixer.startPlan(g_plan, number(1) != 0);
    else if (what == u"counts") // "counts <n>": the first n spoken counts
        mixer.setCountSounds(countSounds(number(1)));
    else if (what == u"timeline") // "timeline <beat> <bpm> <first beat> [click]": a session's beat at this frame
        mixer.followTimeline(mixer.position(), words.at(1).toDouble(), words.at(2).toDouble(), words.at(3).toDouble(),
                             words.size() > 4 ? LinkCountVoice::Click : LinkCountVoice::None);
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

// The test's four sounds: beat click and accent, subdivision click and accent, each with a spike of its
// own so a click's sound and gain show in its first sample.
struct TestSounds {
    std::vector<float> click = clickSound(0.5f, 0.01f);
    std::vector<float> accent = clickSound(0.8f, 0.02f);
    std::vector<float> sub = clickSound(0.3f, 0.005f);
    std::vector<float> subAccent = clickSound(0.4f, 0.007f);

    void setOn(Mixer& mixer, bool subdivisionSounds = true) const
    {
        mixer.setBeatSounds(click, accent);
        if (subdivisionSounds)
            mixer.setSubdivisionSounds(sub, subAccent);
    }
};

// One published beat: "frame bar.beat level".
QString beatText(const Mixer::BeatEvent& e)
{
    return QStringLiteral("%1 %2.%3 %4").arg(e.frame).arg(e.bar).arg(e.beat).arg(BeatLevels::name(e.level));
}

// One published beat with its tempo: "frame bar.beat level @tempo".
QString beatWithTempo(const Mixer::BeatEvent& e)
{
    return beatText(e) + QStringLiteral(" @%1").arg(e.tempo);
}

// A published beat of a plan: "frame bar.beat level @tempo[ muted][ count][ s<section>.<bar in it>]".
QString planBeatText(const Mixer::BeatEvent& e)
{
    QString text = beatWithTempo(e);
    if (e.muted)
        text += QStringLiteral(" muted");
    if (e.countIn)
        text += QStringLiteral(" count");
    if (e.section >= 0)
        text += QStringLiteral(" s%1.%2").arg(e.section).arg(e.barInSection);
    return text;
}

// The beats of runs of bars at whole tempos of the standard levels, each run from the frame the one
// before ended: beat j of a run at its first bar line + j × 60/bpm s, rounded half up.
struct Runs {
    QStringList beats;
    qint64 end = 0;
    qint64 bar = 0;
    Runs& add(int bpm, int bars, int beatsPerBar, const QString& extra = {}, bool countIn = false)
    {
        for (qint64 j = 0; j < qint64(bars) * beatsPerBar; ++j) {
            const int place = int(j % beatsPerBar);
            const bool accent = countIn || (place == 0 && beatsPerBar > 1);
            beats << QStringLiteral("%1 %2.%3 %4 @%5%6")
                         .arg(end + (2 * j * 2646000 + bpm) / (2 * qint64(bpm)))
                         .arg(bar + j / beatsPerBar)
                         .arg(place)
                         .arg(accent ? "accent" : "normal")
                         .arg(bpm)
                         .arg(extra);
        }
        end += (2 * qint64(bars) * beatsPerBar * 2646000 + bpm) / (2 * qint64(bpm));
        bar += bars;
        return *this;
    }
};

// Round half up of a / b, for a, b > 0.
qint64 roundedRatio(qint64 a, qint64 b) { return (2 * a + b) / (2 * b); }

// What a train sounds, built beat by beat from the rhythm, for comparing with the mixer's output.
struct Expected {
    std::vector<float> out;
    QStringList beats; // published, as beatText()
    const TestSounds* sounds = nullptr;

    // Beats [first, last) of a train whose beat 0 is at `anchor`, at `bpm`, the first of them at
    // `place` of bar `bar`, its clicks before `from` left out (they sounded before) and its clicks at or
    // after `until` too. Subdivision j of beat k at anchor + (k + units_j / 6000) × 60/bpm s, rounded half up.
    void train(const Rhythm& r, qint64 anchor, int bpm, qint64 first, qint64 last, qint64 bar = 0, int place = 0,
               qint64 from = 0, qint64 until = std::numeric_limits<qint64>::max())
    {
        for (qint64 k = first; k < last; ++k) {
            const qint64 at = anchor + roundedRatio(k * 2646000, bpm);
            if (at >= until)
                break;
            const BeatLevel level = r.level(place);
            if (at >= from) {
                beats << QStringLiteral("%1 %2.%3 %4").arg(at).arg(bar).arg(place).arg(BeatLevels::name(level));
                if (level != BeatLevel::Silent)
                    add(at, BeatLevels::usesAccentSound(level) ? sounds->accent : sounds->click,
                        BeatLevels::gain(level));
            }
            if (level != BeatLevel::Silent)
                for (int j = 1; j < r.subdivisions; ++j) {
                    const qint64 sub = anchor + roundedRatio((k * 6000 + r.subdivisionAt(j)) * 2646000, qint64(bpm) * 6000);
                    if (sub >= from && sub < until)
                        add(sub, BeatLevels::usesAccentSound(r.subdivisionLevel) ? sounds->subAccent : sounds->sub,
                            BeatLevels::gain(r.subdivisionLevel));
                }
            if (++place == r.beats) {
                place = 0;
                ++bar;
            }
        }
    }
    // The clicks from `from` on at `volume` (the mixer scales their sum).
    void scale(qint64 from, float volume)
    {
        for (qint64 f = from; f < qint64(out.size()); ++f)
            out[std::size_t(f)] *= volume;
    }
    void add(qint64 at, const std::vector<float>& sound, float gain)
    {
        for (std::size_t i = 0; i < sound.size() && at + qint64(i) < qint64(out.size()); ++i)
            out[std::size_t(at) + i] += sound[i] * gain;
    }
};

// Renders `length` frames in blocks of `blocks` sizes in turn, applying each step ("<frame> <command>")
// at its frame after rendering `ahead` frames past it and going back, as the driver does. Returns the
// beats published (as beatText()), those rendered again forgotten.
QStringList play(Mixer& mixer, const QStringList& steps, int ahead, const QList<int>& blocks, qint64 length,
                 std::vector<float>& out, QString (*text)(const Mixer::BeatEvent&) = beatText)
{
    out.assign(std::size_t(length) + 100000, 0.0f);
    int block = 0;
    QList<Mixer::BeatEvent> published;
    auto take = [&] {
        while (auto event = mixer.takeBeatEvent()) {
            if (event->kind == Mixer::BeatEvent::Forget)
                published.removeIf([&](const Mixer::BeatEvent& e) { return e.frame >= event->frame; });
            else
                published << *event;
        }
    };
    auto renderTo = [&](qint64 frame) {
        while (mixer.position() < frame) {
            const int n = int(std::min<qint64>(blocks[block++ % blocks.size()], frame - mixer.position()));
            mixer.render(out.data() + mixer.position(), n);
            take();
        }
    };
    for (const QString& step : steps) {
        const qint64 at = step.section(u' ', 0, 0).toLongLong();
        renderTo(at + ahead);
        mixer.rewindTo(at);
        send(mixer, step.section(u' ', 1));
        mixer.applyCommands();
    }
    renderTo(length);
    take();
    QStringList beats;
    for (const Mixer::BeatEvent& e : published)
        beats << text(e);
    return beats;
}

// The first frame where two renders differ, or -1.
qint64 firstDifference(const std::vector<float>& a, const std::vector<float>& b, qint64 length)
{
    for (qint64 f = 0; f < length; ++f)
        if (a[std::size_t(f)] != b[std::size_t(f)])
            return f;
    return -1;
}

} // namespace

Q_DECLARE_METATYPE(NoteSpan)
using Plan = std::function<void(Expected&)>;
Q_DECLARE_METATYPE(Plan)
Q_DECLARE_METATYPE(PlanPtr)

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

    // Each beat at its level: accent and strong sound the accent variant, normal and soft the click, at
    // the level's gain under the volume; a silent beat sounds nothing and is published as silent.
    void levels_data()
    {
        QTest::addColumn<QChar>("level");
        QTest::addColumn<int>("volume");
        for (QChar level : QStringLiteral("asnwx"))
            for (int volume : {100, 50, 0})
                QTest::addRow("%s at %d %%", qPrintable(BeatLevels::name(*BeatLevels::fromLetter(level))), volume)
                    << level << volume;
    }
    void levels()
    {
        QFETCH(QChar, level);
        QFETCH(int, volume);
        const BeatLevel tested = *BeatLevels::fromLetter(level);
        Mixer mixer;
        const TestSounds sounds;
        sounds.setOn(mixer);
        std::vector<float> out;
        const QStringList beats = play(mixer,
                                       {QStringLiteral("0 volume %1").arg(volume),
                                        QStringLiteral("0 start 60 2:a,%1:1:50").arg(level)},
                                       0, {4097, 300}, 60000, out);
        const auto peak = [&](qint64 from) {
            float p = 0;
            for (qint64 f = from; f < from + kClickLength; ++f)
                p = std::max(p, std::abs(out[std::size_t(f)]));
            return p;
        };
        const float gain = float(volume) / 100.0f;
        QCOMPARE(peak(0), 0.8f * gain);
        const float spike = BeatLevels::usesAccentSound(tested) ? 0.8f : 0.5f;
        QVERIFY2(std::abs(peak(44100) - spike * BeatLevels::gain(tested) * gain) < 1e-6f,
                 qPrintable(QString::number(peak(44100))));
        if (tested != BeatLevel::Silent && volume > 0)
            QVERIFY(std::abs(20 * std::log10(peak(44100) / spike / gain) - BeatLevels::gainDb(tested)) < 0.01);
        QCOMPARE(beats, (QStringList{QStringLiteral("0 0.0 accent"),
                                     QStringLiteral("44100 0.1 ") + BeatLevels::name(tested)}));
    }

    // The groupings' default levels as the beats are published: an accent first, strong on each later
    // group's first beat; a bar's first beat alone is the first of its bar.
    void defaultLevels_data()
    {
        QTest::addColumn<QString>("groups");
        QTest::addColumn<QString>("levels");
        QTest::newRow("1") << "1" << "n";
        QTest::newRow("4") << "4" << "annn";
        QTest::newRow("3+2") << "3+2" << "annsn";
        QTest::newRow("3+3") << "3+3" << "annsnn";
        QTest::newRow("2+2+3") << "2+2+3" << "ansnsnn";
        QTest::newRow("2+2+2+3") << "2+2+2+3" << "ansnsnsnn";
        QTest::newRow("3+3+3+3") << "3+3+3+3" << "annsnnsnnsnn";
    }
    void defaultLevels()
    {
        QFETCH(QString, groups);
        QFETCH(QString, levels);
        Mixer mixer;
        TestSounds().setOn(mixer);
        mixer.startTrain(180, *Rhythm::grouped(*Rhythm::parseGroups(groups)));
        mixer.applyCommands();
        std::vector<float> out(44100 * 10);
        mixer.render(out.data(), int(out.size()));
        QString heard;
        int beats = 0;
        while (auto e = mixer.takeBeatEvent()) {
            if (beats++ == 2 * levels.size())
                break;
            QCOMPARE(e->frame, Mixer::framesToBeat(beats - 1, 180));
            QCOMPARE(e->bar, (beats - 1) / levels.size());
            QCOMPARE(e->beat, (beats - 1) % levels.size());
            QCOMPARE(e->firstOfBar, e->beat == 0);
            heard += BeatLevels::letter(e->level);
        }
        QCOMPARE(heard, levels + levels);
    }

    // Subdivisions 1 … 6 and swing: every click on its frame (units of 1/6000 of a beat, written out
    // here), the subdivisions in their own sound at the soft level, only the beats published.
    void clickFrames_data()
    {
        QTest::addColumn<int>("bpm");
        QTest::addColumn<int>("subdivisions");
        QTest::addColumn<int>("swing");
        QTest::addColumn<QList<int>>("units");
        const QList<QList<int>> straight{{0}, {0, 3000}, {0, 2000, 4000}, {0, 1500, 3000, 4500},
                                         {0, 1200, 2400, 3600, 4800}, {0, 1000, 2000, 3000, 4000, 5000}};
        for (int bpm : {40, 146, 210})
            for (int n = 1; n <= 6; ++n)
                QTest::addRow("%d at %d bpm", n, bpm) << bpm << n << 50 << straight[n - 1];
        for (int bpm : {120, 146}) {
            QTest::addRow("2 swung 66 %% at %d bpm", bpm) << bpm << 2 << 66 << QList<int>{0, 3960};
            QTest::addRow("2 swung 75 %% at %d bpm", bpm) << bpm << 2 << 75 << QList<int>{0, 4500};
            QTest::addRow("4 swung 50 %% at %d bpm", bpm) << bpm << 4 << 50 << QList<int>{0, 1500, 3000, 4500};
            QTest::addRow("4 swung 66 %% at %d bpm", bpm) << bpm << 4 << 66 << QList<int>{0, 1980, 3000, 4980};
            QTest::addRow("4 swung 75 %% at %d bpm", bpm) << bpm << 4 << 75 << QList<int>{0, 2250, 3000, 5250};
        }
    }
    void clickFrames()
    {
        QFETCH(int, bpm);
        QFETCH(int, subdivisions);
        QFETCH(int, swing);
        QFETCH(QList<int>, units);
        constexpr qint64 kLength = 6 * 44100;
        constexpr qint64 kStart = 777;
        Mixer mixer;
        const TestSounds sounds;
        sounds.setOn(mixer);
        std::vector<float> out;
        const QStringList beats =
            play(mixer, {QStringLiteral("%1 start %2 1:-:%3:%4").arg(kStart).arg(bpm).arg(subdivisions).arg(swing)},
                 0, {37, 146, 511, 1000, 3, 4097}, kLength, out);

        std::vector<float> expected(out.size(), 0.0f);
        QStringList expectedBeats;
        for (qint64 k = 0;; ++k) {
            const qint64 beat = kStart + roundedRatio(k * 2646000, bpm);
            if (beat >= kLength)
                break;
            expectedBeats << QStringLiteral("%1 %2.0 normal").arg(beat).arg(k);
            for (int u : units) {
                const qint64 at = kStart + roundedRatio((k * 6000 + u) * 2646000, qint64(bpm) * 6000);
                const std::vector<float>& sound = u == 0 ? sounds.click : sounds.sub;
                const float gain = u == 0 ? 1.0f : BeatLevels::gain(BeatLevel::Soft);
                for (std::size_t i = 0; i < sound.size() && at + qint64(i) < kLength; ++i)
                    expected[std::size_t(at) + i] += sound[i] * gain;
            }
        }
        const qint64 wrong = firstDifference(out, expected, kLength);
        QVERIFY2(wrong < 0, qPrintable(QStringLiteral("frame %1: %2, expected %3")
                                           .arg(wrong)
                                           .arg(out[std::size_t(std::max<qint64>(wrong, 0))])
                                           .arg(expected[std::size_t(std::max<qint64>(wrong, 0))])));
        QCOMPARE(beats, expectedBeats);
    }

    // The volume is the metronome's: a note (a tune-up tone) sounds as it was given.
    void theVolumeLeavesTheNote()
    {
        Mixer mixer;
        TestSounds().setOn(mixer);
        std::vector<float> out;
        play(mixer, {"0 volume 0", "0 note 30000 25", "0 start 146 4"}, 0, {1000}, 40000, out);
        QVERIFY(std::all_of(out.begin(), out.begin() + 30000, [](float v) { return v == 0.25f; }));
        QVERIFY(std::all_of(out.begin() + 30000, out.begin() + 40000, [](float v) { return v == 0.0f; }));
    }

    // Changes while the train runs, applied at their frames after rendering ahead and going back: the
    // output, and the beats published, as built beat by beat from the rhythms. At 120 bpm a beat is
    // 22050 frames.
    void changes_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("ahead");
        QTest::addColumn<Plan>("plan");
        const Rhythm four = rhythmOf("4:-:1:50");
        const Rhythm three = rhythmOf("3:a,w,w:2:50:n");
        const Rhythm five = rhythmOf("5:a,n,s,n,w:3:50");
        const Rhythm fourBy3 = rhythmOf("4:-:3:50");
        const Rhythm fiveBy3 = fourBy3.withBeats(5);
        const qint64 P = 22050;

        QTest::newRow("a new rhythm mid-bar waits for the bar line")
            << QStringList{"0 start 120 4:-:1:50", "30000 rhythm 3:a,w,w:2:50:n"} << 10000 << Plan([=](Expected& e) {
                   e.train(four, 0, 120, 0, 4);
                   e.train(three, 0, 120, 4, 10, 1);
               });
        QTest::newRow("a new rhythm on the bar line's frame starts there")
            << QStringList{"0 start 120 4:-:1:50", "88200 rhythm 3:a,w,w:2:50:n"} << 10000 << Plan([=](Expected& e) {
                   e.train(four, 0, 120, 0, 4);
                   e.train(three, 0, 120, 4, 10, 1);
               });
        QTest::newRow("a new rhythm just after a bar line waits for the next")
            << QStringList{"0 start 120 4:-:1:50", "88201 rhythm 3:a,w,w:2:50:n"} << 0 << Plan([=](Expected& e) {
                   e.train(four, 0, 120, 0, 8);
                   e.train(three, 0, 120, 8, 10, 2);
               });
        QTest::newRow("the later of two rhythms before the bar line")
            << QStringList{"0 start 120 4:-:1:50", "30000 rhythm 5:a,n,s,n,w:3:50", "50000 rhythm 3:a,w,w:2:50:n"}
            << 10000 << Plan([=](Expected& e) {
                   e.train(four, 0, 120, 0, 4);
                   e.train(three, 0, 120, 4, 10, 1);
               });
        QTest::newRow("a rhythm after one that has begun waits for its bar line")
            << QStringList{"0 start 120 4:-:1:50", "30000 rhythm 3:a,w,w:2:50:n", "100000 rhythm 5:a,n,s,n,w:3:50"}
            << 10000 << Plan([=](Expected& e) {
                   e.train(four, 0, 120, 0, 4);
                   e.train(three, 0, 120, 4, 7, 1);
                   e.train(five, 0, 120, 7, 10, 2);
               });
        QTest::newRow("a rhythm set while stopped plays from Start")
            << QStringList{"0 rhythm 3:a,w,w:2:50:n", "100 start 120 3"} << 0
            << Plan([=](Expected& e) { e.train(three, 100, 120, 0, 10); });
        // The third beat's subdivisions after the change are the old bar's; the next beat keeps its
        // place (the fourth) in the new bar of five.
        QTest::newRow("beats a bar mid-beat with subdivisions keeps the place")
            << QStringList{"0 start 120 4:-:3:50", "50000 bars 5"} << 7000 << Plan([=](Expected& e) {
                   e.train(fourBy3, 0, 120, 0, 3);
                   e.train(fiveBy3, 0, 120, 3, 10, 0, 3);
               });
        // The last beat's subdivisions still to come follow the new period from it.
        QTest::newRow("retempo slower mid-beat with subdivisions")
            << QStringList{"0 start 120 1:-:4:50", "12000 retempo 60"} << 5000 << Plan([=](Expected& e) {
                   const Rhythm r = rhythmOf("1:-:4:50");
                   e.train(r, 0, 120, 0, 1, 0, 0, 0, 12000);
                   e.train(r, 0, 60, 0, 5, 0, 0, 12000);
               });
        QTest::newRow("retempo faster mid-beat with subdivisions")
            << QStringList{"0 start 60 1:-:4:50", "15000 retempo 120"} << 5000 << Plan([=](Expected& e) {
                   const Rhythm r = rhythmOf("1:-:4:50");
                   e.train(r, 0, 60, 0, 1, 0, 0, 0, 15000);
                   e.train(r, 0, 120, 0, 10, 0, 0, 15000);
               });
        QTest::newRow("retempo when the next beat has passed, with subdivisions")
            << QStringList{"0 start 60 1:-:2:50", "30000 retempo 120"} << 0 << Plan([=](Expected& e) {
                   const Rhythm r = rhythmOf("1:-:2:50");
                   e.train(r, 0, 60, 0, 1, 0, 0, 0, 30000);
                   e.train(r, 30000, 120, 0, 9, 1);
               });
        QTest::newRow("a silent beat silences its subdivisions")
            << QStringList{"0 start 120 3:a,x,n:3:50"} << 0
            << Plan([=](Expected& e) { e.train(rhythmOf("3:a,x,n:3:50"), 0, 120, 0, 10); });
        QTest::newRow("the volume at its frame, written ahead")
            << QStringList{"0 start 120 2:-:2:50", "30000 volume 50"} << 20000 << Plan([=](Expected& e) {
                   e.train(rhythmOf("2:-:2:50"), 0, 120, 0, 10);
                   e.scale(30000, 0.5f);
               });
        QTest::newRow("the volume within a click")
            << QStringList{"0 start 120 2:-:2:50", QStringLiteral("%1 volume 30").arg(P + 100)} << 20000
            << Plan([=](Expected& e) {
                   e.train(rhythmOf("2:-:2:50"), 0, 120, 0, 10);
                   e.scale(P + 100, 0.3f);
               });
        QTest::newRow("new sounds at their frame, the click sounding rings on")
            << QStringList{"0 start 120 2:-:2:50", QStringLiteral("%1 sounds 2").arg(P + 100)} << 20000
            << Plan([=](Expected& e) {
                   e.train(rhythmOf("2:-:2:50"), 0, 120, 0, 2, 0, 0, 0, P + 100);
                   static const TestSounds halved{clickSound(0.25f, 0.01f), clickSound(0.4f, 0.02f)};
                   e.sounds = &halved;
                   e.train(rhythmOf("2:-:2:50"), 0, 120, 0, 10, 0, 0, P + 100);
               });
    }
    void changes()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, ahead);
        QFETCH(Plan, plan);
        constexpr qint64 kLength = 5 * 44100;
        Mixer mixer;
        const TestSounds sounds;
        sounds.setOn(mixer);
        std::vector<float> out;
        const QStringList beats = play(mixer, steps, ahead, {37, 146, 511, 1000, 3, 4097}, kLength, out);
        Expected expected;
        expected.out.assign(std::size_t(kLength), 0.0f);
        expected.sounds = &sounds;
        plan(expected);
        const qint64 wrong = firstDifference(out, expected.out, kLength);
        QVERIFY2(wrong < 0, qPrintable(QStringLiteral("frame %1: %2, expected %3")
                                           .arg(wrong)
                                           .arg(out[std::size_t(std::max<qint64>(wrong, 0))])
                                           .arg(expected.out[std::size_t(std::max<qint64>(wrong, 0))])));
        QCOMPARE(beats, expected.beats);
    }

    // A click track is what the mixer renders for playing, sample for sample, in blocks of any size
    // and with the driver going back over what it wrote ahead; it ends where the beat after the last bar
    // would be, or where the clicks sounding then end.
    void clickTrackIsWhatPlays_data()
    {
        QTest::addColumn<QString>("rhythm");
        QTest::addColumn<int>("bpm");
        QTest::addColumn<int>("bars");
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("longAccent"); // frames of an accent that rings past the end, or 0
        QTest::newRow("4/4") << "4:-:1:50" << 120 << 2 << 100 << 0;
        QTest::newRow("7/8 in thirds, a silent beat") << "2+2+3:a,n,s,x,s,n,w:3:50" << 146 << 3 << 70 << 0;
        QTest::newRow("3 swung in fours") << "3:-:4:66:s" << 210 << 4 << 100 << 0;
        QTest::newRow("six a beat at 40") << "1:-:6:50" << 40 << 2 << 35 << 0;
        QTest::newRow("an accent ringing past the end") << "2:s,a:2:50" << 146 << 2 << 100 << 30000;
    }
    void clickTrackIsWhatPlays()
    {
        QFETCH(QString, rhythm);
        QFETCH(int, bpm);
        QFETCH(int, bars);
        QFETCH(int, volume);
        QFETCH(int, longAccent);
        const Rhythm r = rhythmOf(rhythm);
        TestSounds sounds;
        if (longAccent)
            sounds.accent = std::vector<float>(std::size_t(longAccent), 0.1f);
        const ClickTrack::Sounds trackSounds{sounds.click, sounds.accent, sounds.sub, sounds.subAccent};
        const std::vector<float> track = ClickTrack::render(r, bpm, bars, trackSounds, float(volume) / 100.0f);
        const qint64 end = Mixer::framesToBeat(qint64(bars) * r.beats, bpm);
        if (longAccent)
            QCOMPARE(qint64(track.size()), Mixer::framesToBeat(qint64(bars) * r.beats - 1, bpm) + longAccent);
        else
            QCOMPARE(qint64(track.size()), end);

        for (const QList<int>& blocks : {QList<int>{1000}, QList<int>{37, 4097, 1, 511}, QList<int>{44100}}) {
            constexpr qint64 kStart = 1234;
            Mixer mixer;
            sounds.setOn(mixer);
            std::vector<float> out;
            play(mixer,
                 {QStringLiteral("%1 volume %2").arg(kStart).arg(volume),
                  QStringLiteral("%1 start %2 %3").arg(kStart).arg(bpm).arg(rhythm),
                  QStringLiteral("%1 stop").arg(kStart + end)},
                 3000, blocks, kStart + qint64(track.size()) + 5000, out);
            for (qint64 f = 0; f < qint64(track.size()); ++f)
                if (out[std::size_t(kStart + f)] != track[std::size_t(f)])
                    QFAIL(qPrintable(QStringLiteral("frame %1: %2 played, %3 in the track")
                                         .arg(f)
                                         .arg(out[std::size_t(kStart + f)])
                                         .arg(track[std::size_t(f)])));
            QVERIFY(std::all_of(out.begin() + kStart + qint64(track.size()), out.end(), [](float v) { return v == 0; }));
        }
        QVERIFY(ClickTrack::render(r, bpm, 0, trackSounds, 1.0f).empty());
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

    // A shared session's time line: from the frame it is given at, the session's beat b falls at
    // from + (b - beat) × 60/bpm s (rounded half up), is place b mod beats of bar floor(b / beats), and
    // nothing sounds before the first beat asked for, unless it is counted in; what was heard before
    // stays. Rows written ahead and gone back over, in odd blocks.
    void followsATimeline_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("beats"); // published, "frame bar.beat level @tempo"
        QTest::addColumn<Frames>("subdivisions");
        QTest::newRow("joins mid-bar at the session's phase")
            << QStringList{"0 start 120 4", "1000 timeline 2.25 120 -100"}
            << QStringList{"0 0.0 accent @120", "17538 0.3 normal @120", "39588 1.0 accent @120",
                           "61638 1.1 normal @120", "83688 1.2 normal @120", "105738 1.3 normal @120"}
            << Frames{};
        // 90 bpm is 29400 frames a beat: beat 1's half still to come follows the new tempo.
        QTest::newRow("the session's tempo changes mid-beat")
            << QStringList{"0 start 120 4:-:2", "0 timeline 0 120 -100", "27563 timeline 1.25 90 -100"}
            << QStringList{"0 0.0 accent @120", "22050 0.1 normal @120", "49613 0.2 normal @90",
                           "79013 0.3 normal @90", "108413 1.0 accent @90"}
            << Frames{11025, 34913, 64313, 93713};
        QTest::newRow("a Start waits for the session's next bar")
            << QStringList{"0 start 120 4", "0 timeline 1.5 120 4"}
            << QStringList{"55125 1.0 accent @120", "77175 1.1 normal @120", "99225 1.2 normal @120"} << Frames{};
        QTest::newRow("a count-in fills the wait, counted once when the phase moves back")
            << QStringList{"0 start 120 4:-:2", "0 timeline 1.5 120 4 click", "12000 timeline 1.9 120 4 click"}
            << QStringList{"11025 0.2 accent @120 count", "36255 0.3 accent @120 count", "58305 1.0 accent @120",
                           "80355 1.1 normal @120", "102405 1.2 normal @120"}
            << Frames{69330, 91380};
        QTest::newRow("session beats before zero")
            << QStringList{"0 start 120 3", "0 timeline -4.5 120 -100"}
            << QStringList{"11025 -2.2 normal @120", "33075 -1.0 accent @120", "55125 -1.1 normal @120",
                           "77175 -1.2 normal @120", "99225 0.0 accent @120"}
            << Frames{};
        QTest::newRow("a stopped train follows nothing")
            << QStringList{"0 timeline 0 120 -100"} << QStringList{} << Frames{};
        // 100 bpm is 26460 frames a beat; the next beat comes one new period after the last.
        QTest::newRow("a tempo asked for leaves the time line")
            << QStringList{"0 start 120 4", "0 timeline 0.5 100 -100", "30000 retempo 120"}
            << QStringList{"13230 0.1 normal @100", "35280 0.2 normal @120", "57330 0.3 normal @120",
                           "79380 1.0 accent @120", "101430 1.1 normal @120"}
            << Frames{};
        QTest::newRow("a phase moved back sounds no beat twice")
            << QStringList{"0 start 120 4", "0 timeline 0 120 -100", "23000 timeline 0.9 120 -100",
                           "23000 timeline 0.9 120 -100"}
            << QStringList{"0 0.0 accent @120", "22050 0.1 normal @120", "47255 0.2 normal @120",
                           "69305 0.3 normal @120", "91355 1.0 accent @120"}
            << Frames{};
        // The plan: a trainer from 100 (26460 frames a beat).
        QTest::newRow("a time line ends a plan")
            << QStringList{"0 plan", "30000 timeline 1.25 120 -100"}
            << QStringList{"0 0.0 accent @100", "26460 0.1 normal @100", "46538 0.2 normal @120",
                           "68588 0.3 normal @120", "90638 1.0 accent @120"}
            << Frames{};
    }
    void followsATimeline()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, beats);
        QFETCH(Frames, subdivisions);
        constexpr qint64 kLength = 110000;
        g_plan = trainer(100, 120, 5, 2, "4:-");
        TestSounds sounds;
        Mixer mixer;
        sounds.setOn(mixer);
        std::vector<float> out;
        QCOMPARE(play(mixer, steps, 3000, {37, 146, 511, 1000, 3, 4097}, kLength, out, planBeatText), beats);

        Expected expected{std::vector<float>(out.size(), 0.0f), {}, &sounds};
        for (const QString& beat : beats) {
            const BeatLevel level = beat.section(u' ', 2, 2) == u"accent" ? BeatLevel::Accent : BeatLevel::Normal;
            expected.add(beat.section(u' ', 0, 0).toLongLong(), level == BeatLevel::Accent ? sounds.accent : sounds.click,
                         BeatLevels::gain(level));
        }
        for (qint64 at : subdivisions)
            expected.add(at, sounds.sub, BeatLevels::gain(Rhythm{}.subdivisionLevel));
        QCOMPARE(firstDifference(out, expected.out, kLength), -1);
    }

    // A plan bar by bar: count-ins spoken (a count missing: the accent click) and in clicks, without
    // subdivisions; a speed trainer's steps on their exact frames; muted bars heard as nothing yet
    // published; a bar's gain; sections; the train stopping at the bar line after the plan's last bar;
    // a tempo or a bar asked for ending the plan. Written ahead and gone back over, in odd blocks.
    void playsAPlan_data()
    {
        QTest::addColumn<PlanPtr>("plan");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QStringList>("beats"); // as planBeatText()
        QTest::addColumn<Frames>("subdivisions");

        QTest::newRow("a spoken count-in, a count missing")
            << planOf(3, [](std::int64_t n) {
                   return barAt(120, "4:-", n < 2, n == 0 ? PlannedBar::Voice::CountSpoken : PlannedBar::Voice::Metronome);
               })
            << QStringList{"0 counts 3", "0 plan"} << qint64(300000)
            << Runs{}.add(120, 1, 4, " count", true).add(120, 2, 4).beats << Frames{};
        Frames halves;
        for (qint64 j = 3; j < 9; ++j)
            halves << j * 26460 + 13230;
        QTest::newRow("a count-in in clicks, no subdivisions in it")
            << planOf(3, [](std::int64_t n) {
                   return barAt(100, "3:-:2", n < 2, n == 0 ? PlannedBar::Voice::CountClick : PlannedBar::Voice::Metronome);
               })
            << QStringList{"0 plan"} << qint64(260000)
            << Runs{}.add(100, 1, 3, " count", true).add(100, 2, 3).beats << halves;
        QTest::newRow("a trainer 100-120/2 by 5")
            << trainer(100, 120, 5, 2, "4:-", 0, 10) << QStringList{"0 plan"} << qint64(1000000)
            << Runs{}.add(100, 2, 4).add(105, 2, 4).add(110, 2, 4).add(115, 2, 4).add(120, 2, 4).beats << Frames{};
        QTest::newRow("the trainer after a spoken count-in, written ahead")
            << trainer(100, 120, 5, 2, "4:-", 1, 5) << QStringList{"0 counts 4", "0 plan"}
            << qint64(750000) << Runs{}.add(100, 1, 4, " count", true).add(100, 2, 4).add(105, 2, 4).beats << Frames{};
        QTest::newRow("muted bars, a quiet bar, sections")
            << planOf(4, [](std::int64_t n) {
                   PlannedBar bar = barAt(n < 2 ? 120 : 90, "2:-", n % 2 == 0);
                   bar.muted = n == 1;
                   bar.gain = n == 2 ? 0.5f : 1.0f;
                   bar.section = int(n / 2);
                   bar.barInSection = n % 2;
                   return bar;
               })
            << QStringList{"0 plan"} << qint64(240000)
            << Runs{}.add(120, 1, 2, " s0.0").add(120, 1, 2, " muted s0.1").add(90, 1, 2, " s1.0").add(90, 1, 2, " s1.1").beats
            << Frames{};
        // 120 bpm is 22050 frames a beat; one new period after the last beat, at 26460.
        QStringList retempo{"0 0.0 accent @100", "26460 0.1 normal @100"};
        for (qint64 j = 1; j < 11; ++j)
            retempo << QStringLiteral("%1 %2.%3 %4 @120")
                           .arg(26460 + j * 22050)
                           .arg((j + 1) / 4)
                           .arg((j + 1) % 4)
                           .arg((j + 1) % 4 ? "normal" : "accent");
        QTest::newRow("a tempo asked for ends the plan")
            << trainer(100, 120, 5, 2, "4:-") << QStringList{"0 plan", "30000 retempo 120"} << qint64(250000) << retempo
            << Frames{};
        // The plan's tempo goes on, rounded; its step at bar 2 does not come.
        QStringList rhythm{"0 0.0 accent @100", "26460 0.1 normal @100", "52920 0.2 normal @100",
                           "79380 0.3 normal @100"};
        for (qint64 j = 4; j < 10; ++j)
            rhythm << QStringLiteral("%1 %2.%3 %4 @100")
                          .arg(j * 26460)
                          .arg((j - 4) / 3 + 1)
                          .arg((j - 4) % 3)
                          .arg((j - 4) % 3 ? "normal" : "accent");
        QTest::newRow("a rhythm asked for at the bar line ends the plan there")
            << trainer(100, 120, 5, 2, "4:-") << QStringList{"0 plan", "30000 rhythm 3:-"} << qint64(250000) << rhythm
            << Frames{};
    }
    void playsAPlan()
    {
        QFETCH(PlanPtr, plan);
        QFETCH(QStringList, steps);
        QFETCH(qint64, length);
        QFETCH(QStringList, beats);
        QFETCH(Frames, subdivisions);
        TestSounds sounds;
        Mixer mixer;
        sounds.setOn(mixer);
        g_plan = plan;
        std::vector<float> out;
        QCOMPARE(play(mixer, steps, 3000, {37, 146, 511, 1000, 3, 4097}, length, out, planBeatText), beats);

        // What is heard: the beats' sounds at their bars' gains, and the counts given.
        const QString countStep = steps.filter(QStringLiteral(" counts ")).value(0);
        const std::vector<std::vector<float>> counts = countSounds(countStep.section(u' ', 2).toInt());
        Expected expected{std::vector<float>(out.size(), 0.0f), {}, &sounds};
        for (const QString& beat : beats) {
            const PlannedBar bar = plan->bar(beat.section(u' ', 1, 1).section(u'.', 0, 0).toLongLong());
            const int place = beat.section(u' ', 1, 1).section(u'.', 1).toInt();
            if (bar.muted)
                continue;
            const bool accent = beat.section(u' ', 2, 2) == u"accent";
            const bool spoken = bar.voice == PlannedBar::Voice::CountSpoken && place < int(counts.size());
            expected.add(beat.section(u' ', 0, 0).toLongLong(),
                         spoken ? counts[std::size_t(place)] : accent ? sounds.accent : sounds.click,
                         BeatLevels::gain(accent ? BeatLevel::Accent : BeatLevel::Normal) * bar.gain);
        }
        for (qint64 at : subdivisions)
            expected.add(at, sounds.sub, BeatLevels::gain(Rhythm{}.subdivisionLevel));
        QCOMPARE(firstDifference(out, expected.out, length), -1);
        if (plan->barCount() >= 0 && !steps.join(u' ').contains(u"retempo") && !steps.join(u' ').contains(u"rhythm"))
            QVERIFY(!mixer.soundingAfter(length));
    }

    // A gradual change from 120 to 140 over 4 bars (each beat's tempo on a straight line): every beat
    // within a frame of the curve, the tempo given with each beat, and the run at 140 after it counted
    // exactly from its first bar line.
    void aGradualChangeFollowsItsCurve()
    {
        auto tempo = [](std::int64_t beat) { return 120.0 + 20.0 * double(beat) / 16.0; };
        const PlanPtr plan = planOf(6, [&](std::int64_t n) {
            PlannedBar bar = barAt(140, "4:-", n == 0 || n == 4);
            if (n < 4)
                for (int i = 0; i < 4; ++i)
                    bar.beatTempo[std::size_t(i)] = tempo(4 * n + i);
            return bar;
        });
        Mixer mixer;
        TestSounds{}.setOn(mixer);
        mixer.skipTo(500);
        mixer.startPlan(plan);
        mixer.applyCommands();
        std::vector<float> block(777);
        while (mixer.position() < 600000)
            mixer.render(block.data(), int(block.size()));
        QList<Mixer::BeatEvent> beats;
        while (auto event = mixer.takeBeatEvent())
            beats << *event;
        QCOMPARE(beats.size(), 24);
        long double exact = 500;
        for (int k = 0; k < 16; ++k) {
            QVERIFY2(std::abs(static_cast<long double>(beats[k].frame) - exact) <= 0.5L,
                     qPrintable(QStringLiteral("beat %1 at %2, the curve at %3").arg(k).arg(beats[k].frame).arg(double(exact))));
            QCOMPARE(beats[k].tempo, tempo(k));
            exact += 2646000.0L / tempo(k);
        }
        for (int j = 0; j < 8; ++j)
            QCOMPARE(beats[16 + j].frame, beats[16].frame + roundedRatio(j * 2646000, 140));
        QVERIFY(std::abs(static_cast<long double>(beats[16].frame) - exact) <= 0.5L);
    }

    // A plan's click track is what the mixer plays for it, sample for sample, in blocks of any size
    // and with the driver going back over what it wrote ahead, and it ends at the bar line after the
    // bars asked for (or the plan's last) or where the clicks sounding then end.
    void aPlanIsItsClickTrack_data()
    {
        QTest::addColumn<PlanPtr>("plan");
        QTest::addColumn<qint64>("bars");
        QTest::addColumn<int>("counts");
        QTest::newRow("spoken count-in and trainer, swung fours")
            << trainer(100, 120, 5, 2, "3:-:4:66", 1) << qint64(6) << 2;
        QTest::newRow("a gradual change in thirds, 7/8")
            << planOf(-1, [](std::int64_t n) {
                   PlannedBar bar = barAt(140, "2+2+3:a,n,s,x,s,n,w:3:50", n == 0 || n == 3);
                   if (n < 3)
                       for (int i = 0; i < 7; ++i)
                           bar.beatTempo[std::size_t(i)] = 120.5 + (20.0 * double(7 * n + i)) / 21.0;
                   return bar;
               })
            << qint64(5) << 0;
        QTest::newRow("muted and quiet bars, a count-in in clicks, fewer bars than asked")
            << planOf(4, [](std::int64_t n) {
                   PlannedBar bar = barAt(97.25, "3:-:2", n < 2, n == 0 ? PlannedBar::Voice::CountClick : PlannedBar::Voice::Metronome);
                   bar.muted = n == 2;
                   bar.gain = n == 3 ? 0.25f : 1.0f;
                   return bar;
               })
            << qint64(9) << 0;
    }
    void aPlanIsItsClickTrack()
    {
        QFETCH(PlanPtr, plan);
        QFETCH(qint64, bars);
        QFETCH(int, counts);
        TestSounds sounds;
        const ClickTrack::Sounds trackSounds{sounds.click, sounds.accent, sounds.sub, sounds.subAccent};
        const std::vector<float> track = ClickTrack::render(*plan, bars, trackSounds, 0.7f, countSounds(counts));
        QVERIFY(!track.empty());
        // Its length: the bar line after the last bar, or the end of the last click.
        Mixer::PlanBar last = Mixer::PlanBar::first(*plan, 0);
        for (qint64 n = 1; n < (plan->barCount() >= 0 ? std::min<qint64>(bars, plan->barCount()) : bars); ++n)
            last = last.following(*plan);
        QVERIFY(qint64(track.size()) >= last.end && qint64(track.size()) <= last.end + kClickLength);

        g_plan = plan;
        for (const QList<int>& blocks : {QList<int>{1000}, QList<int>{37, 4097, 1, 511}}) {
            constexpr qint64 kStart = 1234;
            Mixer mixer;
            sounds.setOn(mixer);
            std::vector<float> out;
            QStringList steps{QStringLiteral("%1 volume 70").arg(kStart), QStringLiteral("%1 counts %2").arg(kStart).arg(counts),
                              QStringLiteral("%1 plan").arg(kStart)};
            if (plan->barCount() < 0 || bars < plan->barCount())
                steps << QStringLiteral("%1 stop").arg(kStart + last.end);
            play(mixer, steps, 3000, blocks, kStart + qint64(track.size()) + 5000, out);
            for (qint64 f = 0; f < qint64(track.size()); ++f)
                if (out[std::size_t(kStart + f)] != track[std::size_t(f)])
                    QFAIL(qPrintable(QStringLiteral("frame %1: %2 played, %3 in the track")
                                         .arg(f)
                                         .arg(out[std::size_t(kStart + f)])
                                         .arg(track[std::size_t(f)])));
            QVERIFY(std::all_of(out.begin() + kStart + qint64(track.size()), out.end(), [](float v) { return v == 0; }));
        }
        QVERIFY(ClickTrack::render(*plan, 0, trackSounds, 1.0f).empty());
    }

    // Going back over more bars than the driver keeps worked out (one-beat bars of a gradual change,
    // 45 of them written ahead) renders the same sound and beats again.
    // A plan is kept while the driver may play it, and let go once the driver has applied a later Start.
    void plansLetGo()
    {
        Mixer mixer;
        std::weak_ptr<const BarPlan> first, second;
        {
            const PlanPtr a = planOf(-1, [](std::int64_t n) { return barAt(100, "4:-", n == 0); });
            const PlanPtr b = planOf(-1, [](std::int64_t n) { return barAt(90, "4:-", n == 0); });
            first = a;
            second = b;
            mixer.startPlan(a);
            mixer.startPlan(b); // queued together: neither is let go before the driver has seen them
        }
        QVERIFY(!first.expired() && !second.expired());
        mixer.applyCommands();
        mixer.startTrain(120, 4);
        QVERIFY(!first.expired()); // nothing was let go since
        mixer.startPlan(planOf(-1, [](std::int64_t n) { return barAt(80, "4:-", n == 0); }));
        QVERIFY(first.expired());   // a later Start (the second plan's) was applied
        QVERIFY(!second.expired()); // it may still play
        mixer.applyCommands();
        mixer.startTrain(120, 4);
        mixer.startPlan(planOf(-1, [](std::int64_t n) { return barAt(80, "4:-", n == 0); }));
        QVERIFY(second.expired());
    }

    // Short bars played for long: going back to the frame about to be heard, after a change, works out a
    // handful of bars again, not every bar since the start.
    void goingBackAfterManyBarsWorksOutFew()
    {
        auto asked = std::make_shared<std::int64_t>(0);
        const PlanPtr plan = planOf(-1, [asked](std::int64_t n) {
            ++*asked;
            PlannedBar bar = barAt(1000, "1:-", n == 0);
            return bar;
        });
        TestSounds sounds;
        Mixer mixer;
        sounds.setOn(mixer);
        mixer.startPlan(plan);
        mixer.applyCommands();
        std::vector<float> block(4410);
        for (int i = 0; i < 600; ++i) // a minute: a thousand bars
            mixer.render(block.data(), int(block.size()));
        mixer.setVolume(0.5f);
        mixer.applyCommands();
        for (int i = 0; i < 10; ++i)
            mixer.render(block.data(), int(block.size()));
        while (mixer.takeBeatEvent()) {
        }
        *asked = 0;
        mixer.rewindTo(mixer.settledFrame());
        mixer.render(block.data(), int(block.size()));
        QVERIFY2(*asked < 40, qPrintable(QString::number(*asked)));
    }

    void aPlanGoneBackFarIsTheSame()
    {
        const PlanPtr plan = planOf(-1, [](std::int64_t n) {
            PlannedBar bar = barAt(0, "1:-:2", n == 0);
            bar.setTempo(300.0 + 0.37 * double(n));
            return bar;
        });
        TestSounds sounds;
        Mixer mixer;
        sounds.setOn(mixer);
        mixer.startPlan(plan);
        mixer.applyCommands();
        constexpr qint64 kLength = 400000;
        std::vector<float> first(kLength), again(kLength);
        mixer.render(first.data(), 5);
        mixer.render(first.data() + 5, int(kLength - 5));
        QStringList beats;
        while (auto event = mixer.takeBeatEvent())
            beats << beatWithTempo(*event);
        mixer.rewindTo(5);
        QCOMPARE(mixer.position(), 5);
        std::copy(first.begin(), first.begin() + 5, again.begin());
        for (qint64 at = 5; at < kLength; at += 4097)
            mixer.render(again.data() + at, int(std::min<qint64>(4097, kLength - at)));
        QStringList beatsAgain;
        while (auto event = mixer.takeBeatEvent())
            if (event->kind == Mixer::BeatEvent::Beat)
                beatsAgain << beatWithTempo(*event);
        QVERIFY(beats.size() > 40);
        QCOMPARE(beatsAgain, beats.mid(1));
        QCOMPARE(firstDifference(first, again, kLength), -1);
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
        QTest::newRow("the last volume wins") << "volume 1%1" << QStringList{"volume 40"};
        QTest::newRow("the last rhythm wins at its bar line")
            << "rhythm 3:-:%1:50" << QStringList{"rhythm 2+3:-:3:50"};
        QTest::newRow("a rhythm, then beats a bar at once")
            << "rhythm 4:-:%1:50" << QStringList{"rhythm 2+2+3:-:2:66", "bars 5"};
        QTest::newRow("beats a bar, then a rhythm at the bar line")
            << "bars %1" << QStringList{"bars 5", "rhythm 3:a,w,w:2:50"};
        QTest::newRow("a Start, then a rhythm at its bar line")
            << "retempo 15%1" << QStringList{"start 146 3:-:2:50", "rhythm 4:-:3:50"};
        QTest::newRow("a rhythm, then a Start with its own")
            << "rhythm 5:-:%1:50" << QStringList{"rhythm 4:-:3:50", "start 146 3:-:2:50"};
        QTest::newRow("a rhythm, then a Stop") << "rhythm 5:-:%1:50" << QStringList{"rhythm 4:-:3:50", "stop"};
        QTest::newRow("a Stop, then a rhythm and a Start")
            << "silent %1" << QStringList{"stop", "rhythm 4:-:3:50", "start 146 2"};
        QTest::newRow("the last sounds win") << "sounds %1" << QStringList{"subsounds 1", "sounds 2", "subsounds 0"};
        // The plan: a spoken count-in, then a trainer from 100 in halves.
        QTest::newRow("a plan after a Stop, the last counts") << "counts %1" << QStringList{"stop", "counts 3", "plan"};
        QTest::newRow("a plan, then a tempo") << "retempo 15%1" << QStringList{"plan", "retempo 207"};
        QTest::newRow("a plan, then beats a bar") << "silent %1" << QStringList{"plan", "bars 5"};
        QTest::newRow("a plan, then a rhythm at its bar line") << "bars %1" << QStringList{"plan", "rhythm 3:-:3:50"};
        QTest::newRow("a Start after a plan") << "retempo 15%1" << QStringList{"plan", "start 146 3"};
        QTest::newRow("a plan after a Start, flashed") << "bars %1" << QStringList{"start 146 3", "plan 1"};
    }
    void aFullQueueLosesNoCommand()
    {
        QFETCH(QString, fill);
        QFETCH(QStringList, last);
        constexpr qint64 kLength = 5 * 44100;
        constexpr qint64 kAt = 30000;
        g_plan = trainer(100, 120, 5, 2, "4:-:2", 1);
        QStringList steps;
        for (int i = 0; i < 600; ++i)
            steps << (fill.contains(u'%') ? fill.arg(i % 2 ? 1 : 2) : fill);
        steps << last;

        // `applyEvery`: how many commands the driver lets queue up before it applies them (0: all at once).
        auto play = [&](int applyEvery, QStringList* beats) {
            auto mixer = std::make_unique<Mixer>();
            mixer->setClick(clickSound(0.5f, 0.01f));
            mixer->setAccent(clickSound(0.8f, 0.02f));
            send(*mixer, "subsounds 2");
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
                    beats->removeIf([&](const QString& b) { return b.section(u' ', 0, 0).toLongLong() >= event->frame; });
                else
                    *beats << beatText(*event);
            }
            [&] { QCOMPARE(mixer->droppedCommands(), 0u); }();
            return out;
        };
        QStringList keptUp, filled;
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
            QVERIFY(std::all_of(filled.begin(), filled.end(),
                                [](const QString& b) { return b.section(u' ', 0, 0).toLongLong() < kAt; }));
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
