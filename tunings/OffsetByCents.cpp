/*
 * Builds the bare Offset by Cents window: its title, 510 by 317 size and object name.
 */
#include "tunings/OffsetByCents.h"

OffsetByCents::OffsetByCents() : AppWindow(QStringLiteral("Offset by Cents"), 510, 317, false)
{
    setObjectName(QStringLiteral("OffsetByCents"));
}
