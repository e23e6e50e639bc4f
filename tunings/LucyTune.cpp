/*
 * Builds an empty LucyTuning window frame with the object name LucyTune.
 */
#include "tunings/LucyTune.h"

LucyTune::LucyTune() : AppWindow(QStringLiteral("LucyTuning"), 437, 305, false)
{
    setObjectName(QStringLiteral("LucyTune"));
}
