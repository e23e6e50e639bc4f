#pragma once
// The shared session (Link) as the windows see it: hands the user's LinkChoice to the sound driver, and
// reads the session's status (peers, tempo, the wait for a bar, whether it plays) a few times a second
// while Link is on. With Link off it asks nothing of the driver and its timer does not run. The driver
// keeps the session on its own thread; this only sets and reads, and never waits.

#include "logic/sound/LinkState.h"

#include <QObject>
#include <QString>

#include <functional>

class LinkChoice;
class QTimer;
class SoundDriver;

class LinkMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollMs = 250;

    // Follows `choice` from now on. A choice that is on already (kept from the last run) reaches the
    // driver at the first reading after the sound module is in, so the window shows before it loads.
    explicit LinkMonitor(LinkChoice& choice, QObject* parent = nullptr);

    LinkChoice& choice() const { return m_choice; }
    // The session as last read; all zero with Link off. `enabled` is the user's switch.
    const LinkStatus& status() const { return m_status; }

    // Reads the status every kPollMs while Link is on.
    QTimer* poll;
    // One reading: tells statusChanged when the status differs from the last.
    void readStatus();

    // A tempo the user set, and the user's Start or Stop (with Start/Stop Sync), for the session; nothing
    // while Link is off (or Start/Stop Sync, for the second).
    void sendTempo(double bpm);
    void sendPlaying(bool playing);

    // The tempo the program plays when Link goes on (the main window's): a session that has no other
    // peer starts at it, so that Link on alone changes nothing; one with peers keeps its own.
    void setOwnTempo(std::function<double()> tempo) { m_ownTempo = std::move(tempo); }

    // "No peers", "1 peer", "3 peers".
    static QString peersText(int peers);
    // Shown in their place when Link is on but no session could be joined (LinkStatus::error says why).
    static inline const QString kUnavailableText = QStringLiteral("Not available");

signals:
    void statusChanged(const LinkStatus& status);

private:
    void choiceChanged();
    void show(const LinkStatus& status);
    // Gives `driver` the user's settings, joining or leaving the session as they say.
    void tell(SoundDriver& driver);

    LinkChoice& m_choice;
    LinkStatus m_status;
    SoundDriver* m_told = nullptr; // the driver that has the settings, when one has
    LinkSettings m_toldSettings;
    std::function<double()> m_ownTempo;
};
