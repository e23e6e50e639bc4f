/*
 * Holds what the tune-up panel plays and steps through an instrument's notes. A pick sets m_kind
 * and m_picked. pickInstrument also copies the row's cells, so followPick can find the row again
 * after the model changes. An instrument row holds its name in column 0, then each note as a pair:
 * its name in column 2n + 1 and its frequency cell in 2n + 2.
 */
#include "logic/tuneup/TuneUpChoice.h"

#include "logic/instruments/InstrumentModel.h"
#include "logic/notes/NoteTable.h"

#include <cmath>
#include <limits>

namespace {
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
} // namespace

void TuneUpChoice::chooseReference(int hertz)
{
    m_kind = Kind::Reference;
    m_reference = hertz;
    m_picked = true;
}

void TuneUpChoice::waitForPick(Kind kind)
{
    m_kind = kind;
    // Only the reference counts as picked at once; the note and instrument choices wait for a
    // pick.
    m_picked = kind == Kind::Reference;
}

bool TuneUpChoice::pickTableNote(int row)
{
    if (row < 0 || row >= NoteTable::kRows)
        return false;
    m_kind = Kind::TableNote;
    m_picked = true;
    m_tableRow = row;
    return true;
}

bool TuneUpChoice::pickInstrument(int row)
{
    if (row < 0 || row >= m_instruments.rowCount())
        return false;
    m_kind = Kind::Instrument;
    m_picked = true;
    m_row = row;
    m_pickedCells = m_instruments.row(row);
    // Every new instrument starts at its first note, columns 1 and 2.
    m_note = 0;
    return true;
}

bool TuneUpChoice::followPick()
{
    if (m_kind != Kind::Instrument || !m_picked)
        return m_picked;
    // The quick case: the same row still holds the same cells.
    if (instrumentExists())
        return true;
    // Searches for a row whose cells equal the copy. m_note is kept, so playback continues at the
    // same note.
    for (int row = 0; row < m_instruments.rowCount(); ++row)
        if (m_instruments.row(row) == m_pickedCells) {
            m_row = row;
            return true;
        }
    m_picked = false;
    return false;
}

bool TuneUpChoice::hasNote() const { return m_picked; }

double TuneUpChoice::frequency() const
{
    if (!m_picked)
        return kNone;
    switch (m_kind) {
    case Kind::Reference: return m_reference;
    case Kind::TableNote:
        // As the table shows it, to the hundredth of a hertz.
        return std::round(NoteTable::frequency(m_tableRow) * 100.0) / 100.0;
    case Kind::Instrument:
        return InstrumentRows::noteFrequency(m_instruments.cell(m_row, 2 * m_note + 1),
                                             m_instruments.cell(m_row, 2 * m_note + 2));
    }
    // Reached only by a value outside the three kinds.
    return kNone;
}

QString TuneUpChoice::noteName() const
{
    if (!m_picked)
        return {};
    switch (m_kind) {
    case Kind::Reference: return {};
    case Kind::TableNote: return NoteTable::noteName(m_tableRow);
    case Kind::Instrument: return m_instruments.cell(m_row, 2 * m_note + 1);
    }
    return {};
}

bool TuneUpChoice::isLowNote() const
{
    if (!m_picked)
        return false;
    // The test uses the rounded frequency, so a note whose rounded frequency is 99.995 Hz or above
    // is not low.
    if (m_kind == Kind::TableNote)
        return frequency() < 100.0;
    if (m_kind == Kind::Instrument)
        return noteName().contains(u'*');
    return false;
}

bool TuneUpChoice::instrumentExists() const
{
    return m_kind == Kind::Instrument && m_picked && m_row < m_instruments.rowCount() &&
           m_instruments.row(m_row) == m_pickedCells;
}

QString TuneUpChoice::instrumentName() const { return instrumentExists() ? m_instruments.cell(m_row, 0) : QString(); }

QString TuneUpChoice::frequencyCell() const
{
    return instrumentExists() ? m_instruments.cell(m_row, 2 * m_note + 2) : QString();
}

bool TuneUpChoice::isLastNote() const
{
    // A hand-edited row may hold a seventh note in the end marker's cell: it is played too.
    return !instrumentExists() || InstrumentRows::endsNotes(m_instruments.cell(m_row, 2 * m_note + 3));
}

bool TuneUpChoice::nextNote()
{
    if (isLastNote())
        return false;
    ++m_note;
    return true;
}
