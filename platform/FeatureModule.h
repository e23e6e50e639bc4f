#pragma once
// Features that bring large libraries of their own (the update check's network access, printing) live
// in small modules loaded when first used, so that starting the program does not load those libraries.
// A module is a shared object with one C entry point that returns its table of functions.
//
// Programs that link a module's code directly (the tests) hand its entry point in as `linkedIn`, and
// nothing is loaded.

#include <QString>
#include <QStringList>

namespace FeatureModule {

// Where modules are looked for, in order: the program's own folder (the build tree), then the
// installed modules' folder beside the program's library folder.
QStringList folders();

// The entry `symbol` of module `fileName` (loaded once, then kept), or `linkedIn` when it is given.
// Nothing, with the reason in `error`, when the module is not there or cannot be loaded.
void* entry(const QString& fileName, const char* symbol, void* linkedIn, QString* error);

// The function table a module's entry returns, checked against the version this program was built
// with; nothing, with the reason in `error`, when the module cannot be used.
template <typename Api>
const Api* api(const QString& fileName, const char* symbol, const Api* (*linkedIn)(), QString* error)
{
    using Entry = const Api* (*)();
    const auto entryPoint = reinterpret_cast<Entry>(entry(fileName, symbol, reinterpret_cast<void*>(linkedIn), error));
    if (!entryPoint)
        return nullptr;
    const Api* table = entryPoint();
    if (!table || table->version != Api::kVersion) {
        if (error)
            *error = QStringLiteral("%1 belongs to another version of the program.").arg(fileName);
        return nullptr;
    }
    return table;
}

// Makes `fileName` unavailable for the rest of the run with `reason` (an empty reason makes it
// available again): what a musician sees when a module is missing, for the tests.
void makeUnavailable(const QString& fileName, const QString& reason);

} // namespace FeatureModule
