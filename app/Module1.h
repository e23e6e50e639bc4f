#pragma once
// The program's shared globals. They live from start to exit, outlive the windows that set them, and
// are read and written directly by name (Module1::MyBeat). Every one starts at its zero value; the main
// window sets some of them when it opens.

#include "sound/SoundOutput.h"

#include <QString>

#include <memory>

namespace Module1 {

// Metronome
inline int MyBeat = 0;        // tempo in beats per minute, 40 … 210 once the main window is open
inline bool TickRun = false;  // started and not stopped since

// Sound
inline std::unique_ptr<SoundOutput> Output; // the program's single sound output
inline double Duration = 0.0;               // seconds of the next note to synthesise

// Tune-up panel
inline int MyRow = 0;           // row of the chosen instrument in Window1.ListBox2
inline int M = 0;               // cell offset of the current note within that row (0, 2, 4, …)
inline int NoteRowSelected = 0; // row last taken from the note table

// Puts every global back to its zero value (program start; used by tests between cases).
void resetAll();

} // namespace Module1
