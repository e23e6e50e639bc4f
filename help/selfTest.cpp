/*
 * Constructs the Self Test window at 212 by 102 and names it.
 */
#include "help/selfTest.h"

selfTest::selfTest() : AppWindow(QStringLiteral("Self Test"), 212, 102, false)
{
    setObjectName(QStringLiteral("selfTest"));
}
