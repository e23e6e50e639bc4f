#pragma once
// What the user set up to practise with: the count-in, the speed trainer, the muted bars, and the tempo
// map in use (its file and the section to start from). Kept between runs in a small settings file of its
// own, written whole at every change, like the rhythm's.

#include "logic/metronome/Practice.h"

#include <QObject>
#include <QString>
#include <QStringList>

class PracticeChoice : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "orvanpractice.txt";

    struct Settings {
        PracticeSetup setup;
        QString mapPath;     // empty: no tempo map
        QString fromSection; // the label of the section to start from; empty: the first
        bool operator==(const Settings&) const = default;
    };

    // The file's lines ("key=value"), and back: what cannot be read stays at its default, and every
    // number is put within its range.
    static QStringList lines(const Settings& settings);
    static Settings parse(const QStringList& lines);

    // The choice kept in `path` (missing or garbled: the defaults for what cannot be read), written back
    // there at every change. An empty path: the defaults, kept nowhere.
    explicit PracticeChoice(const QString& path = QString(), QObject* parent = nullptr);
    static QString defaultPath();

    const Settings& settings() const { return m_settings; }
    const PracticeSetup& setup() const { return m_settings.setup; }
    QString path() const { return m_path; }
    // Takes the settings (put within their ranges), tells of the change and writes the file; the same
    // settings again change nothing.
    void setSettings(const Settings& settings);
    void setSetup(const PracticeSetup& setup);

signals:
    void changed();
    // The file could not be written; the choice holds for this run.
    void saveFailed(const QString& path, const QString& error);

private:
    QString m_path;
    Settings m_settings;
};
