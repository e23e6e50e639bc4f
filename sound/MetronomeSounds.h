#pragma once
// The metronome's chosen sounds and volume, given to the sound driver's mixer: the built-in sounds by
// name, the user's own file read through the sound module when first needed (never before the first
// window), and the volume. A file that cannot be used is told, naming it and why, and the sound in use
// stays. Also the preview of a sound and the sounds of a click track.

#include "logic/sound/ClickTrack.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class Mixer;
class QWidget;
class RhythmChoice;

class MetronomeSounds : public QObject {
    Q_OBJECT
public:
    // Reads the user's sound file (mono, 44 100 Hz), or says why it cannot be used.
    using FileReader = std::function<std::optional<std::vector<float>>(const QString& path, QString* error)>;
    // Tests read files their own way; an empty reader restores the sound module's.
    static void setFileReader(FileReader reader);

    struct Pair {
        std::vector<float> normal, accent;
    };
    // The sound named `sound`: a built-in pair, or the user's file read now (through the file reader),
    // which is its own accent (the levels' gains tell the beats apart); nothing, with why, when it cannot
    // be used.
    static std::optional<Pair> read(const QString& sound, QString* error);

    // Follows `choice`: a change reaches the mixer at once once the driver is in use.
    explicit MetronomeSounds(RhythmChoice& choice, QObject* parent = nullptr);

    // A new beat or subdivision sound: a built-in name, or the path of the user's file, which is read now.
    // A file that cannot be used is told (over `parent`) and the choice stays as it was. True when taken.
    bool chooseBeatSound(const QString& sound, QWidget* parent);
    bool chooseSubdivisionSound(const QString& sound, QWidget* parent);

    // Gives `mixer` what it lacks of the chosen sounds and the volume: before a Start. A chosen file that
    // can no longer be read (moved, changed) is told after this returns, and the default sound plays in
    // its place while the choice is kept.
    void prepare(Mixer& mixer);

    // The chosen sounds for a click track; nothing, with why, when a chosen file cannot be read.
    std::optional<ClickTrack::Sounds> trackSounds(QString* error);

    // Plays the chosen beat sound's accent, then its click, at the volume, through the mixer's note path.
    void preview();
    // The samples preview() plays (an accent, a pause, a click).
    std::vector<float> previewSamples();

private:
    // read(), with the user's files kept once read.
    std::optional<Pair> load(const QString& sound, QString* error);
    bool choose(const QString& sound, QWidget* parent, bool beat);
    void tellUnusable(QWidget* parent, const QString& path, const QString& why, const QString& outcome);
    // Gives the driver in use what changed, when one is.
    void update();

    RhythmChoice& m_choice;
    std::map<QString, Pair> m_files; // the user's files read this run, by path
    // What the mixer was given, so that only a change is sent (empty: the program's own click, as the
    // driver gives it).
    const Mixer* m_mixer = nullptr;
    QString m_givenBeat;
    QString m_givenSubdivision;
    int m_givenVolume = 100;
    QSet<QString> m_toldUnusable; // chosen files found unusable, told once
};
