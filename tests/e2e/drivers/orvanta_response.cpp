// How soon what the user does is heard, through the real sound driver into the test server's null sink,
// each figure beside the same measure of the server itself: a click played by a fresh `paplay` into the
// sink, recorded the same way. Every time is from the moment of the press to the sound in the recording
// of the sink's monitor, so each includes the recording path; the reference's time includes it too, and
// the difference is what the program adds.
//
//   reference   paplay of the click started → click heard
//   start       Start → first click
//   cold start  Start → first click after the driver closed its stream (more than 4 s of silence)
//   note        Play Note → tone heard
//   quiet       Quiet (Metronome Mode while a note sounds) → the note ends
//   stop        Stop pressed shortly before a beat (swept over 0 … 40 ms): the latest beat still heard
//               after the press, and the earliest one not heard; the response lies between
//   arrow       at 40 bpm, the up arrow pressed when the new period has already passed: the beat comes
//               at once, so press → that beat
//   box         a tempo box clicked mid-beat while running: the train restarts with a beat at once
//   volume      the metronome's volume from 100 % to 25 % while a click sounds (the click a steady tone
//               for the measure): the press → the tone a quarter as loud
//
//   orvanta_response [rounds, default 10] [normal]
// The cold start is measured in at most three rounds. `normal` puts the sound driver's thread back to
// the normal scheduling policy, for the figures without realtime scheduling in the same run.
// The table gives each figure's spread and its median and worst less the reference's median.
// Needs the test server of scripts/audio-server.sh (PULSE_SERVER, ORVANTA_TEST_SINK).
#include "mainwindow/MainWindow.h"
#include "logic/metronome/TempoTable.h"
#include "platform/Controls.h"
#include "logic/sound/Click.h"
#include "logic/sound/Mixer.h"
#include "sound/SoundDriver.h"
#include "support/AudioCapture.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtTest>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kFramesPerMs = AudioCapture::kRate / 1000.0;
constexpr float kThreshold = 0.1f;

void wait(int ms) { QTest::qWait(ms); }

