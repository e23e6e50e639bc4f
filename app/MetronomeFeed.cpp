#include "app/MetronomeFeed.h"

#include "app/QuitSignals.h"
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
#include <cstdio>
#include <deque>
#include <optional>

namespace MetronomeFeed {

QString line(double seconds, std::int64_t bar, int beat, BeatLevel level)
{
    return fixedText(seconds, 4) + u'\t' + QString::number(bar) + u'\t' + QString::number(beat) + u'\t'
           + BeatLevels::name(level);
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

    void start(const CommandLine::Metronome& request, const ClickTrack::Sounds& sounds)
    {
        Mixer& mixer = m_driver.mixer();
        mixer.setBeatSounds(sounds.beat, sounds.beatAccent);
        mixer.setSubdivisionSounds(sounds.subdivision, sounds.subdivisionAccent);
        mixer.setVolume(request.gain());
        joinSession(request);
        m_request = request;
        mixer.startTrain(request.bpm, request.rhythm);
        m_running = true;
        if (m_link.startStopSync)
            m_driver.setLinkPlaying(true);
        m_driver.wake();
        m_waiting.start();
        m_tick.start(0); // once the event loop runs, which it may then end
    }

    void stop()
    {
        m_tick.stop();
        m_driver.mixer().stopTrain();
        m_driver.wake();
    }

private:
    // With --link: the tempo asked for is the session's when no peer is there; with peers the train
    // takes theirs, and its beats and bars are the session's.
    void joinSession(const CommandLine::Metronome& request)
    {
        m_link = request.link;
        if (!m_link.enabled)
            return;
        m_driver.setLinkTempo(request.bpm);
        m_driver.setLink(m_link);
        m_sessionPlaying = m_driver.linkStatus().sessionPlaying;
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
                line(double(beat.frame - *m_first) / Mixer::kRate, beat.bar + 1, beat.beat + 1, beat.level);
            std::fputs(qPrintable(text + u'\n'), stdout);
            std::fflush(stdout);
        }
        const std::int64_t wait =
            m_pending.empty() ? 5
                              : std::clamp<std::int64_t>((m_pending.front().frame - now) * 1000 / Mixer::kRate, 0, 50);
        m_tick.start(int(wait));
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
    feed.start(request, *clicks);
    return QCoreApplication::exec();
}

int exportTrack(int argc, char** argv, const CommandLine::Metronome& request)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Orvanta"));
    const std::optional<ClickTrack::Sounds> clicks = requestedSounds(request);
    if (!clicks)
        return CommandLine::kBadMetronomeStatus;
    QString error;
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
