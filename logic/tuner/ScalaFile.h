#pragma once
// A reader of our own for Scala tuning files: scales (.scl) and keyboard mappings (.kbm).
//
// A scale: lines starting with "!" are comments wherever they stand; the first other line is the
// description (it may be empty), the next the number of pitches, then one pitch a line for degrees 1 … n.
// A pitch with a "." is in cents ("701.955", "-5.", ".5"); otherwise it is a ratio "n/d" or a whole
// number "n" (n/1). Whatever follows a pitch after a blank is a comment. The last pitch is the period
// (the interval at which the scale repeats, usually 2/1); degree 0 is 1/1.
//
// A keyboard mapping: comments as above, then the mapping's size, the first and last key to retune
// (0 … 127, the keys of MIDI: 60 is C4, 69 is A4), the key of degree 0 (the middle note), the reference
// key and its frequency in Hz, the degree that is the formal octave (0: the scale's period), and one
// line per key of the mapping: the degree it plays, or "x" for none. Size 0 maps each key to the next
// degree. Entries left out at the end are unmapped.
//
// Every error names its line and why; a file that cannot be read changes nothing the caller holds.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ScalaFile {

// Division and remainder rounded toward minus infinity, so that a step below a scale's first counts into
// the period below: floorDiv(-1, 12) == -1 and floorMod(-1, 12) == 11.
inline int floorDiv(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
inline int floorMod(int a, int b) { return a - floorDiv(a, b) * b; }

constexpr int kMaxPitches = 1024;     // pitches in a scale, keys in a mapping
constexpr double kMaxCents = 12000.0; // ten octaves either way from 1/1
constexpr qint64 kMaxBytes = 1024 * 1024;

struct Error {
    int line = 0;   // 1 for the first line; 0 when the file as a whole failed (not found, too big)
    QString why;
    // "line 4: …", or the reason alone without a line.
    QString text() const;
};

struct Scale {
    QString description;
    QList<double> cents; // degrees 1 … n in cents above 1/1; the last is the period
    int size() const { return int(cents.size()); }
    double period() const { return cents.isEmpty() ? 1200.0 : cents.last(); }
    // Cents of any degree: 0 for degree 0, whole periods added for those beyond n or below 0.
    double degreeCents(int degree) const;
};

struct KeyboardMapping {
    int size = 0;
    int firstKey = 0;
    int lastKey = 127;
    int middleKey = 60;
    int referenceKey = 69;
    double referenceFrequency = 440.0;
    int octaveDegree = 0;
    QList<int> degrees; // `size` entries, -1 for a key left unmapped
};

// Reading from the lines of a file (as SettingsFile::splitLines gives them) or from a file's path.
std::optional<Scale> readScale(const QStringList& lines, Error* error);
std::optional<KeyboardMapping> readMapping(const QStringList& lines, Error* error);
std::optional<Scale> readScaleFile(const QString& path, Error* error);
std::optional<KeyboardMapping> readMappingFile(const QString& path, Error* error);

// Whether `mapping` can play `scale`: its octave degree and every degree it maps lie within the scale,
// and its reference key is a mapped key. The reason in `why` when not.
bool fits(const Scale& scale, const KeyboardMapping& mapping, QString* why);

// The pitch of `key` in cents above the mapping's degree 0 at its middle key (its reference key not yet
// taken into account); nothing for an unmapped key, or, `withinRange`, one outside first … last.
std::optional<double> keyCents(const Scale& scale, const KeyboardMapping& mapping, int key, bool withinRange = true);
// The frequency of `key`: the reference key at the reference frequency; nothing where keyCents is none.
std::optional<double> keyFrequency(const Scale& scale, const KeyboardMapping& mapping, int key);

// The mapping used when a scale comes without one: degree 0 at `middleKey`, each key the next degree,
// A4 (key 69) at `reference` Hz.
KeyboardMapping linearMapping(int middleKey, double reference);

} // namespace ScalaFile
