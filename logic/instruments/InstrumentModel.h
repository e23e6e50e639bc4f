#pragma once
// A table of instrument rows with no widgets, which tells its readers of every change. Two tables of
// this kind exist: each instrument editor edits its own (its grid only shows it), and the one
// instance() holds the instruments the program offers, what the editor last handed over, which the main
// window's instrument list and the tuner follow. The editor's edits reach the readers only when it
// hands its table over (when it closes; at start the table read then is handed over the same way).
//
// The rows always have their 14 cells. The table also knows what the data file holds, so that it is
// written only when the table differs from it.

#include "logic/instruments/InstrumentFile.h"
#include "logic/instruments/InstrumentRows.h"

#include <QList>
#include <QObject>

#include <optional>

class InstrumentModel : public QObject {
    Q_OBJECT
public:
    using Row = InstrumentRows::Row;
    struct Note {
        QString name;       // as the row holds it, low-note flag included ("E2*")
        double frequency;   // Hz, the frequency to play (InstrumentRows::noteFrequency); NaN when none
    };

    explicit InstrumentModel(QObject* parent = nullptr);

    // The instruments the program offers.
    static InstrumentModel& instance();

    const QList<Row>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    // Row `row` with its 14 cells; empty cells outside the rows.
    Row row(int row) const;
    // Cell `column` of row `row`; empty outside the rows.
    QString cell(int row, int column) const;
    // The notes of a row: its note cells before the one that ends the notes, with their frequencies.
    QList<Note> notes(int row) const;
    // The rows as the editor hands them over: each up to and including its first end marker.
    QList<Row> transferRows() const;

    // ---- Changes; each is told to the readers

    // Replaces every row (rowsReplaced); an empty list clears the table.
    void setRows(QList<Row> rows);
    void clear() { setRows({}); }
    // The default instrument set, in its order, each row up to and including its end marker.
    void useDefaultSet();
    // Replaces one row (rowChanged).
    void setRow(int row, Row cells);
    // Removes one row (rowRemoved).
    void removeRow(int row);
    // Adds a row and sorts the table by name (rowsReplaced); returns where the new row went.
    int addRowSorted(Row cells);

    // Takes another table's rows and what it knows of the file, as if this one had read it.
    void takeRowsOf(const InstrumentModel& other);

    // ---- The data file

    // Replaces the rows with the file's, or with the default set when there is no file (Missing) or it
    // cannot be read (Failed, with the reason). An unreadable file counts as holding the default set, so
    // that it is only replaced once the table is changed.
    InstrumentFile::ReadResult load(const QString& path);
    // Writes the rows when they differ from what the file holds. False, with the reason, when the file
    // could not be written; the old file is then untouched.
    bool save(const QString& path, QString* error = nullptr);
    // True when the file holds these rows (as read or last written).
    bool matchesFile() const { return m_fileRows && *m_fileRows == m_rows; }

signals:
    void rowsReplaced();
    void rowChanged(int row);
    void rowRemoved(int row);

private:
    QList<Row> m_rows;
    // The rows as the data file holds them; none while it is not known to exist.
    std::optional<QList<Row>> m_fileRows;
};
