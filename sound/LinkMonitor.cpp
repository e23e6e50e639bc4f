#include "sound/LinkMonitor.h"

#include "logic/sound/LinkChoice.h"
#include "sound/SoundDriver.h"

#include <QTimer>

LinkMonitor::LinkMonitor(LinkChoice& choice, QObject* parent) : QObject(parent), poll(new QTimer(this)), m_choice(choice)
{
    setObjectName(QStringLiteral("linkMonitor"));
    poll->setObjectName(QStringLiteral("linkPoll"));
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, &LinkMonitor::readStatus);
    connect(&m_choice, &LinkChoice::changed, this, &LinkMonitor::choiceChanged);
    if (m_choice.enabled()) {
        m_status.enabled = true;
        poll->start();
    }
}

void LinkMonitor::choiceChanged()
{
    const LinkSettings& settings = m_choice.settings();
    if (settings.enabled) {
        // The user's switch: the window shows, so the driver may be waited for (a millisecond or two).
        tell(SoundDriver::current());
        if (!poll->isActive())
            poll->start();
        readStatus();
        return;
    }
    poll->stop();
    // A driver never told of the session has none to leave.
    if (m_told && m_told == SoundDriver::inUse() && m_toldSettings != settings)
        tell(*m_told);
    show(LinkStatus{});
}

void LinkMonitor::tell(SoundDriver& driver)
{
    const LinkSettings& settings = m_choice.settings();
    const bool joins = settings.enabled && (&driver != m_told || !m_toldSettings.enabled);
    // Before the session is joined, the tempo it starts with when it finds no peer.
    if (joins && m_ownTempo)
        driver.setLinkTempo(m_ownTempo());
    driver.setLink(settings);
    m_told = &driver;
    m_toldSettings = settings;
}

void LinkMonitor::readStatus()
{
    if (!m_choice.enabled())
        return;
    // Before the sound module is in there is no driver to ask; the switch shows on all the same.
    SoundDriver* driver = SoundDriver::inUse();
    if (!driver) {
        LinkStatus waiting;
        waiting.enabled = true;
        show(waiting);
        return;
    }
    if (driver != m_told || m_toldSettings != m_choice.settings())
        tell(*driver);
    LinkStatus status = driver->linkStatus();
    // The switch is the user's: a driver that has not joined yet (or has no session) shows no peers.
    status.enabled = true;
    show(status);
}

void LinkMonitor::show(const LinkStatus& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
}

QString LinkMonitor::peersText(int peers)
{
    if (peers <= 0)
        return QStringLiteral("No peers");
    return peers == 1 ? QStringLiteral("1 peer") : QStringLiteral("%1 peers").arg(peers);
}

void LinkMonitor::sendTempo(double bpm)
{
    if (m_choice.enabled() && bpm > 0)
        SoundDriver::current().setLinkTempo(bpm);
}

void LinkMonitor::sendPlaying(bool playing)
{
    if (m_choice.enabled() && m_choice.settings().startStopSync)
        SoundDriver::current().setLinkPlaying(playing);
}
