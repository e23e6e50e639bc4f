/*
 * Holds the rows, each kept at exactly 14 cells by setRows and setRow, and a copy of what the data
 * file holds, which load and save keep current and matchesFile compares against. Every change ends
 * in a signal. addRowSorted and takeRowsOf rebuild the table through setRows, so readers see
 * rowsReplaced.
 */
#include "logic/instruments/InstrumentModel.h"

InstrumentModel::InstrumentModel(QObject* parent) : QObject(parent) {}

InstrumentModel& InstrumentModel::instance()
{
    // Made on first use and kept until the program ends.
    static InstrumentModel model;
    return model;
}

InstrumentModel::Row InstrumentModel::row(int row) const
{
    // Outside the rows this is a row of 14 empty cells, not an empty list.
    return row >= 0 && row < m_rows.size() ? m_rows[row] : InstrumentRows::withAllCells({});
}

QString InstrumentModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(column);
}

QList<InstrumentModel::Note> InstrumentModel::notes(int row) const
{
    const Row cells = this->row(row);
    QList<Note> notes;
    const int count = InstrumentRows::noteCount(cells);
    // Note k lives in cell 2k − 1 with its frequency in cell 2k (k = 1 gives cells 1 and 2, k = 6
    // gives 11 and 12), and noteCount is at most 6, so the index stays inside a 14-cell row.
    for (int k = 1; k <= count; ++k)
        notes.append({cells[2 * k - 1], InstrumentRows::noteFrequency(cells, k)});
    return notes;
}

QList<InstrumentModel::Row> InstrumentModel::transferRows() const
{
    QList<Row> rows;
    rows.reserve(m_rows.size());
    for (const Row& r : m_rows)
        rows << InstrumentRows::throughEndMarker(r);
    return rows;
}

void InstrumentModel::setRows(QList<Row> rows)
{
    // Rows are padded or cut to 14 cells before they are stored, so comparisons with the file's
    // rows see the same shape.
    for (Row& r : rows)
        r = InstrumentRows::withAllCells(std::move(r));
    m_rows = std::move(rows);
    emit rowsReplaced();
}

void InstrumentModel::useDefaultSet()
{
    QList<Row> rows;
    for (const Row& r : InstrumentRows::defaultSet())
        rows << InstrumentRows::throughEndMarker(r);
    setRows(std::move(rows));
}

void InstrumentModel::setRow(int row, Row cells)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row] = InstrumentRows::withAllCells(std::move(cells));
    emit rowChanged(row);
}

void InstrumentModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows.removeAt(row);
    emit rowRemoved(row);
}

int InstrumentModel::addRowSorted(Row cells)
{
    // Works on a copy; the new row is last, at index rows.size() − 1, before sorting.
    QList<Row> rows = m_rows;
    rows << std::move(cells);
    QStringList names;
    names.reserve(rows.size());
    for (const Row& r : rows)
        names << r.value(0);
    // The sort is stable, so a new row whose name equals an existing one's goes after it.
    const QList<int> order = InstrumentRows::sortedByName(names);
    QList<Row> sorted;
    sorted.reserve(rows.size());
    for (int index : order)
        sorted << rows[index];
    setRows(std::move(sorted));
    // The new row's old index found in the order is its new place: names B, D plus C give order
    // [0, 2, 1], and index 2 sits at place 1.
    return int(order.indexOf(int(rows.size()) - 1));
}

void InstrumentModel::takeRowsOf(const InstrumentModel& other)
{
    setRows(other.m_rows);
    // Copied after setRows so that matchesFile answers as it would for the other table.
    m_fileRows = other.m_fileRows;
}

InstrumentFile::ReadResult InstrumentModel::load(const QString& path)
{
    InstrumentFile::ReadResult result = InstrumentFile::read(path);
    switch (result.status) {
    case InstrumentFile::ReadResult::Missing:
        useDefaultSet();
        // The file's rows are unknown, so the next save writes.
        m_fileRows.reset();
        break;
    case InstrumentFile::ReadResult::Failed:
        useDefaultSet();
        // An unreadable file counts as holding the default set, so save leaves it alone until the
        // rows change.
        m_fileRows = m_rows;
        break;
    case InstrumentFile::ReadResult::Read:
        setRows(result.rows);
        // Taken from m_rows after setRows has padded them, so it compares equal to the stored
        // rows.
        m_fileRows = m_rows;
        break;
    }
    return result;
}

bool InstrumentModel::save(const QString& path, QString* error)
{
    // Unchanged since the last read or write: nothing is written and the result is true.
    if (matchesFile())
        return true;
    if (!InstrumentFile::write(path, m_rows, error))
        return false;
    // Updated only after a successful write, so a failed save is tried again next time.
    m_fileRows = m_rows;
    return true;
}
