#pragma once
// Finds captions that do not fit their controls: a label, button, check box, radio button or group box
// title whose text needs more room than the control has, so part of it would be cut off on screen.

#include <QStringList>

class QWidget;

// One line per clipped caption under `window`: "<object name>: \"<text>\" needs <n> px, has <m> px".
// Controls that are hidden by design (outside the window, or not shown) are skipped.
QStringList clippedCaptions(const QWidget& window);
