#pragma once
// Keyboard and screen-reader checks a window's tests share: where Tab goes, whether a control lies in
// the window's visible area, and which controls a screen reader cannot name.

#include <QList>
#include <QStringList>

class QWidget;

namespace KeyboardChecks {

// The controls Tab visits from the one with the focus, in order, pressing Tab until the focus comes back
// to where it started or `presses` are used up. The first entry is the control that had the focus.
QList<QWidget*> tabRound(QWidget* window, int presses = 60);

// True when `control` lies wholly inside `area` (the window's client area) and is visible there.
bool inVisibleArea(const QWidget* control, const QWidget* area);

// The object names of the controls under `window` that can take the focus by Tab but do not lie wholly
// inside `area`, the part of the window the user sees.
QStringList focusableOutside(QWidget* window, const QWidget* area);

// The object names of the controls under `window` that can take the focus by Tab and that a screen
// reader has no name for.
QStringList namelessFocusable(QWidget* window);

// The name a screen reader gives `control`. (A combo box's name is the item it shows; its label comes
// with it as a relation, see labels.)
QString accessibleName(QWidget* control);
// The texts of the labels a screen reader reads with `control` (its buddy labels).
QStringList labels(QWidget* control);

} // namespace KeyboardChecks
