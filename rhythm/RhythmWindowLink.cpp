// The Rhythm window's Link group: the session's switch, its peers, Start/Stop Sync and the latency
// offset, in step with the program's LinkChoice (which the Metronome menu shows too).
#include "rhythm/RhythmWindow.h"

#include "logic/sound/LinkChoice.h"
#include "sound/LinkMonitor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QSpinBox>

void RhythmWindow::useLink(LinkMonitor& monitor)
{
    // A second call returns here, so the group is never added twice and no signal is connected
    // twice.
    if (linkGroup)
        return;
    linkGroup = new QGroupBox(QStringLiteral("Playing Together"));
    linkGroup->setObjectName(QStringLiteral("linkGroup"));
    auto* grid = new QGridLayout(linkGroup);
    linkEnabled = new QCheckBox(QStringLiteral("Li&nk"));
    linkEnabled->setObjectName(QStringLiteral("linkEnabled"));
    linkEnabled->setToolTip(QStringLiteral("Play in time with other programs and devices on the local network: "
                                           "the tempo, the beat and the bar are shared"));
    linkPeers = new QLabel;
    linkPeers->setObjectName(QStringLiteral("linkPeers"));
    linkStartStopSync = new QCheckBox(QStringLiteral("Start/Stop S&ync"));
    linkStartStopSync->setObjectName(QStringLiteral("linkStartStopSync"));
    linkStartStopSync->setToolTip(QStringLiteral("Start and Stop are shared with the others in the session"));
    linkLatencyOffset = new QSpinBox;
    linkLatencyOffset->setObjectName(QStringLiteral("linkLatencyOffset"));
    linkLatencyOffset->setRange(LinkSettings::kLeastOffsetMs, LinkSettings::kMostOffsetMs);
    linkLatencyOffset->setSuffix(QStringLiteral(" ms"));
    // Without keyboard tracking, a typed offset reaches valueChanged, and so the choice, only on
    // Enter or when focus leaves, not at each digit.
    linkLatencyOffset->setKeyboardTracking(false);
    linkLatencyOffset->setToolTip(QStringLiteral("Moves the click for speakers or headphones that add a delay of "
                                                 "their own, so that it is heard on the session's beat"));
    auto* offsetLabel = new QLabel(QStringLiteral("Latency o&ffset:"));
    offsetLabel->setObjectName(QStringLiteral("linkLatencyOffsetLabel"));
    offsetLabel->setBuddy(linkLatencyOffset);
    linkLatencyOffset->setAccessibleName(QStringLiteral("Latency offset"));
    grid->addWidget(linkEnabled, 0, 0);
    grid->addWidget(linkPeers, 0, 1);
    grid->addWidget(linkStartStopSync, 0, 2);
    grid->addWidget(offsetLabel, 1, 0);
    grid->addWidget(linkLatencyOffset, 1, 1);
    // The empty fourth column takes the spare width, so the controls keep their natural width on
    // the left.
    grid->setColumnStretch(3, 1);
    // Below the click track, the last group.
    client()->layout()->addWidget(linkGroup);

    LinkChoice& choice = monitor.choice();
    // Each control only writes into the choice; the controls are set back from the choice by
    // showLink, whatever changed it.
    connect(linkEnabled, &QCheckBox::toggled, &choice, &LinkChoice::setEnabled);
    connect(linkStartStopSync, &QCheckBox::toggled, &choice, &LinkChoice::setStartStopSync);
    connect(linkLatencyOffset, &QSpinBox::valueChanged, &choice, &LinkChoice::setLatencyOffsetMs);
    connect(&choice, &LinkChoice::changed, this, &RhythmWindow::showLink);
    // A status change, such as in the peers or an error, redraws the group even when the settings
    // stay the same.
    connect(&monitor, &LinkMonitor::statusChanged, this, &RhythmWindow::showLink);
    // A QPointer becomes null when the monitor is destroyed, so later showLink calls return early.
    m_link = &monitor;
    // Shows the current settings and status at once rather than waiting for the first change.
    showLink();
}

void RhythmWindow::showLink()
{
    if (!m_link)
        return;
    const LinkSettings& s = m_link->choice().settings();
    {
        // Blocked so that showing a value emits no toggled or valueChanged, which would write it
        // back into the choice and run showLink again.
        const QSignalBlocker b1(linkEnabled), b2(linkStartStopSync), b3(linkLatencyOffset);
        linkEnabled->setChecked(s.enabled);
        linkStartStopSync->setChecked(s.startStopSync);
        linkLatencyOffset->setValue(s.latencyOffsetMs);
    }
    // The second switch and the offset mean something only while the session is on.
    linkStartStopSync->setEnabled(s.enabled);
    linkLatencyOffset->setEnabled(s.enabled);
    // On without a session (the program's Link module could not be loaded): said here, the reason in
    // the tip and the accessible description.
    const LinkStatus& status = m_link->status();
    const bool unavailable = s.enabled && !status.error.isEmpty();
    // Example: off gives an empty label; on with an error gives kUnavailableText; on without one
    // gives peersText of status.peers.
    const QString peers = !s.enabled    ? QString()
                          : unavailable ? LinkMonitor::kUnavailableText
                                        : LinkMonitor::peersText(status.peers);
    // Set only when it differs, so a status signal that leaves the text unchanged does not reset
    // the label.
    if (linkPeers->text() != peers)
        linkPeers->setText(peers);
    linkPeers->setAccessibleName(s.enabled ? QStringLiteral("Link peers: %1").arg(peers) : QString());
    linkPeers->setToolTip(unavailable ? status.error : QString());
    linkPeers->setAccessibleDescription(unavailable ? status.error : QString());
}
