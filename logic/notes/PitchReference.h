#pragma once
// The pitch reference for A4, as the main window's box and the tuner read it: the number the first
// three characters of the text start with, valid from 398 to 445 Hz.

#include <QString>

namespace PitchReference {

constexpr int kMin = 398;
constexpr int kMax = 445;
constexpr int kDefault = 440;

// True, with `value` set, when `text` holds a valid reference.
bool read(const QString& text, int* value);
// The message shown for an invalid reference.
QString message();

} // namespace PitchReference
