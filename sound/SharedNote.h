#pragma once
// The mixer sounds one note at a time: a new note cuts the one that sounds and Quiet stops it, whichever
// window asked. Every path that plays a note or quietens the mixer says so here, so a window whose
// note lasts (the Tuner's drone) knows when another window's note or Quiet has taken its place, and
// one that would play a short note over another (the Tuner's in-tune chime) can leave it be.

#include <QObject>

#include <chrono>

class SharedNote : public QObject {
    Q_OBJECT
public:
    static SharedNote& instance();

    // `owner` played a note of `seconds` (0: a Quiet; a looped note: as long as it sounds).
    void taken(const void* owner, double seconds);
    // The end of the last note played, unless it was `owner`'s or it was quietened.
    std::chrono::steady_clock::time_point othersUntil(const void* owner) const;

signals:
    void takenBy(const void* owner);

private:
    const void* m_owner = nullptr;
    std::chrono::steady_clock::time_point m_until{};
};
