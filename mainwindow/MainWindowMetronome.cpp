// The metronome panel of the main window: the tempo and its display, and the beat.
#include "mainwindow/MainWindow.h"

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/TempoTable.h"
#include "mainwindow/DeferredRun.h"
#include "platform/Controls.h"
#include "sound/MetronomeSounds.h"
#include "sound/SoundDriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {
const QColor kHighlight(127, 197, 255);
const QColor kPlain(255, 255, 255);
} // namespace

void MainWindow::connectMetronome()
{
    connect(StartL, &QPushButton::clicked, this, &MainWindow::StartL_Action);
    connect(StopL, &QPushButton::clicked, this, &MainWindow::StopL_Action);
    connect(beatTimer, &QTimer::timeout, this, &MainWindow::beatTimerFired);
    connect(Blink, &QTimer::timeout, this, &MainWindow::Blink_Action);
    connect(BeatHeard, &QTimer::timeout, this, &MainWindow::BeatHeard_Action);
    connect(FlashCk, &QCheckBox::toggled, this, [](bool flash) {
        // From the next beat on, a flash instead of a click or the other way round, on the same count.
        SoundDriver& driver = SoundDriver::current();
        driver.mixer().setSilent(flash);
        driver.wake();
    });
    beatStart->Run = [this] { beginBeats(); };
    connect(UpDownArrows1, &UpDownArrows::up, this, &MainWindow::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::down, this, &MainWindow::UpDownArrows1_Down);
    for (int box = 0; box < 8; ++box) {
        Canvases[box]->paintHandler = [this, box](QPainter& g) { Canvas_Paint(box, g); };
        Canvases[box]->mouseDownHandler = [this, box](int x, int y) { return Canvas_MouseDown(box, x, y); };
        Canvases[box]->mouseUpHandler = [this, box](int x, int y) { Canvas_MouseUp(box, x, y); };
    }
}

// ---- Tempo -------------------------------------------------------------------------------------------

void MainWindow::CheckTempo()
{
    if (showSessionTempo())
        return;
    if (const std::optional<int> found = TempoTable::boxOf(metronome.tempo())) {
        Pace->setText(QString::fromLatin1(TempoTable::kMarkings[*found].name));
        const std::array<Rectangle*, 8> boxes = tempoBoxes();
        for (int box = 0; box < 8; ++box)
            boxes[box]->setFillColor(box == *found ? kHighlight : kPlain);
    }
    BeatDisplay->setText(QString::number(metronome.tempo()));
    BeatDisplay->update();
    describeTempoBoxes();
}

void MainWindow::Canvas_Paint(int box, QPainter& g)
{
    QFont font = QApplication::font(); // the system's default font and size
    font.setBold(true);
    g.setFont(font);
    // Greyed with the rest of the panel while it is disabled.
    const QWidget* canvas = Canvases[box];
    g.setPen(canvas->isEnabled() ? QColor(Qt::black) : canvas->palette().color(QPalette::Disabled, QPalette::WindowText));
    g.drawText(TempoTable::kMarkings[box].nameX, 15, QString::fromLatin1(TempoTable::kMarkings[box].name));
}

bool MainWindow::Canvas_MouseDown(int, int, int) { return true; }

void MainWindow::Canvas_MouseUp(int box, int, int)
{
    const bool restart = metronome.jumpToMarking(box);
    tempoToSession();
    CheckTempo();
    if (restart)
        StartL->click();
}

void MainWindow::UpDownArrows1_Up()
{
    if (linkStep(+1))
        return;
    if (metronome.stepTempo(+1))
        tempoStepped();
}

void MainWindow::UpDownArrows1_Down()
{
    if (linkStep(-1))
        return;
    if (metronome.stepTempo(-1))
        tempoStepped();
}

void MainWindow::tempoStepped()
{
    tempoToSession();
    BeatDisplay->setText(QString::number(metronome.tempo()));
    BeatDisplay->update();
    // A running train takes the new period from its last beat on: no restart, no extra click.
    const int period = TempoTable::beatPeriodMs(metronome.tempo());
    keepBeatTimerPhase(period);
    if (metronome.sounding()) {
        SoundDriver& driver = SoundDriver::current();
        driver.mixer().retempo(metronome.tempo());
        m_plan.reset(); // the plan has ended: the train goes on plain
        driver.wake();
    }
    CheckTempo();
}

// ---- Beat --------------------------------------------------------------------------------------------

void MainWindow::flash(bool accent)
{
    BlinkRect->show();
    Blink->start(accent ? kAccentFlashMs : kFlashMs);
}

void MainWindow::flashLevel(BeatLevel level)
{
    if (FlashCk->isChecked() && level != BeatLevel::Silent)
        flash(level == BeatLevel::Accent);
}

BeatLevel MainWindow::countedBeatLevel()
{
    const int beats = metronome.beatsPerBar();
    const int beat = (metronome.barPosition() + beats - 1) % beats;
    // A new bar: the train has taken the rhythm chosen while the last one played, and the bar is counted
    // in its beats from here on.
    if (beat == 0 && m_nextRhythm) {
        m_playingRhythm = *std::exchange(m_nextRhythm, std::nullopt);
        metronome.setBeatsPerBar(m_playingRhythm.beats);
    }
    return beat < m_playingRhythm.beats ? m_playingRhythm.level(beat) : BeatLevel::Normal;
}

