#pragma once
// Page setup and printing of the help text (File menu).

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <optional>

namespace HelpPrinting {
// Shows the page-setup dialog, starting from `setup` (the text below; empty for the printer's default);
// an accepted setup is written back to `setup`, which the caller keeps for the rest of the run.
void pageSetup(QString& setup);
// Shows the print dialog, starting from `setup`, and prints the help text.
void printHelp(const QString& setup);

// The page setup as it is kept: paper, size, orientation and margins, e.g.
// "paper=A4;width=595;height=842;orientation=portrait;margins=36,36,36,36" (sizes in points).
QString pageSetupText(const QPageLayout& layout);
// The page layout that `text` describes; nothing when it describes no usable paper.
std::optional<QPageLayout> pageLayoutFromText(const QString& text);

// The time stamp at the foot of each printed page: short time, ", ", short date.
QString timeStamp(const QDateTime& moment);
} // namespace HelpPrinting
