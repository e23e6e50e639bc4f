#include "app/Module1.h"

void Module1::resetAll()
{
    Output.reset();
    Duration = 0.0;
    Tone1Freq = Tone2Freq = Tone3Freq = Tone4Freq = Tone5Freq = Tone6Freq = 0.0;
    Freq = 0.0;
    S1.clear();
    S2.clear();
    Count = 0;
    PlusMinus.clear();
    LastNote = 0;
    ThisCount = 0;
    MyDirection.clear();
    MyTime.clear();
}
