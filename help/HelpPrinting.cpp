#include "help/HelpPrinting.h"

#include "app/App.h"

void HelpPrinting::pageSetup(App&) {}
void HelpPrinting::printHelp(App&) {}
