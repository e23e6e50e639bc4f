#pragma once
// The arithmetic of the offset-by-cents window: its named notes, its ratio table and the pulled
// frequency. No widgets; the window shows what these give.

#include <QList>
#include <QString>
#include <QStringList>

namespace OffsetTable {

constexpr int kNamedNotes = 55; // A3 … D#/Eb 8, one semitone apart
constexpr int kMaxCents = 100;

// Item k is the note k semitones above A3 (A4 = 440 Hz): its label, spaces, then its frequency with two
// decimals in the last seven characters ("   A3  220.00", "    C 1046.50", "A#/Bb  233.08").
QStringList namedNotes();
// The frequency an item names: the number in its last seven characters.
double baseFrequency(const QString& item);

// Row n − 1 of the ratio table: n and 2^(n/1200) written with 17 significant digits.
struct RatioRow {
    QString cents;
    QString ratio;
};
QList<RatioRow> ratioRows();

// The sign text of an offset: "+ " above zero, "- " below zero, empty at zero.
QString signText(int count);
// What the offset display shows: the sign text and the size of the offset ("- 12", "0").
QString countText(int count, const QString& sign);

// The note `base` pulled by `count` cents with the sign text `sign`, the ratio taken from `rows`:
// `base` for an empty sign, base × ratio for "+ ", base ÷ ratio for "- ", 0 for any other sign or when the
// table holds no ratio for the offset.
double pulledFrequency(double base, int count, const QString& sign, const QList<RatioRow>& rows);
// The pulled frequency as shown and played: two decimals, rounded.
QString frequencyText(double frequency);

} // namespace OffsetTable
