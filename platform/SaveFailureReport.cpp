/*
 * Shows at most one settings-save failure message per run, until reset() clears the flag.
 */
#include "platform/SaveFailureReport.h"

#include "platform/Platform.h"

#include <QDir>

namespace SaveFailureReport {
namespace {
bool s_told = false;
} // namespace

void tellOnce(QWidget* parent, const QString& path, const QString& error)
{
    // Later failures, of any file, stay silent.
    if (s_told)
        return;
    s_told = true;
    Platform::message(parent, QStringLiteral("A setting could not be saved, so it will be lost when the program "
                                             "ends. The previous settings file is kept.\n\n%1\n%2")
                                  .arg(QDir::toNativeSeparators(path), error));
}

void reset() { s_told = false; }

} // namespace SaveFailureReport
