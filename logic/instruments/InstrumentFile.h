#pragma once
// The instrument data file, "orvantadata.txt" in the preferences folder: one line per instrument row,
// its cells separated by TABs, empty cells left out, every line ending with a TAB and one space (the
// end marker). No widgets here: the editor window hands rows in and takes rows out.

#include "logic/instruments/InstrumentRows.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace InstrumentFile {

inline const QString kFileName = QStringLiteral("orvantadata.txt");

// Full path of the data file; empty when the preferences folder cannot be made.
QString path();

// The file line of a row (without a line end): cell 0, then a TAB and each of cells 1 … 12 up to the
// first end marker (empty cells left out), then a TAB and one space.
QString line(const InstrumentRows::Row& row);

// The row of a file line: the line split at its TABs, at most 14 fields, one per cell; cells the line
// has no field for are empty.
InstrumentRows::Row row(QStringView line);

// The rows of a file's lines; empty lines are skipped.
QList<InstrumentRows::Row> rows(const QStringList& lines);

// The rows of a whole file's bytes, split and decoded by the settings files' rules (SettingsFile): lines
// may end in LF, CR LF or CR, and each line is UTF-8 when valid, Latin-1 otherwise.
QList<InstrumentRows::Row> parse(const QByteArray& bytes);

// The bytes of a file holding `rows`, each line ending in LF.
QByteArray format(const QList<InstrumentRows::Row>& rows);

struct ReadResult {
    // The same values as SettingsFile::ReadResult::Status.
    enum Status { Missing, Read, Failed };
    Status status = Missing;
    QList<InstrumentRows::Row> rows;
    QString error; // why it failed, for the user
};
// Missing when there is no file; Failed, with the reason, when it is not a regular file, too big or
// unreadable.
ReadResult read(const QString& path);

// Writes the file whole, replacing the old one only once the new one is complete. False, with the
// reason in `error`, when it could not be written; the old file is then untouched.
bool write(const QString& path, const QList<InstrumentRows::Row>& rows, QString* error = nullptr);

} // namespace InstrumentFile
