#pragma once
// The pitch reference for A4, valid from 398 to 445 Hz, as the main window's box and the command line
// take it, and the message for one out of range.

#include <QString>
#include <QStringView>

#include <optional>

namespace PitchReference {

constexpr int kMin = 398;
constexpr int kMax = 445;
constexpr int kDefault = 440;

// The reference a text gives: a number, with or without decimals (which are dropped) and with or
// without the unit "Hz" after it, spaces around either ignored ("442", " 415 ", "441.7 Hz", "440hz").
// Nothing when the text holds anything else ("442abc", "4 40") or the number is outside 398 … 445
// ("4400").
std::optional<int> parse(QStringView text);

// The message shown for an invalid reference.
QString message();

} // namespace PitchReference