void MainWindow::showHeardBeats(bool timerBeat)
{
    SoundDriver& driver = SoundDriver::current();
    m_heardBeats.take(driver.mixer());
    const std::optional<std::int64_t> heard = driver.frameHeardAt(std::chrono::steady_clock::now());
    if (!heard) {
        // No stream to tell when a beat is heard: the window counts the bar itself. A first beat that
        // Start left to a stream that then stopped (its successor could not open) is the window's now.
        if (std::exchange(m_firstBeatLeftToStream, false) || timerBeat) {
            metronome.beat();
            flashLevel(countedBeatLevel());
        }
        return;
    }
    constexpr std::int64_t kRecent = Mixer::kRate / 20; // a beat shown up to 50 ms late still belongs to it
    if (const std::optional<HeardBeats::Beat> beat = m_heardBeats.pass(*heard + Mixer::kRate / 1000, kRecent)) {
        m_firstBeatLeftToStream = false;
        metronome.beat(beat->firstOfBar);
        // The window counts the bar too (a rhythm chosen meanwhile is taken at its bar line, as the sound
        // takes it), so that it goes on in step should the stream stop; the flash shows the level the
        // sound gave the beat it played.
        countedBeatLevel();
        planBeatHeard(*beat);
    }
    // The flash, and a plan's beats (which the Practice window follows), are shown as they are heard.
    if (!(FlashCk->isChecked() || m_plan) || !metronome.started())
        return;
    if (const std::optional<std::int64_t> next = m_heardBeats.next())
        BeatHeard->start(int(std::clamp<std::int64_t>((*next - *heard) * 1000 / Mixer::kRate, 0, 2000)));
    else
        BeatHeard->start(3); // the driver is about to render the next beat
}

void MainWindow::silenceBeat()
{
    beatTimer->stop();
    BeatHeard->stop();
    m_heardBeats.clear();
    m_firstBeatLeftToStream = false;
    // Before any sound there is no train to stop (the Stop at start does not wait for the sound module).
    if (SoundDriver* driver = SoundDriver::inUse()) {
        driver->mixer().stopTrain();
        driver->wake();
    }
    if (planEnd)
        planEnd->stop();
    emit beatsStopped();
}

void MainWindow::keepBeatTimerPhase(int period)
{
    // Setting the interval of a running timer restarts it from now: the beat would jump to the press,
    // and a held arrow would hold it back altogether. The next firing comes one new period after the
    // last one instead (at once if that moment has passed), as the train does; from then on the timer
    // runs at the new period (beatTimerFired).
    if (!beatTimer->isActive()) {
        beatTimer->setInterval(period);
        return;
    }
    const std::int64_t sinceLastBeat = tapClock() - m_lastTimerBeatMs;
    beatTimer->start(int(std::clamp<std::int64_t>(period - sinceLastBeat, 0, period)));
}

void MainWindow::StartL_Action()
{
    metronome.start();
    SoundDriver& driver = SoundDriver::current();
    driver.prepareClick();
    if (m_metronomeSounds)
        m_metronomeSounds->prepare(driver.mixer());
    m_playingRhythm = rhythm();
    m_nextRhythm.reset();
    metronome.setBeatsPerBar(m_playingRhythm.beats);
    std::shared_ptr<const BarPlan> plan = practicePlan(!m_jumping);
    practiceForSession(driver, !m_jumping);
    planStarted(plan);
    if (plan)
        driver.mixer().startPlan(std::move(plan), FlashCk->isChecked());
    else
        driver.mixer().startTrain(metronome.tempo(), m_playingRhythm, FlashCk->isChecked());
    driver.wake();
    // The beat at once, the first of a bar: heard from the train; seen now unless a stream plays, which
    // shows it when heard.
    m_firstBeatLeftToStream = driver.playing();
    if (!m_firstBeatLeftToStream) {
        metronome.beat();
        flashLevel(countedBeatLevel());
    }
    showHeardBeats(false);
    beatStart->Start();
    updateSoundNotice();
    playingToSession(true);
}

void MainWindow::StopL_Action()
{
    silenceBeat();
    metronome.stop();
    playingToSession(false);
}

void MainWindow::beginBeats()
{
    // A Stop, or Tune-up Mode, that came before this run has the last word: the metronome stays
    // stopped, or silent.
    if (!metronome.sounding())
        return;
    beatTimer->setSingleShot(false);
    beatTimer->start(TempoTable::beatPeriodMs(metronome.tempo()));
    m_lastTimerBeatMs = tapClock();
}

void MainWindow::beatTimerFired()
{
    // Until the beat thread has run, a firing is the timer as it ran before the latest Start: no beat.
    if (beatStart->isPending())
        return;
    m_lastTimerBeatMs = tapClock();
    // The first firing after a tempo step came at the rest of a period: the timer goes on at the full one.
    const int period = TempoTable::beatPeriodMs(metronome.tempo());
    if (beatTimer->interval() != period)
        beatTimer->setInterval(period);
    showHeardBeats(true);
    updateSoundNotice();
}

void MainWindow::Blink_Action() { BlinkRect->hide(); }

void MainWindow::BeatHeard_Action()
{
    showHeardBeats(false);
    updateSoundNotice();
}

void MainWindow::updateSoundNotice()
{
    const SoundDriver* driver = SoundDriver::inUse();
    const bool missing = driver && driver->outputMissing();
    if (missing != noSoundNotice->isVisibleTo(this))
        noSoundNotice->setVisible(missing);
}
