#pragma once
// Telling the user that a settings file could not be saved: only the first such failure of a run is told,
// whichever file it was, so a broken folder does not bring a message at every close.

#include <QString>

class QWidget;

namespace SaveFailureReport {

// Tells the user that a setting could not be saved to `path` and why, unless a failure was told already.
void tellOnce(QWidget* parent, const QString& path, const QString& error);
// Forgets that a failure was told (a fresh program, in tests).
void reset();

} // namespace SaveFailureReport
