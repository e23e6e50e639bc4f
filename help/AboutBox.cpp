#include "help/AboutBox.h"

AboutBox::AboutBox() : AppWindow(QStringLiteral("About..."), 264, 258, false)
{
    setObjectName(QStringLiteral("AboutBox"));
}
