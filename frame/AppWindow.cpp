/*
 * Builds the frame every window shares: a fixed-size client widget as the central widget, the
 * program's menu bar when one is registered, title bar buttons, vertical placement, and a close
 * handler that runs Event_Close and emits closing only once per window.
 */
#include "frame/AppWindow.h"

#include "frame/ProgramMenu.h"

#include <QLayout>

#include <QCloseEvent>
#include <QMenuBar>

namespace {
// QPointer reads as null once the ProgramMenu is destroyed, so windows built afterwards simply get
// no menu bar.
QPointer<ProgramMenu> s_programMenu;
} // namespace

void AppWindow::setProgramMenu(ProgramMenu* menu) { s_programMenu = menu; }

AppWindow::AppWindow(const QString& title, int width, int height, bool withMenuBar) : m_client(new QWidget(this))
{
    setWindowTitle(title);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setFixedSize(width, height);
    setCentralWidget(m_client);
    // Only windows built after setProgramMenu receive the bar; earlier ones keep none.
    if (withMenuBar && s_programMenu)
        s_programMenu->installOn(this);
    // Not resizable: the size follows the client area and the menu bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void AppWindow::setTitleBarButtons(bool minimise)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowCloseButtonHint;
    if (minimise)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
}

int AppWindow::Top() const { return geometry().top(); }

void AppWindow::setTop(int top)
{
    QRect g = geometry();
    g.moveTop(top);
    setGeometry(g);
}

void AppWindow::closeEvent(QCloseEvent* event)
{
    // The flag keeps Event_Close and closing to one run even if the window gets more than one
    // close event; the event is accepted every time, so the close always goes ahead.
    if (!m_closed) {
        m_closed = true;
        Event_Close();
        emit closing();
    }
    event->accept();
}
