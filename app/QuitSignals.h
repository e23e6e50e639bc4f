#pragma once
// SIGTERM and SIGINT end the program the orderly way: on the event loop, through App::quitProgram,
// so every window's close handler runs and no setting is lost.

#include <functional>

class QObject;

void installQuitSignals();
// The same for a program without windows: `quit` runs on the event loop of `owner` when either signal
// comes (a second one, while the first is being handled, ends the process the ordinary way).
void installQuitSignals(QObject* owner, std::function<void()> quit);
