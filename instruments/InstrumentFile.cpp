/*
 * Converts instrument rows to and from the data file's text, and reads and writes that file.
 * line() turns a row into one TAB-separated line and row() turns a line back into a fixed-size
 * row; parse() and format() apply these to whole files, handling the encoding and line ends.
 * read() and write() add the file checks and report failure as a status or a reason.
 */
#include "instruments/InstrumentFile.h"

#include "platform/Platform.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using InstrumentRows::kCells;
using InstrumentRows::kEndMarker;
using InstrumentRows::Row;

namespace InstrumentFile {

QString path() { return Platform::preferencesFile(kFileName); }

// For example, the cells "Name", "N1", "100" and then the end marker give "Name\tN1\t100\t "; an
// empty cell is dropped, so the cells after it move left when the line is read back.
QString line(const Row& row)
{
    QString text = row.value(0);
    for (int j = 1; j <= 12; ++j) {
        const QString cell = row.value(j);
        if (cell == kEndMarker)
            break;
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
    // Splitting stops at kCells fields, and any text after the last field taken is dropped; the
    // missing fields become empty cells below.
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

namespace {

QString decode(const QByteArray& bytes)
{
    // The whole file is decoded as UTF-8; if any sequence is invalid, the whole file is read as
    // Latin-1 instead, which maps every byte to a character.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

} // namespace

QList<Row> parse(const QByteArray& bytes)
{
    QString text = decode(bytes);
    if (text.startsWith(QChar::ByteOrderMark))
        text.remove(0, 1);
    QList<Row> rows;
    const QStringView all(text);
    qsizetype start = 0;
    const qsizetype size = all.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && all[end] != u'\n' && all[end] != u'\r')
            ++end;
        if (end > start)
            rows << row(all.mid(start, end - start));
        // One line end: CR LF, CR or LF.
        if (end < size && all[end] == u'\r' && end + 1 < size && all[end + 1] == u'\n')
            ++end;
        // Skips the single line-end character; at the end of the text this moves start past size
        // and ends the loop.
        start = end + 1;
    }
    return rows;
}

QByteArray format(const QList<Row>& rows)
{
    QString text;
    for (const Row& r : rows) {
        text += line(r);
        text += u'\n';
    }
    return text.toUtf8();
}

ReadResult read(const QString& filePath)
{
    ReadResult result;
    if (filePath.isEmpty()) {
        result.status = ReadResult::Missing;
        return result;
    }
    const QFileInfo info(filePath);
    // A dangling symbolic link does not exist but is a link, so it goes on to the open and reports
    // a failure instead of counting as missing.
    if (!info.exists() && !info.isSymLink()) {
        result.status = ReadResult::Missing;
        return result;
    }
    QFile file(filePath);
    if (info.isDir()) {
        result.status = ReadResult::Failed;
        result.error = QStringLiteral("It is a folder, not a file.");
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = ReadResult::Failed;
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // A read error can surface only after readAll, so it is checked separately from the open.
    if (file.error() != QFileDevice::NoError) {
        result.status = ReadResult::Failed;
        result.error = file.errorString();
        return result;
    }
    result.status = ReadResult::Read;
    result.rows = parse(bytes);
    return result;
}

bool write(const QString& filePath, const QList<Row>& rows, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (filePath.isEmpty())
        return fail(QStringLiteral("The preferences folder could not be made."));
    if (QFileInfo(filePath).isDir())
        return fail(QStringLiteral("A folder has the file's name."));
    // QSaveFile writes to a temporary file and replaces the target only on commit; cancelWriting
    // discards that temporary file.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QByteArray bytes = format(rows);
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace InstrumentFile
