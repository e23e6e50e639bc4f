#include "sound/SoundDriver.h"

#include "logic/sound/Click.h"
#include "sound/SoundModule.h"

namespace {
SoundDriver* g_installed = nullptr;
}

SoundDriver& SoundDriver::current() { return g_installed ? *g_installed : SoundModule::driver(); }

SoundDriver* SoundDriver::inUse() { return g_installed ? g_installed : SoundModule::driverInUse(); }

void SoundDriver::install(SoundDriver* driver) { g_installed = driver; }

void SoundDriver::prepareClick()
{
    if (mixer().hasClick())
        return;
    const std::vector<float>& click = Click::sound();
    if (click.empty())
        return;
    mixer().setClick(click);
    // Without a sound of its own the accent is the click: the beat is never lost.
    if (const std::vector<float>& accent = Click::accentSound(); !accent.empty())
        mixer().setAccent(accent);
}
