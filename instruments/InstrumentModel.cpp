/*
 * Holds the program-wide instrument rows, with bounds-checked cell reads and setters that signal
 * readers after each change.
 */
#include "instruments/InstrumentModel.h"

#include "platform/TextNumbers.h"

InstrumentModel& InstrumentModel::instance()
{
    // Constructed on first use and shared by every caller.
    static InstrumentModel model;
    return model;
}

QString InstrumentModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

QList<InstrumentModel::Note> InstrumentModel::notes(int row) const
{
    QList<Note> notes;
    for (int k = 1; k <= InstrumentRows::kNotes; ++k) {
        // Note k's name is in cell 2k-1 and its frequency in cell 2k, so note 1 reads cells 1 and
        // 2.
        const QString name = cell(row, 2 * k - 1);
        if (name.isEmpty() || name == InstrumentRows::kEndMarker)
            break;
        notes.append({name, numericValue(cell(row, 2 * k))});
    }
    return notes;
}

void InstrumentModel::setRows(QList<Row> rows)
{
    m_rows = std::move(rows);
    emit rowsReplaced();
}

void InstrumentModel::setRow(int row, Row cells)
{
    // An out-of-range row is ignored and no signal is sent.
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = std::move(cells);
    emit rowChanged(row);
}
