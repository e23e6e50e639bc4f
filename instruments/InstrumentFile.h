#pragma once
// The instrument data file, "orvantadata.txt" in the preferences folder: one line per instrument row,
// its cells separated by TABs, empty cells left out, every line ending with a TAB and one space (the
// end marker). No widgets here: the editor window hands rows in and takes rows out.

#include "instruments/InstrumentRows.h"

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

// The rows of a whole file's bytes. Lines may end in LF, CR LF or CR; empty lines are skipped. The text
// is UTF-8; bytes that are not UTF-8 are read as Latin-1 so that no character is lost.
QList<InstrumentRows::Row> parse(const QByteArray& bytes);

// The bytes of a file holding `rows`, each line ending in LF.
QByteArray format(const QList<InstrumentRows::Row>& rows);

struct ReadResult {
    enum Status { Missing, Read, Failed };
    Status status = Missing;
    QList<InstrumentRows::Row> rows;
    QString error; // why it failed, for the user
};
ReadResult read(const QString& path);

// Writes the file whole, replacing the old one only once the new one is complete. False, with the
// reason in `error`, when it could not be written; the old file is then untouched.
bool write(const QString& path, const QList<InstrumentRows::Row>& rows, QString* error = nullptr);

} // namespace InstrumentFile
