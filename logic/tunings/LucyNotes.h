#pragma once
// One octave of LucyTuning upward from A = 440 Hz, as the LucyTuning window lists it: the note name padded
// to two characters, " - " and the frequency with two decimals in the last six characters.

#include <QStringList>

namespace LucyNotes {

constexpr int kCount = 21;

const QStringList& items();
// The frequency an item names: the number in its last six characters.
double frequency(const QString& item);

} // namespace LucyNotes
