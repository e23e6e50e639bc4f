// Loading the shared session's module (sound/LinkSession.h) when Link is turned on.
#include "sound/LinkSession.h"

#include "platform/FeatureModule.h"

// Defined only where the module's code is linked in (the tests); elsewhere the module is loaded.
extern "C" const LinkModuleApi* orvanta_link_module() __attribute__((weak));

const LinkModuleApi* LinkModule::api(QString* error)
{
    return FeatureModule::api(kFileName, "orvanta_link_module", &orvanta_link_module, error);
}

std::unique_ptr<LinkSession> LinkModule::join(double bpm, bool startStopSync, QString* error)
{
    QString why;
    if (const LinkModuleApi* module = api(&why))
        return std::unique_ptr<LinkSession>(module->join(bpm, startStopSync));
    if (error)
        *error = QStringLiteral("Link is not available: the program's Link module could not be loaded: %1").arg(why);
    return nullptr;
}
