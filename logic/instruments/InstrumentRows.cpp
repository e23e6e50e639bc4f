/*
 * Rules for the 14-cell instrument row: building it from the editor's fields, trimming and padding
 * it, reading its notes and their frequencies back, the note picker's choices, the default set and
 * the order by name. The editor's fields go through flagLowNotes and endNotesAtFirstEmptyField and
 * then makeRow. Players and viewers use noteCount and noteFrequency. The default set is built once
 * from the kDefaults table, with each frequency taken from the note table.
 */
#include "logic/instruments/InstrumentRows.h"

#include "logic/notes/NoteTable.h"
#include "logic/text/TextNumbers.h"
#include "logic/sound/SampleRate.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace InstrumentRows {

// Only fully empty texts fail; a name of spaces passes.
bool hasNameAndFirstNote(const Fields& fields) { return !fields.name.isEmpty() && !fields.notes[0].isEmpty(); }

void flagLowNotes(Fields& fields)
{
    for (int k = 0; k < kNotes; ++k) {
        QString& note = fields.notes[k];
        const double hertz = fields.frequencies[k];
        if (note.isEmpty() || note == kEndMarker)
            continue;
        // E.g. "E2" at 82.41 Hz becomes "E2*"; 0 Hz, 100 Hz and a note already ending in "*" stay
        // as they are.
        if (hertz > 0.0 && hertz < kLowNoteLimit && !note.endsWith(kLowNoteFlag))
            note += kLowNoteFlag;
    }
}

void endNotesAtFirstEmptyField(Fields& fields)
{
    for (int k = 0; k < kNotes; ++k) {
        // E.g. notes "E2", "A2", "", "D3" become "E2", "A2" and then end markers from the third
        // field on, so "D3" is dropped.
        if (fields.notes[k].isEmpty()) {
            for (int later = k; later < kNotes; ++later)
                fields.notes[later] = kEndMarker;
            return;
        }
    }
}

// The shortest decimal that reads back as the same value, with no exponent: 440.0 gives "440".
QString frequencyText(double hertz) { return QString::number(hertz, 'f', QLocale::FloatingPointShortest); }

QString cleanName(const QString& name)
{
    QString clean = name;
    // Only TAB, LF and CR are replaced; other characters are kept.
    for (QChar& c : clean)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return clean;
}

Row makeRow(const Fields& fields)
{
    Row row;
    row.reserve(kCells);
    row << cleanName(fields.name);
    // One name, six note and frequency pairs and the marker make exactly 14 cells; the frequency
    // cell of a note field holding the end marker is still written.
    for (int k = 0; k < kNotes; ++k)
        row << fields.notes[k] << frequencyText(fields.frequencies[k]);
    row << kEndMarker;
    return row;
}

Row cellsThroughEndMarker(const Row& row)
{
    Row cells;
    // Runs over cells 1 … 13 and stops after the first end marker, which is included.
    for (int j = 1; j < kCells; ++j) {
        const QString cell = row.value(j);
        cells << cell;
        if (cell == kEndMarker)
            break;
    }
    return cells;
}

Row withAllCells(Row row)
{
    // Cut first, then padded, so the result always has kCells cells.
    if (row.size() > kCells)
        row.resize(kCells);
    while (row.size() < kCells)
        row << QString();
    return row;
}

// E.g. a row with its end marker in cell 7 keeps cells 0 … 7 and gets empty cells 8 … 13.
Row throughEndMarker(const Row& row) { return withAllCells(Row{row.value(0)} + cellsThroughEndMarker(row)); }

Fields fieldsOf(const Row& row)
{
    Fields fields;
    fields.name = row.value(0);
    for (int k = 0; k < kNotes; ++k) {
        fields.notes[k] = row.value(2 * k + 1);
        fields.frequencies[k] = numericValue(row.value(2 * k + 2));
    }
    return fields;
}

// Trimming makes the one-space end marker, a blank cell and the empty text value() gives for a
// missing cell all end the notes.
bool endsNotes(QStringView noteCell) { return noteCell.trimmed().isEmpty(); }

int noteCount(const Row& row)
{
    int k = 0;
    // Stops at the first cell that ends the notes, so at most 6.
    while (k < kNotes && !endsNotes(row.value(2 * k + 1)))
        ++k;
    return k;
}

