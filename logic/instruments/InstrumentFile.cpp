/*
 * Turns instrument rows into data-file lines and back, and reads and writes the file through
 * SettingsFile, which handles the bytes, the line ends and the file itself. line and row are the
 * two halves of the text format. rows, parse and read turn many lines into rows, and format and
 * write do the reverse. The read status is copied from SettingsFile's by its number, which the
 * static_assert at the end keeps valid.
 */
#include "logic/instruments/InstrumentFile.h"

#include "logic/text/SettingsFile.h"

using InstrumentRows::kCells;
using InstrumentRows::kEndMarker;
using InstrumentRows::Row;

namespace InstrumentFile {

QString path() { return SettingsFile::pathFor(kFileName); }

QString line(const Row& row)
{
    // Cell 0 is written even when empty, so the name is always the first field.
    QString text = row.value(0);
    for (int j = 1; j <= 12; ++j) {
        const QString cell = row.value(j);
        // Cells after the first end marker are not written, e.g. {"Bass", "E2*", "41.20", " ", …}
        // gives "Bass", TAB, "E2*", TAB, "41.20", TAB, space.
        if (cell == kEndMarker)
            break;
        // Because empty cells are left out, the cells after one move one place left when the line
        // is read back.
        if (cell.isEmpty())
            continue;
        text += u'\t';
        text += cell;
    }
    text += u'\t';
    text += kEndMarker;
    return text;
}

Row row(QStringView line)
{
    Row cells;
    cells.reserve(kCells);
    qsizetype start = 0;
    // At most kCells fields are taken; once the 14th is split off, anything after its TAB is
    // dropped.
    while (cells.size() < kCells) {
        const qsizetype tab = line.indexOf(u'\t', start);
        if (tab < 0) {
            cells << line.mid(start).toString();
            break;
        }
        cells << line.mid(start, tab - start).toString();
        start = tab + 1;
    }
    while (cells.size() < kCells)
        cells << QString();
    return cells;
}

QList<Row> rows(const QStringList& lines)
{
    QList<Row> result;
    result.reserve(lines.size());
    // Only fully empty lines are skipped; a line of spaces still gives a row.
    for (const QString& text : lines)
        if (!text.isEmpty())
            result << row(text);
    return result;
}

QList<Row> parse(const QByteArray& bytes) { return rows(SettingsFile::splitLines(bytes)); }

namespace {

QStringList lines(const QList<Row>& rows)
{
    QStringList result;
    result.reserve(rows.size());
    for (const Row& r : rows)
        result << line(r);
    return result;
}

} // namespace

QByteArray format(const QList<Row>& rows) { return SettingsFile::format(lines(rows)); }

ReadResult read(const QString& filePath)
{
    const SettingsFile::ReadResult file = SettingsFile::read(filePath);
    ReadResult result;
    // A cast by number, valid only while the static_assert below holds.
    result.status = ReadResult::Status(file.status);
    result.error = file.error;
    result.rows = rows(file.lines);
    return result;
}

bool write(const QString& filePath, const QList<Row>& rows, QString* error)
{
    return SettingsFile::write(filePath, lines(rows), error);
}

} // namespace InstrumentFile

static_assert(int(InstrumentFile::ReadResult::Missing) == int(SettingsFile::ReadResult::Missing)
              && int(InstrumentFile::ReadResult::Read) == int(SettingsFile::ReadResult::Read)
              && int(InstrumentFile::ReadResult::Failed) == int(SettingsFile::ReadResult::Failed));
