/*
 * Converts row numbers into note names and equal-tempered frequencies, and note names back into
 * rows. rowOfName and rows each build their table once, on the first call, from noteName and
 * frequencyText, so the lookup accepts exactly the spellings noteName produces.
 */
#include "logic/notes/NoteTable.h"

#include "logic/text/TextNumbers.h"

#include <QHash>

#include <cmath>

namespace NoteTable {

QString noteName(int n)
{
    static const char* const names[12] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                          "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B"};
    // Twelve rows to an octave: row 58 gives octave 4 and step 10, so "A#4 / Bb4".
    const int octave = n / 12;
    const QString step = QString::fromLatin1(names[n % 12]);
    const QString digit = QString::number(octave);
    if (!step.contains(u'/'))
        return step + digit;
    const QStringList pair = step.split(u'/');
    return pair[0] + digit + QStringLiteral(" / ") + pair[1] + digit;
}

// Row 57 gives exponent 0, so 440 Hz; row 0 gives about 16.35 Hz.
double frequency(int n) { return 440.0 * std::pow(2.0, (n - 57) / 12.0); }

QString frequencyText(int n) { return fixedText(frequency(n), 2); }

int rowOfName(QStringView name)
{
    static const QHash<QString, int> rowsByName = [] {
        QHash<QString, int> names;
        for (int n = 0; n < kRows; ++n) {
            const QString full = noteName(n);
            // The joined name and each half are keys, all upper case: "A#4 / BB4", "A#4" and "BB4"
            // all map to 58.
            names.insert(full.toUpper(), n);
            for (const QString& part : full.split(QStringLiteral(" / ")))
                names.insert(part.toUpper(), n);
        }
        return names;
    }();
    // Trims, drops one trailing "*", then trims again, so " C4 * " finds "C4".
    QStringView text = name.trimmed();
    if (text.endsWith(u'*'))
        text.chop(1);
    return rowsByName.value(text.trimmed().toString().toUpper(), -1);
}

const QList<Row>& rows()
{
    static const QList<Row> table = [] {
        QList<Row> rows;
        for (int n = 0; n < kRows; ++n)
            rows.append({noteName(n), frequencyText(n)});
        return rows;
    }();
    return table;
}

} // namespace NoteTable
