#pragma once
// The tuner's own pitch reference for A4: 380.0 to 480.0 Hz in steps of 0.1 Hz, as its window's box and
// `--listen --reference` take it (the main window's reference keeps its own whole-hertz rules).

#include <QString>
#include <QStringView>

#include <optional>

namespace TunerReference {

constexpr double kMin = 380.0;
constexpr double kMax = 480.0;
constexpr double kDefault = 440.0;
constexpr double kStep = 0.1;
constexpr int kDecimals = 1;

// The reference a text gives: digits with at most one decimal after a ".", with or without the unit
// "Hz" after it, blanks around either ignored ("442", "415.3", " 440.0 Hz"). Nothing for anything else
// ("442.25", "4 40", "-440", "1e3") or a number outside kMin … kMax.
std::optional<double> parse(QStringView text);

// `hz` held within the range and rounded to the step (what a box or a setting may hold).
double normalised(double hz);

// "440.0": the reference written as the box shows it, without the unit.
QString text(double hz);

} // namespace TunerReference
