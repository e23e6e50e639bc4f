#pragma once
// The instrument data file read and written with its messages, for the instruments offered at start and
// for the instrument editor's table. At start the file is read into a table of its own, which fills the
// main window's list without making the instrument editor; the editor, made when first shown, takes
// that table as its own, so the file is read and any message about it said once. A missing file means
// the default set, written at once; a file that cannot be read means the default set, the file left
// alone until the table is changed, and a message.

class InstrumentModel;
class QWidget;

namespace InstrumentsAtStart {
// Reads the file at start and offers its instruments (what the editor would hand over).
void load();
// Fills an editor's table: with the table read at start, the first time, else from the file.
void readInto(InstrumentModel& table, QWidget* parent);
// Writes the table when the file does not hold it; a failure is told once per run for the same reason.
void save(InstrumentModel& table, QWidget* parent);
// At quit: the table read at start, when no editor took it, is written if the file does not hold it
// yet (a first run whose write failed).
void saveAtQuit();
// Drops the table read at start, when the program's state is torn down.
void forget();
} // namespace InstrumentsAtStart
