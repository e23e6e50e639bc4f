#include "platform/PrintingModule.h"

#include "platform/FeatureModule.h"

// Defined only where the module's code is linked in (the tests); elsewhere the module is loaded.
extern "C" const PrintingModuleApi* orvanta_printing_module() __attribute__((weak));

const PrintingModuleApi* PrintingModule::api(QString* error)
{
    return FeatureModule::api(kFileName, "orvanta_printing_module", &orvanta_printing_module, error);
}
