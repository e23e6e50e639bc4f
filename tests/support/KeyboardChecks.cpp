/*
 * Helpers for keyboard and accessibility tests: tabRound() walks the Tab order by sending real key
 * presses, tabStops() lists the widgets Tab can reach, and the two checks built on it report by
 * object name the stops lying outside the visible area and the stops a screen reader cannot name.
 * Names and label relations come from Qt's accessibility interfaces.
 */
#include "support/KeyboardChecks.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

namespace KeyboardChecks {

QList<QWidget*> tabRound(QWidget* window, int presses)
{
    QList<QWidget*> visited;
    QWidget* start = QApplication::focusWidget();
    // With no focused widget there is no start to return to, so the round is empty.
    if (!start)
        return visited;
    visited << start;
    for (int i = 0; i < presses; ++i) {
        // Sends the key to the focused widget, or to the window if focus is gone, as a user's key
        // press would go.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Returning to the start closes the round; losing focus ends it too, so neither case is
        // added twice.
        if (now == start || !now)
            break;
        visited << now;
    }
    return visited;
}

bool inVisibleArea(const QWidget* control, const QWidget* area)
{
    if (!control->isVisibleTo(area))
        return false;
    const QRect place(control->mapTo(area, QPoint(0, 0)), control->size());
    // Needs the whole rectangle inside the area, unlike the overlap test used for clipped
    // captions.
    return area->rect().contains(place);
}

namespace {

// The controls under `window` that Tab can reach when they are enabled.
QList<QWidget*> tabStops(QWidget* window)
{
    QList<QWidget*> stops;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        // The TabFocus bit is also part of StrongFocus and WheelFocus; a widget with a focus proxy
        // is skipped because its proxy is what takes the focus.
        if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(window) && !control->focusProxy())
            stops << control;
    }
    return stops;
}

} // namespace

QStringList focusableOutside(QWidget* window, const QWidget* area)
{
    QStringList outside;
    for (QWidget* control : tabStops(window)) {
        if (!inVisibleArea(control, area))
            outside << control->objectName();
    }
    return outside;
}

QString accessibleName(QWidget* control)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    return face ? face->text(QAccessible::Name) : QString();
}

QStringList labels(QWidget* control)
{
    QStringList texts;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    if (!face)
        return texts;
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
        texts << other->text(QAccessible::Name);
    return texts;
}

QStringList namelessFocusable(QWidget* window)
{
    QStringList nameless;
    for (QWidget* control : tabStops(window)) {
        // A stop counts as nameless only when both its own name and its labels' joined texts are
        // blank after trimming.
        if (accessibleName(control).trimmed().isEmpty() && labels(control).join(QString()).trimmed().isEmpty())
            nameless << control->objectName();
    }
    return nameless;
}

} // namespace KeyboardChecks
