// The metronome's practice plans: a Start plays the count-in, the speed trainer, the muted bars or the
// tempo map the practice set-up holds, and the flash shows the beats as the plan publishes them.
#include "mainwindow/MainWindow.h"

#include "logic/metronome/PracticeMap.h"

#include <QCheckBox>

void MainWindow::usePractice(PracticeMap& practice)
{
    if (m_practice)
        disconnect(m_practice, nullptr, this, nullptr);
    m_practice = &practice;
    connect(&practice, &PracticeMap::jumpAsked, this, &MainWindow::practiceJump);
}

std::shared_ptr<const BarPlan> MainWindow::practicePlan(bool countIn) const
{
    if (!m_practice)
        return nullptr;
    return m_practice->plan(metronome.tempo(), m_playingRhythm, countIn);
}

void MainWindow::flashHeardBeat(const HeardBeats::Beat& beat)
{
    if (beat.countIn) {
        flashLevel(BeatLevel::Accent);
        return;
    }
    if (beat.muted && !(m_practice && m_practice->choice().setup().gaps.flashMuted))
        return;
    flashLevel(beat.level);
}

void MainWindow::practiceJump()
{
    if (!metronome.sounding())
        return; // the next Start plays from the section chosen
    m_jumping = true;
    StartL_Action();
    m_jumping = false;
}
