#pragma once
// The program's shared globals. They live from start to exit, outlive the windows that set them, and
// are read and written directly by name (Module1::Output). Every one starts at its zero value; the main
// window sets some of them when it opens.

#include "sound/SoundOutput.h"

#include <QString>

#include <memory>

namespace Module1 {

// Sound
inline std::unique_ptr<SoundOutput> Output; // the program's single sound output
inline double Duration = 0.0;               // seconds of the next note to synthesise

// Instrument editor
inline double Tone1Freq = 0.0;
inline double Tone2Freq = 0.0;
inline double Tone3Freq = 0.0;
inline double Tone4Freq = 0.0;
inline double Tone5Freq = 0.0;
inline double Tone6Freq = 0.0;
inline double Freq = 0.0;
inline QString S1;
inline QString S2;

// Offset window
inline int Count = 0;
inline QString PlusMinus;
inline int LastNote = 0;
inline int ThisCount = 0;
inline QString MyDirection;
inline QString MyTime;

// Puts every global back to its zero value (program start; used by tests between cases).
void resetAll();

} // namespace Module1
