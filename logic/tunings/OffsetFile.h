#pragma once
// "orvanoffset.txt": the offset window's note, offset, sign and duration button, four lines, kept in the
// preferences folder between runs, and the window's state that they hold.

#include <QString>

namespace OffsetFile {

constexpr const char* kFileName = "orvanoffset.txt";

// What the offset window keeps: the index of its named note, the offset in cents with its sign text
// ("+ ", "- " or empty, see OffsetTable::signText) and the object name of its duration button ("RB2" …
// "RB6"; empty or another name when none is chosen).
struct State {
    int note = 0;
    int count = 0;
    QString sign;
    QString durationButton;

    bool operator==(const State&) const = default;
};

// The file's full path in the preferences folder (empty when the folder cannot be had).
QString path();

// Reads the file; without a file, or one that cannot be read: first note, no offset, "RB3". A hand-edited file is
// made consistent: a note index outside the list gives the first note, an offset beyond ±100 cents is
// held at the limit, and the sign follows the offset.
State getOffsetData();

// Writes `state` to the file, replacing it whole. False, with the reason in `error`, when it could not
// be written.
bool saveOffsetData(const State& state, QString* error = nullptr);

} // namespace OffsetFile
