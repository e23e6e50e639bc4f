#pragma once
// The tempo map the practice set-up names, read from its file, and the plan a Start plays. The windows
// share one, so the map that plays is the one the Practice window lists. A file that cannot be read is
// told with its line and why, and the map in use stays.

#include "logic/metronome/BarPlan.h"
#include "logic/metronome/PracticeChoice.h"
#include "logic/metronome/TempoMap.h"

#include <QObject>
#include <QString>

#include <memory>

class PracticeMap : public QObject {
    Q_OBJECT
public:
    // Follows `choice`: the map its file names is read now and again whenever the file named changes.
    explicit PracticeMap(PracticeChoice& choice, QObject* parent = nullptr);

    PracticeChoice& choice() const { return m_choice; }
    // The map in use; none without one, or while the file the choice names cannot be read.
    std::shared_ptr<const TempoMap> map() const { return m_map; }
    // Why the file the choice names could not be read (empty when it could, or names none).
    QString loadError() const { return m_loadError; }

    // Reads the map in `path`: read, it is the map in use, from its first section, and the choice keeps
    // it; not read, nothing changes and `error` says where and why.
    bool open(const QString& path, TempoMap::Error* error);
    // No map from now on.
    void clear();
    // The section a Start plays from: the one the choice names, or the first.
    int fromSection() const;
    // Section `section` is where a Start plays from; a running metronome jumps there at once (jumpAsked).
    void startHere(int section);

    // What a Start plays at `bpm` in `rhythm`: the map (from its section) or the bar, with the set-up's
    // count-in, trainer and muted bars. None when the set-up is plain and no map is in use: the plain train.
    // Without `countIn` the plan starts on its first bar (a jump while the metronome plays). Bars muted at
    // random are drawn anew for each plan.
    std::shared_ptr<const BarPlan> plan(int bpm, const Rhythm& rhythm, bool countIn = true) const;

signals:
    // The map in use changed (opened, cleared, or read anew).
    void mapChanged();
    // Start Here: a running metronome plays from the section chosen now.
    void jumpAsked();

private:
    void choiceChanged();

    PracticeChoice& m_choice;
    QString m_mapPath; // the file m_map was read from
    std::shared_ptr<const TempoMap> m_map;
    QString m_loadError;
    int m_chosenSection = -1; // by Start Here, -1: none
};
