// The LucyTuning directive file as the program reads it: any bytes give directives without a crash, the
// six choices they lead to stay in the note list, and the lines saved for them read back the same.
#include "FuzzFiles.h"

#include "logic/tunings/LucyNotes.h"
#include "logic/text/SettingsFile.h"
#include "tunings/prefModule.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = prefModule::path();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    // The program reads the file once per run; here every input is a run of its own.
    prefModule::gDirectives.clear();
    if (!prefModule::extractDirectives(path))
        std::abort();
    const prefModule::Choices choices = prefModule::applyDirectives(prefModule::gDirectives, {});
    for (int choice : choices)
        if (choice < 0 || choice >= LucyNotes::kCount)
            std::abort();

    if (!SettingsFile::write(path, prefModule::prefsLines(choices)))
        std::abort();
    prefModule::gDirectives.clear();
    if (!prefModule::extractDirectives(path) || prefModule::applyDirectives(prefModule::gDirectives, {}) != choices)
        std::abort();
    return 0;
}
