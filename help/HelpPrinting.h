#pragma once
// Page setup and printing of the help text (File menu).

#include <QDateTime>
#include <QPageLayout>
#include <QString>

#include <optional>

class App;

namespace HelpPrinting {
// Shows the page-setup dialog; an accepted setup is kept in App::PageSetup for the rest of the run.
void pageSetup(App& app);
// Shows the print dialog and prints the help text.
void printHelp(App& app);

// The page setup as App::PageSetup keeps it: paper, size, orientation and margins, e.g.
// "paper=A4;width=595;height=842;orientation=portrait;margins=36,36,36,36" (sizes in points).
QString pageSetupText(const QPageLayout& layout);
// The page layout that `text` describes; nothing when it describes no usable paper.
std::optional<QPageLayout> pageLayoutFromText(const QString& text);

// The time stamp at the foot of each printed page: short time, ", ", short date.
QString timeStamp(const QDateTime& moment);
} // namespace HelpPrinting