// A recording with a clock: `now()` is milliseconds since the recorder first delivered, on the same
// scale as a sample's place in the recording divided by 44.1.
struct Take {
    AudioCapture capture;
    QElapsedTimer clock;
    QVector<float> recorded;
    bool begin()
    {
        if (!capture.start())
            return false;
        clock.start();
        return true;
    }
    double now() const { return clock.nsecsElapsed() * 1e-6; }
    // Keeps the window answering until `ms` into the take.
    void until(double ms) const
    {
        while (now() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Begins the take and presses Start 300 ms into it; returns the press's time, or a negative one when
    // the sink cannot be recorded.
    double beginAndStart(MainWindow& w)
    {
        if (!begin())
            return -1;
        wait(300);
        const double start = now();
        w.StartL->click();
        return start;
    }
    void end() { recorded = capture.stop(); }
    QVector<double> onsetsMs() const
    {
        QVector<double> out;
        for (qsizetype s : SoundAnalysis::onsets(recorded, kThreshold, 2000))
            out << s / kFramesPerMs;
        return out;
    }
    // The first onset after `ms`, or -1.
    double onsetAfter(double ms) const
    {
        for (double o : onsetsMs())
            if (o >= ms)
                return o;
        return -1;
    }
};

struct Figures {
    QMap<QString, QVector<double>> values;
    QStringList order;
    void add(const QString& name, double ms)
    {
        if (!values.contains(name))
            order << name;
        values[name] << ms;
    }
};

double median(QVector<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

MainWindow& window()
{
    MainWindow& w = MainWindow::ref();
    return w;
}

void setTempo(int bpm)
{
    window().metronome.setTempo(bpm);
    window().CheckTempo();
}

// The click itself, played by a new paplay into the sink: the server's own path from a client to the
// recording, with a connection and a stream of its own as the program's.
void reference(Figures& f, const QString& clickFile, const QString& sink)
{
    Take take;
    if (!take.begin())
        return;
    wait(300);
    QProcess paplay;
    const double at = take.now();
    paplay.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, QStringLiteral("--latency-msec=10"), clickFile});
    paplay.waitForFinished(3000);
    wait(300);
    take.end();
    const double o = take.onsetAfter(at);
    if (o >= 0)
        f.add(QStringLiteral("reference"), o - at);
}

// Start → first click; then Stop a little before a beat, swept so that the beat is due 0 … 40 ms after
// the press: whether it is heard bounds how soon Stop is heard.
void startAndStop(Figures& f, double sweep, double* startEstimate, QVector<std::pair<double, bool>>& stops)
{
    MainWindow& w = window();
    setTempo(210);
    const double period = 60000.0 / 210;
    Take take;
    const double start = take.beginAndStart(w);
    if (start < 0)
        return;
    const double due = start + *startEstimate + 3 * period; // beat 3, as estimated
    const double stopAt = due - sweep;
    take.until(stopAt);
    const double stop = take.now();
    w.StopL->click();
    wait(400);
    take.end();
    const QVector<double> onsets = take.onsetsMs();
    const double first = take.onsetAfter(start);
    if (first < 0)
        return;
    f.add(QStringLiteral("start"), first - start);
    *startEstimate = first - start;
    const double beat3 = first + Mixer::framesToBeat(3, 210) / kFramesPerMs;
    bool heard = false;
    for (double o : onsets)
        heard = heard || std::abs(o - beat3) < 2.0;
    stops.append({beat3 - stop, heard});
}

// Start after the driver has closed its stream for want of sound: the stream opens anew.
void coldStart(Figures& f)
{
    MainWindow& w = window();
    setTempo(146);
    QElapsedTimer silence;
    silence.start();
    while (SoundDriver::current().playing() && silence.elapsed() < 10000)
        wait(100);
    Take take;
    const double start = take.beginAndStart(w);
    if (start < 0)
        return;
    wait(300);
    w.StopL->click();
    take.end();
    if (const double first = take.onsetAfter(start); first >= 0)
        f.add(QStringLiteral("cold start"), first - start);
}

// At 40 bpm the up arrow (41 bpm, 1463 ms) pressed about 1485 ms after the first beat: the new period
// has passed, so the next beat comes at once.
void arrow(Figures& f)
{
    MainWindow& w = window();
    setTempo(40);
    Take take;
    const double start = take.beginAndStart(w);
    if (start < 0)
        return;
    take.until(start + 1485);
    const double press = take.now();
    w.UpDownArrows1->up();
    wait(300);
    w.StopL->click();
    wait(300);
    take.end();
    const double first = take.onsetAfter(start);
    const double next = take.onsetAfter(press - 30);
    if (first < 0 || next < 0)
        return;
    // When the press came too late the old beat (1500 ms) sounds first: a miss, shown as such. When the
    // new period had not quite passed where the change landed, the beat comes on it (1463 ms): the
    // change was heard in time, but the figure is not the response.
    const double interval = next - first;
    if (next < press)
        f.add(QStringLiteral("arrow pressed late"), next - press); // the old beat came before the press
    else if (std::abs(interval - 1500.0) < 0.1)
        f.add(QStringLiteral("arrow missed"), next - press);
    else if (std::abs(interval - Mixer::framesToBeat(1, 41) / kFramesPerMs) < 0.1)
        f.add(QStringLiteral("arrow in time"), next - press);
    else
        f.add(QStringLiteral("arrow"), next - press);
}

// A box clicked mid-beat at 146 bpm: the train restarts at the box's tempo with a beat at once.
void box(Figures& f)
{
    MainWindow& w = window();
    setTempo(146);
    Take take;
    const double start = take.beginAndStart(w);
    if (start < 0)
        return;
    const double at = start + 410 + 150 + QRandomGenerator::global()->bounded(100);
    take.until(at);
    const double press = take.now();
    QTest::mouseClick(w.Canvases[3], Qt::LeftButton);
    wait(200);
    w.StopL->click();
    wait(300);
    take.end();
    const double next = take.onsetAfter(press);
    if (next >= 0)
        f.add(QStringLiteral("box"), next - press);
}

// The volume turned from 100 % to 25 % while the click (a steady 1 kHz tone of 1.2 s here, at 60 bpm)
// sounds: the press → the first millisecond of the tone at a quarter of its level.
void volume(Figures& f)
{
    MainWindow& w = window();
    setTempo(60);
    SoundDriver& driver = SoundDriver::current();
    std::vector<float> tone(std::size_t(AudioCapture::kRate * 1.2));
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(i) / AudioCapture::kRate));
    driver.mixer().setBeatSounds(tone, tone);
    Take take;
    const double start = take.beginAndStart(w);
    if (start < 0)
        return;
    take.until(start + 300 + QRandomGenerator::global()->bounded(200));
    const double press = take.now();
    driver.mixer().setVolume(0.25f);
    driver.wake();
    wait(400);
    w.StopL->click();
    wait(300);
    take.end();
    driver.mixer().setVolume(1.0f);
    driver.mixer().setBeatSounds(Click::sound(), Click::accentSound());
    driver.wake();
    // The tone's level over each millisecond (a cycle) from the press on.
    const QVector<float>& r = take.recorded;
    const auto window = qsizetype(kFramesPerMs) + 1;
    for (auto i = qsizetype(press * kFramesPerMs); i + window < r.size(); ++i) {
        float peak = 0;
        for (qsizetype j = i; j < i + window; ++j)
            peak = std::max(peak, std::abs(r[j]));
        if (peak > 0.05f && peak < 0.2f) {
            f.add(QStringLiteral("volume"), i / kFramesPerMs - press);
            return;
        }
    }
}

