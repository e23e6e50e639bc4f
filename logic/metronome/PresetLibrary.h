#pragma once
// Presets and set lists. A preset is a name and the whole practice set-up: the tempo, the rhythm with its
// sounds and volume, and the practice settings (count-in, trainer, muted bars, tempo map). A set list is
// a name and the names of presets in the order they are played; a preset may come in it more than once.
//
// Kept in one plain text file in the settings folder, which a person can read and edit:
//     # Orvanta presets
//     [preset Warm-up]
//     tempo=90
//     beats=4
//     ...
//     [set list Gig]
//     Warm-up
//     Ballad
// A preset's lines are the rhythm's and the practice set-up's own ("key=value", read by RhythmChoice and
// PracticeChoice) after its tempo. Blank lines and lines starting with "#" are skipped.
//
// A kept file with lines that cannot be read loses nothing: what can be read is read, and the file is not
// written over until something is changed; then the original is first kept beside it as
// "orvanpresets.txt.unreadable", and the user is told once.
//
// The library also knows which set list is being played and where in it the player stands; Previous and
// Next step through it (through all presets, in order, when no set list is chosen). That place is kept
// for the run only.

#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/RhythmChoice.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

struct Preset {
    static constexpr int kSlowest = 40;
    static constexpr int kFastest = 210;
    QString name;
    int tempo = 120; // whole beats a minute, kSlowest … kFastest
    RhythmChoice::Settings rhythm;
    PracticeChoice::Settings practice;
    bool operator==(const Preset&) const = default;
};

struct SetList {
    QString name;
    QStringList presets; // names of presets, in playing order
    bool operator==(const SetList&) const = default;
};

class PresetLibrary : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kFileName = "orvanpresets.txt";
    static constexpr const char* kUnreadableSuffix = ".unreadable";
    static constexpr int kLongestName = 80;

    struct Contents {
        QList<Preset> presets;
        QList<SetList> setLists;
        bool operator==(const Contents&) const = default;
    };
    // A line that could not be read: its number (from 1) and why.
    struct Problem {
        int line = 0;
        QString reason;
        QString text() const;
    };
    struct Parsed {
        Contents contents;
        QList<Problem> problems;
    };

    // The file's lines, and back. Reading keeps what it can: a line it cannot read is a problem and is
    // skipped; a name that comes twice gets " (2)" (…) the second time, so nothing is dropped.
    static QStringList lines(const Contents& contents);
    static Parsed parse(const QStringList& lines);

    // Why `name` cannot name a preset or set list (empty, too long, on more than one line, or starting
    // with "[" or "#", which the file reads otherwise); empty when it can. Names are compared as given,
    // after trimming.
    static QString nameProblem(const QString& name);
    // `wanted`, or when it is taken in `taken`, "wanted (2)", "wanted (3)", ….
    static QString freeName(const QString& wanted, const QStringList& taken);

    // The library kept in `path` (missing: empty). An empty path: kept nowhere.
    explicit PresetLibrary(const QString& path = QString(), QObject* parent = nullptr);
    static QString defaultPath();
    QString path() const { return m_path; }
    // What reading the kept file found it could not read (its first problem, "Line 7: …"), empty when it
    // read whole. Cleared once the original has been kept aside.
    QString readProblem() const { return m_readProblem; }

    const Contents& contents() const { return m_contents; }
    const QList<Preset>& presets() const { return m_contents.presets; }
    const QList<SetList>& setLists() const { return m_contents.setLists; }
    QStringList presetNames() const;
    QStringList setListNames() const;
    const Preset* preset(const QString& name) const;
    const SetList* setList(const QString& name) const;

    // Each change below tells of itself and writes the file; false (and nothing changes) when it cannot
    // be made: a name that cannot be used or is taken, or nothing of that name.
    // Adds `preset`, or replaces the one of its name.
    bool savePreset(const Preset& preset);
    // Renames a preset, in the set lists too.
    bool renamePreset(const QString& from, const QString& to);
    // Removes a preset, and its places in the set lists.
    bool removePreset(const QString& name);
    bool addSetList(const QString& name);
    bool removeSetList(const QString& name);
    // The set list's presets, in a new order or with some added or removed. A name of no preset (typed
    // into the file by hand) is kept: it is shown as missing and skipped when played.
    bool setSetListPresets(const QString& name, const QStringList& presets);

    // Reads `path` (a file in this format) and adds its presets and set lists; a name already taken gets
    // " (2)" (…), and the set lists it brings follow their presets' new names. A file that cannot be read
    // whole changes nothing: false, with why (and the line) in `error`.
    bool importFile(const QString& path, QString* error = nullptr, QStringList* added = nullptr);
    // Writes every preset and set list to `path`, whole; false, with why, when it could not.
    bool exportFile(const QString& path, QString* error = nullptr) const;

    // ---- Playing through a set list
    // The set list played (empty: all presets, in order) and the place in it (-1: none yet). Choosing
    // one starts before its first preset.
    void chooseSetList(const QString& name);
    QString chosenSetList() const { return m_chosen; }
    // The names stepped through: the chosen set list's, or all presets'.
    QStringList sequence() const;
    int position() const { return m_position; }
    // Puts the place at `index` of the sequence (a preset picked from it); false when out of range.
    bool setPosition(int index);
    // One step back (-1) or on (+1): the preset there, now the place; none at either end, or when the
    // name there is of no preset (the place moves on all the same, so the next step goes past it).
    std::optional<Preset> step(int direction);
    // "2 of 5: Ballad", or what to press when nothing is played yet.
    QString positionText() const;

signals:
    void changed();
    void positionChanged();
    // The file could not be written; the library holds for this run.
    void saveFailed(const QString& path, const QString& error);
    // The kept file could not be read whole: it was kept as `copy` before being written over.
    void unreadableKept(const QString& copy, const QString& problem);

private:
    void save();
    void changedNow();
    int presetIndex(const QString& name) const;
    int setListIndex(const QString& name) const;

    QString m_path;
    Contents m_contents;
    QString m_readProblem;
    bool m_keepOriginal = false; // the kept file held more than was read: keep it before writing over
    QString m_chosen;
    int m_position = -1;
};
