#pragma once
// The metronome's built-in click sounds, each with its accent variant, kept as sound resources made
// by scripts/make-click.py, and the spoken counts of a count-in. Each is decoded on first use and kept
// for the run.

#include <QString>
#include <QStringList>

#include <vector>

namespace ClickSounds {

// The sound the metronome has always had.
inline const QString kDefault = QStringLiteral("woodblock");

// The built-in sounds' names, as the command line and the settings file write them: "woodblock", "rim",
// "clave", "hihat", "beep".
QStringList names();
// What a window shows for a name: "Woodblock", "Rim", "Clave", "Hi-hat", "Beep".
QString caption(const QString& name);
bool isBuiltIn(const QString& name);

struct Pair {
    const std::vector<float>* normal = nullptr;
    const std::vector<float>* accent = nullptr;
};
// The sound `name` and its accent variant, decoded once; the default sound for a name that is not built
// in. Either is empty when its resource cannot be decoded.
Pair sound(const QString& name);

// The spoken counts of a count-in, "one" … "twelve" (resources made by scripts/make-counts.sh): counts[i]
// is said on beat i of a bar. Decoded once, on the first call, and kept for the run; a count whose
// resource cannot be decoded is empty (that beat is silent).
const std::vector<std::vector<float>>& counts();

} // namespace ClickSounds
