/*
 * Puts all seven Module1 globals back to zero; Output.reset() destroys the sound output.
 */
#include "app/Module1.h"

void Module1::resetAll()
{
    MyBeat = 0;
    TickRun = false;
    Output.reset();
    Duration = 0.0;
    MyRow = 0;
    M = 0;
    NoteRowSelected = 0;
}
