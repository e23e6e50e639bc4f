#pragma once
// SIGTERM and SIGINT end the program the orderly way: on the event loop, through App::quitProgram,
// so every window's close handler runs and no setting is lost.
void installQuitSignals();