// Play Note → tone, then Quiet (Metronome Mode) → the note ends.
void note(Figures& f)
{
    MainWindow& w = window();
    w.TuneUpMode->click();
    w.Anote->setChecked(true);
    Take take;
    if (!take.begin())
        return;
    wait(300);
    const double play = take.now();
    if (w.PlayNote->isEnabled())
        w.PlayNote->click();
    else
        w.PlayNote_Action();
    wait(500);
    const double quiet = take.now();
    w.MetronomeMode->click();
    wait(300);
    take.end();
    const QVector<SoundAnalysis::Segment> parts = SoundAnalysis::segments(take.recorded, kThreshold, 200);
    if (parts.isEmpty())
        return;
    f.add(QStringLiteral("note"), parts.first().start / kFramesPerMs - play);
    f.add(QStringLiteral("quiet"), parts.last().end / kFramesPerMs - quiet);
}

// The sound driver's thread (libpulse's threaded main loop) at the normal policy.
void demoteDriverThread()
{
    SoundDriver::current(); // the driver and its thread are made on first use
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid) + QStringLiteral("/comm"));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("threaded-ml"))
            continue;
        sched_param normal{};
        if (sched_setscheduler(pid_t(tid.toInt()), SCHED_OTHER, &normal) == 0)
            std::printf("the sound driver's thread %s runs at the normal policy\n", qPrintable(tid));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // Each cold start waits for the stream to close: a few of them tell enough.
    const int coldRounds = std::min(rounds, 3);
    QString why;
    if (!AudioCapture::available(&why)) {
        std::fprintf(stderr, "orvanta_response: %s\n", qPrintable(why));
        return 2;
    }
    CleanPreferences prefs;
    if (argc > 2 && QByteArray(argv[2]) == "normal")
        demoteDriverThread();
    const QString sink = qEnvironmentVariable("ORVANTA_TEST_SINK");
    const QString clickFile = QStringLiteral(ORVANTA_TEST_DATA "/../../resources/Click.wav");
    MainWindow& w = window();
    w.FlashCk->setChecked(false);

    Figures f;
    QVector<std::pair<double, bool>> stops;
    double startEstimate = 20;
    for (int r = 0; r < rounds; ++r) {
        reference(f, clickFile, sink);
        if (r < coldRounds)
            coldStart(f);
        startAndStop(f, 40.0 * r / std::max(1, rounds - 1), &startEstimate, stops);
        arrow(f);
        box(f);
        note(f);
        volume(f);
    }

    const double ref = median(f.values.value(QStringLiteral("reference")));
    std::printf("%-13s %3s %8s %8s %8s %11s %11s\n", "figure", "n", "min_ms", "median", "max_ms", "median-ref", "max-ref");
    for (const QString& name : f.order) {
        const QVector<double>& v = f.values[name];
        const double most = *std::max_element(v.begin(), v.end());
        std::printf("%-13s %3d %8.1f %8.1f %8.1f %11.1f %11.1f\n", qPrintable(name), int(v.size()),
                    *std::min_element(v.begin(), v.end()), median(v), most, median(v) - ref, most - ref);
    }
    // Stop: the beat due d ms after the press; heard means Stop had not yet reached the sound.
    double latestHeard = -1e9, earliestSilent = 1e9;
    QStringList sweep;
    for (const auto& [d, heard] : stops) {
        sweep << QStringLiteral("%1%2").arg(d, 0, 'f', 1).arg(heard ? QStringLiteral("+") : QStringLiteral("-"));
        if (heard)
            latestHeard = std::max(latestHeard, d);
        else
            earliestSilent = std::min(earliestSilent, d);
    }
    std::printf("stop: beat due d ms after the press, + heard / - silent: %s\n", qPrintable(sweep.join(u' ')));
    std::printf("stop: heard within %s … %s ms of the press (minus the reference %.1f: %.1f … %.1f)\n",
                latestHeard > -1e9 ? qPrintable(QString::number(latestHeard, 'f', 1)) : "?",
                earliestSilent < 1e9 ? qPrintable(QString::number(earliestSilent, 'f', 1)) : "?", ref,
                latestHeard > -1e9 ? latestHeard - ref : 0.0, earliestSilent < 1e9 ? earliestSilent - ref : 0.0);
    std::fflush(stdout);
    resetProgram();
    return 0;
}
