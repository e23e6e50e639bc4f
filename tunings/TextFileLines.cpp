/*
 * Splits a UTF-8 file into lines, writes lines back through a file that replaces the old one only
 * on success, and turns doubles into ints within the int range.
 */
#include "tunings/TextFileLines.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>
#include <limits>

namespace TextFileLines {

QStringList read(const QString& path, bool* opened)
{
    // `opened` is cleared first, so an empty path or a failed open leaves it false.
    if (opened)
        *opened = false;
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    if (opened)
        *opened = true;
    const QString text = QString::fromUtf8(file.readAll());
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one ending: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", "",
        // "b".
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last ending becomes the final line; an ending at the very end adds no empty
    // line.
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

bool write(const QString& path, const QStringList& lines)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines)
        file.write(line.toUtf8() + '\n');
    // commit returns false when any write failed, and the old file then stays.
    return file.commit();
}

int toInt(double value)
{
    // NaN gives 0; values beyond the range clamp, so 3e9 gives INT_MAX; others truncate toward
    // zero, so -2.9 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace TextFileLines
