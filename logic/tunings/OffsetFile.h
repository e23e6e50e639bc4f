#pragma once
// "orvanoffset.txt": the offset window's note, offset, sign and duration button, four lines, kept in the
// preferences folder between runs. Read into and written from the Module1 globals LastNote, ThisCount,
// MyDirection and MyTime.

#include <QString>

namespace OffsetFile {

constexpr const char* kFileName = "orvanoffset.txt";

// The file's full path in the preferences folder (empty when the folder cannot be had).
QString path();

// Reads the file into the globals; without a file, or one that cannot be read: first note, no offset, "RB3". A hand-edited file is
// made consistent: a note index outside the list gives the first note, an offset beyond ±100 cents is
// held at the limit, and the sign follows the offset.
void getOffsetData();

// Writes the globals to the file, replacing it whole. False, with the reason in `error`, when it could
// not be written.
bool saveOffsetData(QString* error = nullptr);

} // namespace OffsetFile
