/*
 * Builds the update window by passing its title and 300x120 size to AppWindow.
 */
#include "update/updateWindow.h"

updateWindow::updateWindow() : AppWindow(QStringLiteral("Update"), 300, 120, false)
{
    setObjectName(QStringLiteral("updateWindow"));
}
