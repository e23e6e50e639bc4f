/*
 * Shows the running version in a small window and opens the update window from its button. The
 * version is filled in by Event_Open; the button hands over to UpdateWindow, whose own Event_Open
 * closes this window.
 */
#include "update/UpdateCheckWindow.h"

#include "platform/Controls.h"
#include "logic/update/UpdateDocument.h"
#include "update/UpdateWindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

UpdateCheckWindow::UpdateCheckWindow() : AppWindow(QStringLiteral("Self Test"), 212, 102, false)
{
    setObjectName(QStringLiteral("selfTest"));
    setTitleBarButtons();
    QWidget* w = client();

    StaticText1 = placeControl<QLabel>(w, w, "StaticText1", {36, 19, 67, 20});
    StaticText1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    StaticText1->setText(QStringLiteral("Version:"));

    StaticText2 = placeControl<QLabel>(w, w, "StaticText2", {106, 19, 71, 20}, false);
    StaticText2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text, so the version string is never read as markup.
    StaticText2->setTextFormat(Qt::PlainText);
    // A placeholder until Event_Open puts in UpdateDocument::longVersionText.
    StaticText2->setText(QStringLiteral("0.0.0"));

    PushButton1 = placeControl<QPushButton>(w, w, "PushButton1", {28, 61, 157, 21});
    PushButton1->setText(QStringLiteral("Check for Updates"));
    PushButton1->setDefault(true);

    connect(PushButton1, &QPushButton::clicked, this, &UpdateCheckWindow::PushButton1_Action);
}

void UpdateCheckWindow::Event_Open() { StaticText2_Open(); }

void UpdateCheckWindow::StaticText2_Open() { StaticText2->setText(UpdateDocument::longVersionText()); }

void UpdateCheckWindow::PushButton1_Action()
{
    // Showing the update window can close this one, so `self` is checked before this window is
    // touched again.
    QPointer<UpdateCheckWindow> self(this);
    // Opening the update window starts the check and closes this window.
    UpdateWindow& update = UpdateWindow::ref();
    update.show();
    update.raise();
    update.activateWindow();
    // Closes only if the update window did not already close this window.
    if (self && self->isVisible())
        close();
}

void UpdateCheckWindow::keyPressEvent(QKeyEvent* event)
{
    // Return presses the default button wherever the focus is.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PushButton1->click();
        return;
    }
    AppWindow::keyPressEvent(event);
}
