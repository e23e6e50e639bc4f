// The metronome's practice plans: a Start plays the count-in, the speed trainer, the muted bars or the
// tempo map the practice set-up holds, and the flash shows the beats as the plan publishes them.
#include "mainwindow/MainWindow.h"

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/PracticeMap.h"
#include "logic/sound/LinkChoice.h"
#include "sound/LinkMonitor.h"
#include "sound/SoundDriver.h"

#include <QCheckBox>

#include <algorithm>
#include <cmath>

void MainWindow::usePractice(PracticeMap& practice)
{
    if (m_practice)
        disconnect(m_practice, nullptr, this, nullptr);
    m_practice = &practice;
    connect(&practice, &PracticeMap::jumpAsked, this, &MainWindow::practiceJump);
    if (!planEnd) {
        planEnd = new QTimer(this);
        planEnd->setObjectName(QStringLiteral("planEnd"));
        planEnd->setSingleShot(true);
        planEnd->setTimerType(Qt::PreciseTimer);
        connect(planEnd, &QTimer::timeout, this, [this] {
            if (metronome.sounding())
                StopL_Action();
        });
    }
}

std::shared_ptr<const BarPlan> MainWindow::practicePlan(bool countIn) const
{
    if (!m_practice)
        return nullptr;
    // With Link on the session gives the tempo and the bar lines: the metronome plays in the session's
    // time, as `orvanta --metronome --link` does; a count-in fills its wait for the session's bar and
    // the speed trainer steps the session's tempo (practiceForSession); muted bars and a tempo map are
    // not played.
    if (m_link && m_link->choice().enabled())
        return nullptr;
    return m_practice->plan(metronome.tempo(), m_playingRhythm, countIn);
}

void MainWindow::practiceForSession(SoundDriver& driver, bool countIn) const
{
    if (!m_link || !m_link->choice().enabled())
        return;
    driver.setLinkPracticeCountIn(m_practice && countIn ? m_practice->choice().setup().countIn : CountIn{});
    // As without Link, a tempo map in use leaves the trainer aside.
    driver.setLinkTrainer(m_practice && !m_practice->map() ? m_practice->choice().setup().trainer : SpeedTrainer{});
}

void MainWindow::planStarted(std::shared_ptr<const BarPlan> plan)
{
    m_plan = std::move(plan);
    if (planEnd)
        planEnd->stop();
}

void MainWindow::planBeatHeard(const HeardBeats::Beat& beat)
{
    const bool mutedHidden = beat.muted && !(m_practice && m_practice->choice().setup().gaps.flashMuted);
    if (beat.countIn)
        flashLevel(BeatLevel::Accent);
    else if (!mutedHidden)
        flashLevel(beat.level);
    emit beatShown(beat);
    // The last beat of a plan with an end: the metronome stops when the next beat would fall.
    if (!m_plan || m_plan->barCount() < 0 || beat.bar != m_plan->barCount() - 1)
        return;
    const PlannedBar bar = m_plan->bar(beat.bar);
    if (beat.beat != bar.rhythm.beats - 1)
        return;
    const double tempo = std::max(beat.tempo, 1.0);
    if (planEnd)
        planEnd->start(int(std::lround(60'000.0 / tempo)));
}

void MainWindow::practiceJump()
{
    if (!metronome.sounding())
        return; // the next Start plays from the section chosen
    m_jumping = true;
    StartL_Action();
    m_jumping = false;
}
