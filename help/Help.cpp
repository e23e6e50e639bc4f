#include "help/Help.h"

Help::Help() : AppWindow(QStringLiteral("Help"), 350, 348, true)
{
    setObjectName(QStringLiteral("Help"));
}
