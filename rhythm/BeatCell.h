#pragma once
// One beat of the bar in the Rhythm window: a button whose bar shows the beat's level at a glance (its
// height and colour, and the level's letter below it). A click, or Space while it has the focus, steps the
// level; a screen reader hears "Beat 3 of 7, soft", and the tooltip gives the level with its gain.

#include "logic/metronome/Rhythm.h"

#include <QAbstractButton>

class BeatCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit BeatCell(QWidget* parent = nullptr);

    // Shows beat `beat` (from 0) of `beats` at `level`; the first beat of a group (other than the bar's
    // first) has a mark before it.
    void showBeat(int beat, int beats, BeatLevel level, bool startsGroup);
    BeatLevel level() const { return m_level; }

    // "Soft (−12 dB)", "Silent".
    static QString levelText(BeatLevel level);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BeatLevel m_level = BeatLevel::Normal;
    int m_beat = 0;
    bool m_startsGroup = false;
};
