#include "app/MetronomeFeed.h"

#include "app/QuitSignals.h"
#include "logic/metronome/Practice.h"
#include "logic/sound/ClickSounds.h"
#include "logic/sound/Mixer.h"
#include "logic/text/TextNumbers.h"
#include "sound/SoundDriver.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>

namespace MetronomeFeed {

QString line(double seconds, std::int64_t bar, int beat, const QString& word)
{
    return fixedText(seconds, 4) + u'\t' + QString::number(bar) + u'\t' + QString::number(beat) + u'\t' + word;
}

QString line(double seconds, std::int64_t bar, int beat, BeatLevel level)
{
    return line(seconds, bar, beat, BeatLevels::name(level));
}

QString levelWord(const Mixer::BeatEvent& beat)
{
    if (beat.countIn)
        return QStringLiteral("count");
    if (beat.muted)
        return QStringLiteral("muted");
    return BeatLevels::name(beat.level);
}

std::shared_ptr<const PracticePlan> plan(const CommandLine::Metronome& request)
{
    if (request.map)
        return std::make_shared<const PracticePlan>(request.map, request.fromIndex, request.practice);
    return std::make_shared<const PracticePlan>(request.bpm, request.rhythm, request.practice);
}

std::vector<std::vector<float>> countSounds()
{
    return ClickSounds::counts();
}

bool sounds(const QString& sound, ClickTrack::Sounds* out, QString* error)
{
    const std::optional<MetronomeSounds::Pair> pair = MetronomeSounds::read(sound, error);
    if (!pair)
        return false;
    *out = {pair->normal, pair->accent, pair->normal, pair->accent};
    return true;
}

namespace {
void say(const QString& text)
{
    std::fprintf(stderr, "orvanta: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// Prints the beats as they are heard, and ends the feed when no server plays them.
class Feed final : public QObject {
public:
    Feed(SoundDriver& driver) : m_driver(driver)
    {
        m_tick.setSingleShot(true);
        m_tick.setTimerType(Qt::PreciseTimer);
        connect(&m_tick, &QTimer::timeout, this, &Feed::tick);
    }

    // False, said on stderr, when --link asks for a session that cannot be joined: nothing plays then.
    bool start(const CommandLine::Metronome& request, const ClickTrack::Sounds& sounds)
    {
        Mixer& mixer = m_driver.mixer();
        mixer.setBeatSounds(sounds.beat, sounds.beatAccent);
        mixer.setSubdivisionSounds(sounds.subdivision, sounds.subdivisionAccent);
        mixer.setVolume(request.gain());
        // The spoken counts of a count-in, whether a plan plays it or it fills a session's wait.
        if (request.practice.countIn.bars > 0)
            mixer.setCountSounds(countSounds());
        if (!joinSession(request))
            return false;
        m_request = request;
        if (request.practises() && !m_link.enabled) {
            m_plan = plan(request);
            m_ringing = std::int64_t(std::max({sounds.beat.size(), sounds.beatAccent.size(), sounds.subdivision.size(),
                                               sounds.subdivisionAccent.size()}));
            mixer.startPlan(m_plan);
        } else {
            mixer.startTrain(request.bpm, request.rhythm);
        }
        m_running = true;
        if (m_link.startStopSync)
            m_driver.setLinkPlaying(true);
        m_driver.wake();
        m_waiting.start();
        m_tick.start(0); // once the event loop runs, which it may then end
        return true;
    }

    void stop()
    {
        m_tick.stop();
        m_driver.mixer().stopTrain();
        m_driver.wake();
    }

private:
    // With --link: the tempo asked for is the session's when no peer is there; with peers the train
    // takes theirs, and its beats and bars are the session's. A speed trainer steps the session's
    // tempo.
    bool joinSession(const CommandLine::Metronome& request)
    {
        m_link = request.link;
        if (!m_link.enabled)
            return true;
        m_driver.setLinkTempo(request.bpm);
        m_driver.setLinkPracticeCountIn(request.practice.countIn);
        m_driver.setLinkTrainer(request.practice.trainer);
        m_driver.setLink(m_link);
        const LinkStatus status = m_driver.linkStatus();
        if (!status.error.isEmpty()) {
            // Playing alone when the musician asked to play with the others would be out of their time.
            QString why = status.error;
            if (why.endsWith(u'.'))
                why.chop(1);
            say(QStringLiteral("--link: %1; nothing was played").arg(why));
            m_link = {};
            m_driver.setLink(m_link);
            return false;
        }
        m_sessionPlaying = status.sessionPlaying;
        return true;
    }

    // Says on stderr how many peers the session has and its tempo when either changes, and with
    // --link-start-stop starts and stops with the session.
    void followSession()
    {
        if (!m_link.enabled)
            return;
        const LinkStatus status = m_driver.linkStatus();
        if (status.peers != m_told.peers || status.tempo != m_told.tempo) {
            say(QStringLiteral("link: %1 %2, %3 bpm")
                    .arg(status.peers)
                    .arg(status.peers == 1 ? QStringLiteral("peer") : QStringLiteral("peers"))
                    .arg(fixedText(status.tempo, 2)));
            m_told = status;
        }
        if (!m_link.startStopSync || status.sessionPlaying == m_sessionPlaying)
            return;
        m_sessionPlaying = status.sessionPlaying;
        if (m_sessionPlaying && !m_running) {
            say(QStringLiteral("link: the session starts"));
            m_driver.mixer().startTrain(m_request.bpm, m_request.rhythm);
            m_running = true;
            m_driver.wake();
        } else if (!m_sessionPlaying && m_running) {
            say(QStringLiteral("link: the session stops"));
            m_driver.mixer().stopTrain();
            m_running = false;
            m_driver.wake();
        }
    }

    void tick()
    {
        take();
        followSession();
        if (!m_playing) {
            if (m_driver.playing()) {
                m_playing = true;
            } else if (m_driver.outputMissing() || m_waiting.elapsed() > kServerWaitMs) {
                stop();
                say(m_driver.outputMissing()
                        ? QStringLiteral("no sound server to play the metronome through; nothing was played")
                        : QStringLiteral("the sound server did not start playing within %1 s; nothing was played")
                              .arg(kServerWaitMs / 1000));
                QCoreApplication::exit(CommandLine::kMetronomeFailedStatus);
                return;
            }
        }
        const std::optional<std::int64_t> heard = m_driver.frameHeardAt(std::chrono::steady_clock::now());
        if (!heard && m_end) {
            // The stream closed after the plan's last beat was heard: nothing more sounds.
            finish();
            return;
        }
        if (!heard) {
            m_tick.start(5);
            return;
        }
        // A beat is printed as its frame is heard (within a millisecond, as the window shows it).
        const std::int64_t now = *heard + Mixer::kRate / 1000;
        while (!m_pending.empty() && m_pending.front().frame <= now) {
            const Mixer::BeatEvent beat = m_pending.front();
            m_pending.pop_front();
            if (!m_first)
                m_first = beat.frame;
            const QString text =
                line(double(beat.frame - *m_first) / Mixer::kRate, beat.bar + 1, beat.beat + 1, levelWord(beat));
            std::fputs(qPrintable(text + u'\n'), stdout);
            std::fflush(stdout);
            noteTheEnd(beat);
        }
        // A plan that ends (a tempo map) ends the feed once its last beat has rung.
        if (m_end && now >= *m_end) {
            finish();
            return;
        }
        const std::int64_t wait =
            m_pending.empty() ? 5
                              : std::clamp<std::int64_t>((m_pending.front().frame - now) * 1000 / Mixer::kRate, 0, 50);
        m_tick.start(int(wait));
    }

    void finish()
    {
        stop();
        QCoreApplication::exit(0);
    }

    // After the last beat of a plan's last bar: the end is where the next beat would fall, and the
    // click rings on past it.
    void noteTheEnd(const Mixer::BeatEvent& beat)
    {
        if (!m_plan || m_plan->barCount() < 0 || beat.bar < m_plan->barCount() - 1)
            return;
        const PlannedBar bar = m_plan->bar(beat.bar);
        if (beat.beat < bar.rhythm.beats - 1)
            return;
        const double tempo = std::max(bar.beatTempo[std::size_t(std::clamp(beat.beat, 0, Rhythm::kMostBeats - 1))], 1.0);
        m_end = beat.frame + std::int64_t(std::llround(60.0 * Mixer::kRate / tempo)) + m_ringing;
    }

    void take()
    {
        while (const std::optional<Mixer::BeatEvent> event = m_driver.mixer().takeBeatEvent()) {
            if (event->kind == Mixer::BeatEvent::Forget)
                std::erase_if(m_pending, [&](const Mixer::BeatEvent& b) { return b.frame >= event->frame; });
            else
                m_pending.push_back(*event);
        }
    }

    SoundDriver& m_driver;
    CommandLine::Metronome m_request;
    LinkSettings m_link;
    LinkStatus m_told;
    bool m_sessionPlaying = false;
    bool m_running = false;
    QTimer m_tick;
    QElapsedTimer m_waiting;
    bool m_playing = false;
    std::deque<Mixer::BeatEvent> m_pending; // published, not yet heard, in frame order
    std::optional<std::int64_t> m_first;    // the frame of the first beat printed
    std::shared_ptr<const PracticePlan> m_plan; // what plays, when it is a practice plan
    std::int64_t m_ringing = 0;                 // the longest click's frames
    std::optional<std::int64_t> m_end;          // the frame after which nothing more sounds
};
} // namespace

namespace {
// The sounds `request` asks for; nothing, said on stderr, when its --sound cannot be used.
std::optional<ClickTrack::Sounds> requestedSounds(const CommandLine::Metronome& request)
{
    ClickTrack::Sounds clicks;
    QString error;
    if (!sounds(request.sound, &clicks, &error)) {
        say(QStringLiteral("--sound: %1").arg(error));
        return std::nullopt;
    }
    return clicks;
}
} // namespace

int play(int argc, char** argv, const CommandLine::Metronome& request)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    const std::optional<ClickTrack::Sounds> clicks = requestedSounds(request);
    if (!clicks)
        return CommandLine::kBadMetronomeStatus;
    Feed feed(SoundModule::driver());
    installQuitSignals(&feed, [&feed] {
        feed.stop();
        QCoreApplication::exit(0);
    });
    if (!feed.start(request, *clicks))
        return CommandLine::kMetronomeFailedStatus;
    return QCoreApplication::exec();
}

namespace {
// Writes the click track of a practice plan: the count-in and then `request.bars` bars (a map's bars to its
// end at most), what the feed plays for them.
int exportPlan(const CommandLine::Metronome& request, const ClickTrack::Sounds& clicks)
{
    const std::shared_ptr<const PracticePlan> practice = plan(request);
    const std::int64_t counting = request.practice.countIn.bars;
    std::int64_t bars = counting + request.bars;
    if (practice->barCount() >= 0)
        bars = std::min(bars, practice->barCount());
    const std::vector<float> track = ClickTrack::render(*practice, bars, clicks, request.gain(), countSounds());
    QString error;
    if (!SoundModule::writeClickTrack(request.exportPath, track, &error)) {
        say(QStringLiteral("the click track was not written: %1").arg(error));
        return CommandLine::kMetronomeFailedStatus;
    }
    say(QStringLiteral("wrote %1 bars%2%3 (%4 s) to %5")
            .arg(bars - counting)
            .arg(request.map ? QStringLiteral(" of the tempo map") : QString())
            .arg(counting == 0   ? QString()
                 : counting == 1 ? QStringLiteral(" after a bar counted in")
                                 : QStringLiteral(" after %1 bars counted in").arg(counting))
            .arg(fixedText(double(track.size()) / Mixer::kRate, 2), QFileInfo(request.exportPath).absoluteFilePath()));
    return 0;
}
} // namespace

int exportTrack(int argc, char** argv, const CommandLine::Metronome& request)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    const std::optional<ClickTrack::Sounds> clicks = requestedSounds(request);
    if (!clicks)
        return CommandLine::kBadMetronomeStatus;
    QString error;
    if (request.practises())
        return exportPlan(request, *clicks);
    const std::vector<float> track =
        ClickTrack::render(request.rhythm, request.bpm, request.bars, *clicks, request.gain());
    if (!SoundModule::writeClickTrack(request.exportPath, track, &error)) {
        say(QStringLiteral("the click track was not written: %1").arg(error));
        return CommandLine::kMetronomeFailedStatus;
    }
    say(QStringLiteral("wrote %1 bars of %2 at %3 bpm (%4 s) to %5")
            .arg(request.bars)
            .arg(request.rhythm.beats == 1 ? QStringLiteral("1 beat")
                                           : QStringLiteral("%1 beats").arg(request.rhythm.beats))
            .arg(request.bpm)
            .arg(fixedText(double(track.size()) / Mixer::kRate, 2), QFileInfo(request.exportPath).absoluteFilePath()));
    return 0;
}

} // namespace MetronomeFeed
