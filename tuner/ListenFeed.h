#pragma once
// `orvanta --listen [--reference HZ] [--transpose INSTRUMENT] [--temperament NAME|FILE.scl [--kbm FILE.kbm]]
// [--key NOTE]`: the tuner without a window. It listens to the default sound input and prints one line
// per reading on standard output until interrupted:
//     <seconds since start> TAB <note> TAB <frequency in Hz> TAB <cents>
// as in "12.345\tA#3 / Bb3\t233.082\t-0.41": the note as written for the instrument, the sounding
// frequency with three decimals, and the cents from the note's target under the temperament with two;
// at most one line per 25 ms of sound, and none while nothing is heard. What happens to the input (none,
// refused, found) goes to standard error.

#include "logic/tuner/TunerTuning.h"

#include <QString>
#include <QTextStream>

namespace ListenFeed {

constexpr double kLineSeconds = 0.025;

// Runs the feed against `tuning` until the process is ended; the command line has been read and
// checked before (app/CommandLine).
int run(int argc, char** argv, const TunerTuning& tuning);

// The line for a reading; empty when `frequency` names no note.
QString line(double seconds, double frequency, const TunerTuning& tuning);

} // namespace ListenFeed
