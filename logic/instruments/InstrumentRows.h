#pragma once
// The instrument row and its rules, with no widgets: how the editor's fields become a row, the low-note
// flag, the end marker, the default instrument set and the name order.
//
// A row has 14 text cells: 0 the name; 2k − 1 the name of note k and 2k its frequency (k = 1 … 6); 13 the
// end marker. The notes of an instrument are the note cells before the first cell holding the end marker.

#include <QList>
#include <QStringView>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

namespace InstrumentRows {

constexpr int kCells = 14;
constexpr int kNotes = 6;
// Below this frequency (and above 0 Hz) a note is low and carries the low-note flag.
constexpr double kLowNoteLimit = 100.0;

// A cell holding exactly one space.
inline const QString kEndMarker = QStringLiteral(" ");
inline const QString kLowNoteFlag = QStringLiteral("*");

using Row = QStringList;

// What the editor's fields hold: the name, the six note fields and the six note frequencies.
struct Fields {
    QString name;
    std::array<QString, kNotes> notes;
    std::array<double, kNotes> frequencies{};
};

// A name and Note 1 are the least a row needs (empty texts only are refused; spaces pass).
bool hasNameAndFirstNote(const Fields& fields);

// Appends the low-note flag to every note whose frequency is above 0 and below 100 Hz and that does not
// end with it already. An empty field or an end marker holds no note and gets no flag.
void flagLowNotes(Fields& fields);

// The first empty note field and every field after it become the end marker.
void endNotesAtFirstEmptyField(Fields& fields);

// A frequency as the editor writes it: decimal text without trailing zeros ("82.41", "440", "0").
QString frequencyText(double hertz);

// A name with its TABs and line breaks replaced by spaces, so it stays one cell of one file line.
QString cleanName(const QString& name);

// The row the fields give (after flagLowNotes and endNotesAtFirstEmptyField): the cleaned name, the six
// notes with their frequencies, and the end marker in cell 13.
Row makeRow(const Fields& fields);

// The row's cells from 1 up to and including its first end marker (all 13 when it has none), for copying
// a row into another list.
Row cellsThroughEndMarker(const Row& row);

// A row with exactly kCells cells: missing cells added empty, cells beyond the last dropped.
Row withAllCells(Row row);

// The row's cells after its first end marker emptied: what a reader of the row is handed (cell 0, then
// cells 1 … 13 up to and including the first end marker).
Row throughEndMarker(const Row& row);

// The fields Load Fields puts into the editor: the name, the note cells as they are (low-note flag and
// end marker included), and the numeric value of each frequency cell (0 when it holds no number).
Fields fieldsOf(const Row& row);

// ---- Reading the notes of a row, for playing and showing them (note k is 1 … 6)

// True when a note cell ends the row's notes: the end marker, or a blank or missing cell, which a
// hand-edited row may hold in its place.
bool endsNotes(QStringView noteCell);
// How many notes the row has: its note cells before the first one that ends the notes.
int noteCount(const Row& row);
// The frequency to play for a note: the frequency cell's value when it is playable, otherwise the note
// table's frequency for the note's name; NaN when neither gives one.
double noteFrequency(QStringView name, QStringView frequencyCell);
double noteFrequency(const Row& row, int k);
// A note's name without its low-note flag ("E2*" gives "E2").
QString plainNoteName(QString name);

// ---- The note picker's choices: item 0 is blank (no note), item n + 1 is note n of the A4 = 440 Hz table

constexpr int kNoteChoices = 101;
QString noteChoiceName(int item);
// The item's frequency as the table writes it ("440.00"); empty for the blank item.
QString noteChoiceFrequencyText(int item);
// Its numeric value; 0 for the blank item or no item.
double noteChoiceFrequency(int item);

// The 28 rows of the default instrument set, in their order, with two-decimal frequencies.
const QList<Row>& defaultSet();

// The row numbers of `names` in ascending order, case-insensitive and in the user's locale; rows with
// equal names keep their order.
QList<int> sortedByName(const QStringList& names, const QLocale& locale = QLocale());

} // namespace InstrumentRows
