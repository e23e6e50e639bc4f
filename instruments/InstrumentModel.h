#pragma once
// The instruments the program offers for tuning, with no widgets: the rows the instrument editor hands
// over (at start and whenever it closes), read by the main window's instrument list and by the tuner.
// Readers are told when the rows are replaced or one row changes.

#include "instruments/InstrumentRows.h"

#include <QList>
#include <QObject>

class InstrumentModel : public QObject {
    Q_OBJECT
public:
    using Row = InstrumentRows::Row;
    struct Note {
        QString name;       // as the row holds it, low-note flag included ("E2*")
        double frequency;   // Hz, the numeric value of its cell
    };

    static InstrumentModel& instance();

    const QList<Row>& rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    // Cell `column` of row `row`; empty outside the rows.
    QString cell(int row, int column) const;
    // The notes of a row: its note cells before the first end marker, with their frequencies.
    QList<Note> notes(int row) const;

    // Replaces every row (the editor's transfer; an empty list clears the table).
    void setRows(QList<Row> rows);
    // Replaces one row.
    void setRow(int row, Row cells);

signals:
    void rowsReplaced();
    void rowChanged(int row);

private:
    QList<Row> m_rows;
};
