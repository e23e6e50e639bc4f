#pragma once
// The real program (the `orvanta` next to the tests' folder) run as a separate process, for end-to-end
// tests: its own preferences folder, no window system, and what it prints kept for the test.

#include <QProcess>
#include <QString>

namespace RunningProgram {

// Path of the program built with the tests; or, given a name, of a program in tests/e2e/drivers/.
QString path(const QString& driver = QString());

// Starts the program with `configHome` as XDG_CONFIG_HOME, QT_QPA_PLATFORM=offscreen and `pulseServer`
// as PULSE_SERVER (the sound server it may use; a socket that does not exist means none). Its output
// goes to `outputFile` (none when empty). `program` is the program to run. False when it did not start.
bool start(QProcess& process, const QString& configHome, const QString& pulseServer,
           const QString& outputFile = QString(), const QString& program = path());

// CPU time the process has used (user + system, in clock ticks) and whether it sleeps; -1 once it is gone.
qint64 cpuTicks(qint64 pid, bool* sleeping = nullptr);

// True once the process has used no CPU time for 0.3 s and sleeps, that is, it waits in its event
// loop; false when it ends or keeps busy for `timeoutMs`.
bool waitUntilIdle(qint64 pid, int timeoutMs = 60000);

} // namespace RunningProgram
