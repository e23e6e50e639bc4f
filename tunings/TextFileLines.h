#pragma once
// Reading and writing the small settings files of the tuning windows line by line.

#include <QString>
#include <QStringList>

namespace TextFileLines {

// The lines of a UTF-8 text file, without their endings (LF, CR LF or CR). A final line ending does not
// start another line. Empty when the file cannot be opened; `opened` tells the two apart.
QStringList read(const QString& path, bool* opened = nullptr);

// Writes every line followed by "\n", replacing the file whole: the old file stays as it was unless the
// new one was written completely. False when the path is empty or the file cannot be written.
bool write(const QString& path, const QStringList& lines);

// `value` as an int, limited to the int range (a hand-edited file may hold any number).
int toInt(double value);

} // namespace TextFileLines
