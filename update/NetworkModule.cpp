#include "update/NetworkModule.h"

#include "platform/FeatureModule.h"

// Defined only where the module's code is linked in (the tests); elsewhere the module is loaded.
extern "C" const NetworkModuleApi* orvanta_network_module() __attribute__((weak));

const NetworkModuleApi* NetworkModule::api(QString* error)
{
    return FeatureModule::api(kFileName, "orvanta_network_module", &orvanta_network_module, error);
}
