#pragma once
// Whether the program plays in a shared session with other programs and devices (Link), whether Start
// and Stop are shared with it, and the latency offset for the speakers or headphones in use. Kept between
// runs in a small settings file of its own, written whole at every change; read once, when the program
// starts. Off by default: nothing is sent or opened on the network until the user turns it on.

#include "logic/sound/LinkState.h"

#include <QObject>
#include <QString>
#include <QStringList>

class LinkChoice : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "orvanlink.txt";

    // The file's lines ("key=value"), and back: a line, key or value that cannot be read leaves that
    // setting at its default; the offset is held to its range.
    static QStringList lines(const LinkSettings& settings);
    static LinkSettings parse(const QStringList& lines);

    // The choice kept in `path` (missing, unreadable or garbled: the defaults for what cannot be read),
    // written back there at every change. An empty path: the defaults, kept nowhere.
    explicit LinkChoice(const QString& path = QString(), QObject* parent = nullptr);
    // The settings file's place in the program's settings folder (empty when there is none).
    static QString defaultPath();

    const LinkSettings& settings() const { return m_settings; }
    bool enabled() const { return m_settings.enabled; }
    QString path() const { return m_path; }

    // Each takes the value (the offset held to its range), tells of the change and writes the file; the
    // same value again changes nothing.
    void setSettings(LinkSettings settings);
    void setEnabled(bool on);
    void setStartStopSync(bool on);
    void setLatencyOffsetMs(int ms);

signals:
    void changed();
    // The file could not be written; the choice holds for this run.
    void saveFailed(const QString& path, const QString& error);

private:
    QString m_path;
    LinkSettings m_settings;
};
