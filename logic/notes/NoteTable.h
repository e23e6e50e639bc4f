#pragma once
// The equal-tempered note table, A4 = 440 Hz: row n is the note n semitones above C0, from C0 (row 0)
// to D#8 / Eb8 (row 99). One builder serves the main window, the instrument editor and the offset window.

#include <QString>
#include <QStringList>

namespace NoteTable {

constexpr int kRows = 100;
constexpr int kA4Row = 57;

// "C4", "A#3 / Bb3" (sharp name, " / ", flat name for the black keys).
QString noteName(int n);
// 440 × 2^((n − 57) / 12) Hz.
double frequency(int n);
// The frequency written with exactly two decimals: "16.35", "440.00".
QString frequencyText(int n);

// The row of a note name as the instrument table writes it: "C4", "C#4", "Db4" or "C#4 / Db4", with or
// without the low-note flag "*" and surrounding blanks; -1 when the name is not in the table.
int rowOfName(QStringView name);

struct Row {
    QString name;
    QString frequency;
};
// All 100 rows.
const QList<Row>& rows();

} // namespace NoteTable
