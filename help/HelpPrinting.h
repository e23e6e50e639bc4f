#pragma once
// Page setup and printing of the help text (File menu).

class App;

namespace HelpPrinting {
// Shows the page-setup dialog; an accepted setup is kept in App::PageSetup for the rest of the run.
void pageSetup(App& app);
// Shows the print dialog and prints the help text.
void printHelp(App& app);
} // namespace HelpPrinting
