#pragma once
// `orvanta --listen [--reference HZ]`: the tuner without a window. It listens to the default sound
// input and prints one line per reading on standard output until interrupted:
//     <seconds since start> TAB <note> TAB <frequency in Hz> TAB <cents>
// as in "12.345\tA#3 / Bb3\t233.08\t-0.4", at most one line per 25 ms of sound, and none while nothing
// is heard. What happens to the input (none, refused, found) goes to standard error.

#include <QString>
#include <QTextStream>

namespace ListenFeed {

constexpr double kLineSeconds = 0.025;

// Runs the feed with A4 at `reference` Hz until the process is ended; the command line has been read
// and checked before (app/CommandLine).
int run(int argc, char** argv, int reference);

// The line for a reading.
QString line(double seconds, double frequency, int reference);

} // namespace ListenFeed
