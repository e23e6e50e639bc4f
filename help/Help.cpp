/*
 * Builds the help window: one read-only rich-text box with a fixed vertical scroll bar, filled
 * from the compiled-in help page. The box is public, and printing takes its document from it.
 */
#include "help/Help.h"

#include "platform/Controls.h"

#include <QFile>
#include <QTextEdit>

Help::Help() : AppWindow(QStringLiteral("Help"), 350, 348, true)
{
    setObjectName(QStringLiteral("Help"));
    setTitleBarButtons();
    QWidget* w = client();

    EditField1 = placeControl<QTextEdit>(w, w, "EditField1", {20, 19, 310, 309}, false);
    EditField1->setReadOnly(true);
    EditField1->setFrameShape(QFrame::StyledPanel);
    EditField1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField1->setHtml(helpText());
    EditField1->setAccessibleName(QStringLiteral("Help text"));
}

QString Help::helpText()
{
    QFile file(QStringLiteral(":/help.html"));
    // An unreadable resource yields empty text, so the window shows an empty box.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
