// The main window in a shared session (Link): the session's tempo shown and set, its Start and Stop
// followed, and the wait for its bar told. With Link off none of this shows.
#include "mainwindow/MainWindow.h"

#include "logic/metronome/TempoTable.h"
#include "logic/sound/LinkChoice.h"
#include "platform/Controls.h"
#include "sound/LinkMonitor.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
const QColor kHighlight(127, 197, 255);
const QColor kPlain(255, 255, 255);
// Tempos closer than this are the same tempo to the session.
constexpr double kSameTempo = 0.005;
} // namespace

void MainWindow::buildLinkNotice()
{
    // Below the slowest marking, above Start and Stop: space the panel leaves free.
    linkNotice = placeControl<QLabel>(client(), GroupBox1, "linkNotice", {43, 418, 270, 20});
    linkNotice->setAlignment(Qt::AlignCenter);
    linkNotice->hide();
}

QString MainWindow::sessionTempoText(double bpm)
{
    // Two decimals at most, without trailing zeros: "121.5", "120", "99.25".
    QString text = QString::number(std::round(bpm * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

void MainWindow::useLink(LinkMonitor& monitor)
{
    if (m_link)
        disconnect(m_link, nullptr, this, nullptr);
    m_link = &monitor;
    monitor.setOwnTempo([this] { return m_sessionTempo.value_or(double(metronome.tempo())); });
    connect(&monitor, &LinkMonitor::statusChanged, this, &MainWindow::linkStatusChanged);
    linkStatusChanged(monitor.status());
}

bool MainWindow::showSessionTempo()
{
    if (!m_sessionTempo)
        return false;
    // The marking of the tempo rounded to a whole beat; none outside 40 … 210.
    const std::optional<int> found = TempoTable::boxOf(int(std::lround(*m_sessionTempo)));
    Pace->setText(found ? QString::fromLatin1(TempoTable::kMarkings[*found].name) : QString());
    const std::array<Rectangle*, 8> boxes = tempoBoxes();
    for (int box = 0; box < 8; ++box)
        boxes[box]->setFillColor(box == found ? kHighlight : kPlain);
    BeatDisplay->setText(sessionTempoText(*m_sessionTempo));
    BeatDisplay->update();
    describeTempoBoxes();
    return true;
}

bool MainWindow::linkStep(int by)
{
    if (!m_sessionTempo || !m_link)
        return false;
    // One beat a minute from the tempo shown; never further out of 40 … 210 than the session is.
    const double now = *m_sessionTempo;
    double next = now + by;
    if (by > 0)
        next = std::min(next, std::max(now, double(TempoTable::kFastest)));
    else
        next = std::max(next, std::min(now, double(TempoTable::kSlowest)));
    if (std::abs(next - now) < kSameTempo)
        return true;
    metronome.setTempo(std::max(1, int(std::lround(next))));
    sendTempo(next);
    const QScopedValueRollback stepping(m_linkStepping, true);
    tempoStepped();
    return true;
}

void MainWindow::tempoToSession()
{
    if (!m_link || !m_linkStatus.enabled || m_linkStepping)
        return;
    sendTempo(metronome.tempo());
}

void MainWindow::sendTempo(double bpm)
{
    // Shown at once; the session reports it at its next reading.
    if (m_sessionTempo)
        m_tempoOvertaken << *m_sessionTempo;
    if (m_linkStatus.tempo > 0)
        m_tempoOvertaken << m_linkStatus.tempo;
    m_sessionTempo = bpm;
    m_link->sendTempo(bpm);
}

void MainWindow::playingToSession(bool playing)
{
    if (m_link && m_linkStatus.enabled && !m_followingSession)
        m_link->sendPlaying(playing);
    if (m_link)
        showLinkNotice();
}

void MainWindow::linkStatusChanged(const LinkStatus& status)
{
    const LinkStatus before = std::exchange(m_linkStatus, status);
    if (!status.enabled) {
        // Link off: the tempo stays where the session had it, rounded into the range the window steps in.
        m_tempoOvertaken.clear();
        if (const std::optional<double> last = std::exchange(m_sessionTempo, std::nullopt)) {
            metronome.setTempo(std::clamp(int(std::lround(*last)), TempoTable::kSlowest, TempoTable::kFastest));
            tempoStepped();
        }
        showLinkNotice();
        return;
    }
    if (status.tempo > 0) {
        const auto same = [&status](double bpm) { return std::abs(status.tempo - bpm) < kSameTempo; };
        // The user's tempo is shown until the session has it, unless a peer changes it meanwhile.
        bool take = true;
        if (!m_tempoOvertaken.isEmpty()) {
            if (m_sessionTempo && same(*m_sessionTempo))
                m_tempoOvertaken.clear();
            else if (std::any_of(m_tempoOvertaken.begin(), m_tempoOvertaken.end(), same))
                take = false;
            else
                m_tempoOvertaken.clear();
        }
        if (take && (!m_sessionTempo || !same(*m_sessionTempo))) {
            m_sessionTempo = status.tempo;
            metronome.setTempo(std::max(1, int(std::lround(status.tempo))));
            // The sound follows the session in the driver; the window's own beat (with no stream) and its
            // display follow here.
            keepBeatTimerPhase(TempoTable::beatPeriodMs(metronome.tempo()));
            CheckTempo();
        }
    }
    // With Start/Stop Sync the session's Start and Stop are the window's too.
    if (m_link && m_link->choice().settings().startStopSync && status.sessionPlaying != before.sessionPlaying) {
        const QScopedValueRollback following(m_followingSession, true);
        if (status.sessionPlaying && !metronome.sounding() && GroupBox1->isEnabled())
            StartL->click();
        else if (!status.sessionPlaying && metronome.started())
            StopL->click();
    }
    showLinkNotice();
}

void MainWindow::showLinkNotice()
{
    if (!m_link || !m_linkStatus.enabled) {
        linkNotice->hide();
        linkNotice->clear();
        linkNotice->setToolTip({});
        return;
    }
    // Alone in the session a Start waits only through its own count-in, as without Link: no notice.
    const QString text = !m_linkStatus.error.isEmpty() ? QStringLiteral("Link: %1").arg(LinkMonitor::kUnavailableText)
                         : m_linkStatus.waitingForBar && m_linkStatus.peers > 0 && metronome.sounding()
                             ? QStringLiteral("Link: waiting for the session\u2019s bar\u2026")
                             : QStringLiteral("Link: %1").arg(LinkMonitor::peersText(m_linkStatus.peers));
    if (linkNotice->text() != text)
        linkNotice->setText(text);
    if (linkNotice->toolTip() != m_linkStatus.error)
        linkNotice->setToolTip(m_linkStatus.error);
    linkNotice->show();
}
