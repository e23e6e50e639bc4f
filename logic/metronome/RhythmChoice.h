#pragma once
// What the user chose for the metronome's bar and its sound: the rhythm (beats, grouping, levels,
// subdivisions, swing), the beat's sound and the subdivisions' sound (a built-in name or the path of the
// user's own file), and the volume. Kept between runs in a small settings file of its own, written whole
// at every change; read once, when the program starts. The tempo is not kept.
//
// The defaults sound as the metronome always has: one beat a bar, the woodblock, the full volume.

#include "logic/metronome/Rhythm.h"

#include <QObject>
#include <QString>
#include <QStringList>

class RhythmChoice : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultVolume = 100;
    static constexpr const char* kFileName = "orvanrhythm.txt";

    struct Settings {
        Rhythm rhythm = Rhythm::standard(1);
        QString beatSound;        // a name of ClickSounds::names() or a file's path
        QString subdivisionSound; // the same
        int volume = kDefaultVolume;
        Settings();
        bool operator==(const Settings& other) const = default;
    };

    // The file's lines ("key=value"), and back: a line, key or value that cannot be read leaves that part
    // at its default, and the rhythm is put within its ranges.
    static QStringList lines(const Settings& settings);
    static Settings parse(const QStringList& lines);

    // The choice kept in `path` (missing, unreadable or garbled: the defaults for what cannot be read),
    // written back there at every change. An empty path: the defaults, kept nowhere.
    explicit RhythmChoice(const QString& path = QString(), QObject* parent = nullptr);
    // Writes what a held write kept back.
    ~RhythmChoice() override;
    // The settings file's place in the program's settings folder (empty when there is none).
    static QString defaultPath();

    const Settings& settings() const { return m_settings; }
    const Rhythm& rhythm() const { return m_settings.rhythm; }
    QString beatSound() const { return m_settings.beatSound; }
    QString subdivisionSound() const { return m_settings.subdivisionSound; }
    int volume() const { return m_settings.volume; }
    QString path() const { return m_path; }

    // Each takes the value (the rhythm normalised, the volume held to 0 … 100), tells of the change and
    // writes the file; the same value again changes nothing.
    void setRhythm(const Rhythm& rhythm);
    void setBeatSound(const QString& sound);
    void setSubdivisionSound(const QString& sound);
    void setVolume(int percent);
    // While a slider is dragged, its every step is a change: held, the file is written once, when the
    // hold ends (or the choice goes), with what was chosen by then. Changes are told at once all the same.
    void holdWrites(bool hold);

signals:
    void rhythmChanged();
    void soundsChanged();
    void volumeChanged();
    // The file could not be written; the choice holds for this run.
    void saveFailed(const QString& path, const QString& error);

private:
    void save();

    QString m_path;
    Settings m_settings;
    bool m_holding = false;
    bool m_unsaved = false;
};
