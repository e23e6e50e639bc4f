#pragma once
// What the tune-up panel plays, in one plain object without widgets: the A4 pitch reference, a row of
// the note table, or an instrument of the instrument model and the note of it reached so far. The main
// window shows what this object says and asks it what plays next; it never reads a frequency or an end
// marker back out of its lists.

#include <QString>
#include <QStringList>

class InstrumentModel;

class TuneUpChoice {
public:
    enum class Kind {
        Reference,  // A4 at the pitch reference
        TableNote,  // a row of the note table (A4 = 440 Hz)
        Instrument, // an instrument's notes, one after another
    };
    // Seconds of a note.
    static constexpr double kNoteSeconds = 3.0;

    explicit TuneUpChoice(const InstrumentModel& instruments) : m_instruments(instruments) {}

    Kind kind() const { return m_kind; }

    // ---- Choosing (each forgets the pick of the choice before)
    // A4 at `hertz`.
    void chooseReference(int hertz);
    // Select Note or Select Instrument, nothing picked yet.
    void waitForPick(Kind kind);
    // Row `row` of the note table: false, and nothing changes, outside the table (no row selected).
    bool pickTableNote(int row);
    // Row `row` of the instrument model, at its first note: false, and nothing changes, outside the rows.
    bool pickInstrument(int row);
    // The picked instrument is dropped: nothing to play until the next pick.
    void forgetPick() { m_picked = false; }
    // After the instrument model changed: finds the picked instrument again, the same row (name and
    // notes) wherever it now stands, and keeps its note. False, and the pick is dropped, when it is gone.
    bool followPick();

    // ---- What plays
    // A note is picked (always for the reference).
    bool hasNote() const;
    // The frequency of the current note in Hz; NaN when it has none that can be played (a hand-edited
    // instrument row may hold such a note) or nothing is picked.
    double frequency() const;
    // The current note's name as shown: the table's name, or the instrument row's note cell with its
    // low-note flag ("E2*"); empty for the reference.
    QString noteName() const;
    // The current note is low for a sine wave: a table note below 100 Hz, an instrument note flagged "*".
    bool isLowNote() const;

    // ---- Instruments
    // The picked instrument is still where it was picked, as it was (until followPick finds it again).
    bool instrumentExists() const;
    int instrumentRow() const { return m_row; }
    // The current note of the instrument, 0 for its first.
    int noteIndex() const { return m_note; }
    QString instrumentName() const;
    // The current note's frequency cell as the row holds it (for telling the user why it cannot sound).
    QString frequencyCell() const;
    // The current note is the instrument's last: its next note cell ends the notes.
    bool isLastNote() const;
    // Moves on to the next note: false, and the note stays, at the last one.
    bool nextNote();

    // ---- The note table
    int tableRow() const { return m_tableRow; }

private:
    const InstrumentModel& m_instruments;
    Kind m_kind = Kind::Reference;
    bool m_picked = true; // the reference needs no pick
    int m_reference = 440;
    int m_tableRow = 0;
    int m_row = 0;
    QStringList m_pickedCells; // the picked instrument's row as it was picked
    int m_note = 0;
};