double noteFrequency(QStringView name, QStringView frequencyCell)
{
    const double value = numericValue(frequencyCell);
    // A playable value in the frequency cell wins over the note name.
    if (Sound::isPlayableFrequency(value))
        return value;
    const int n = NoteTable::rowOfName(name);
    // A negative row from the name lookup gives NaN.
    return n < 0 ? std::nan("") : NoteTable::frequency(n);
}

// k counts from 1: k = 1 reads cells 1 and 2.
double noteFrequency(const Row& row, int k) { return noteFrequency(row.value(2 * k - 1), row.value(2 * k)); }

QString plainNoteName(QString name)
{
    // Only one trailing flag is removed.
    if (name.endsWith(kLowNoteFlag))
        name.chop(kLowNoteFlag.size());
    return name;
}

QString noteChoiceName(int item)
{
    // Item 0 and items outside 1 … 100 give empty text; item n is note table row n − 1.
    return item >= 1 && item < kNoteChoices ? NoteTable::noteName(item - 1) : QString();
}

QString noteChoiceFrequencyText(int item)
{
    return item >= 1 && item < kNoteChoices ? NoteTable::frequencyText(item - 1) : QString();
}

// Keeps item 100 mapped to the note table's last row.
static_assert(kNoteChoices == NoteTable::kRows + 1);

double noteChoiceFrequency(int item) { return numericValue(noteChoiceFrequencyText(item)); }

namespace {

struct DefaultInstrument {
    const char* name;
    const char* notes; // space-separated
};

// Low notes carry their flag as in the default table.
constexpr DefaultInstrument kDefaults[] = {
    {"Balalaika", "E3 A3 D4 E4 E4 A4"},
    {"Banjo, 5 string", "G4 D4 G4 B4 D5"},
    {"Baritone", "B1* D2* G2* C3 E3 A3"},
    {"Baritone", "B1* E2* G2* D3 F#3 B3"},
    {"Bass, 4 string", "E2* A2 D3 G3"},
    {"Bass, 5 string", "B1* E2* A2 D3 G3"},
    {"Bass, 6 string", "B1* E2* A2 D3 G3 C4"},
    {"Bouzouki", "C3 F3 A3 D4"},
    {"Cello", "C2* G2* D3 A3"},
    {"Charango", "G3 C4 E3 A3 E4"},
    {"Cittern", "C3 F3 C4 G4 C5 D5"},
    {"Cittern", "C3 G3 C4 G4 C5 G5"},
    {"Dobro", "G3 B3 D4 G4 B4 D5"},
    {"Dulcimer", "D3 A3 A3 A3"},
    {"Fiddle", "G3 D4 A4 E5"},
    {"Guitar", "E2* A2 D3 G3 B3 E4"},
    {"Guitarron", "A2 D3 G3 C4 E4 A3"},
    {"Mandola", "C3 G3 D4 A4"},
    {"Mandolin", "G3 D4 A4 E5"},
    {"Oud", "D2* G2* A2 D3 G3 C4"},
    {"Requinto", "A2 D3 G3 C4 E4 A4"},
    {"Trumpet, Bb", "Bb4"},
    {"Trumpet, C", "C5"},
    {"Uke, Baritone", "D4 G4 B4 E5"},
    {"Ukelele", "G4 C4 E4 A4"},
    {"Vihuela", "A3 D4 G4 B3 E4"},
    {"Viola", "C3 G3 D4 A4"},
    {"Violin", "G3 D4 A4 E5"},
};

} // namespace

const QList<Row>& defaultSet()
{
    // Built once, on the first call.
    static const QList<Row> rows = [] {
        QList<Row> result;
        for (const DefaultInstrument& instrument : kDefaults) {
            Row row;
            row << QString::fromUtf8(instrument.name);
            for (const QString& note : QString::fromLatin1(instrument.notes).split(u' '))
                row << note << NoteTable::frequencyText(NoteTable::rowOfName(note));
            row << kEndMarker;
            // The marker follows the last note and the rest is padded: "Trumpet, C" gives its
            // name, "C5", its frequency, the marker and 10 empty cells; a six-note row needs no
            // padding.
            while (row.size() < kCells)
                row << QString();
            result << row;
        }
        return result;
    }();
    return rows;
}

QList<int> sortedByName(const QStringList& names, const QLocale& locale)
{
    QCollator collator{locale};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<int> order(names.size());
    // The order starts as 0 … n − 1, and the stable sort keeps equal names in that order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return collator.compare(names[a], names[b]) < 0; });
    return order;
}

} // namespace InstrumentRows
