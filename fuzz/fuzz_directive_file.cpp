// The LucyTuning directive file as the program reads it: any bytes give directives without a crash, the
// six choices they lead to stay in the note list, and the lines saved for them read back the same.
#include "FuzzFiles.h"

#include "logic/tunings/LucyNotes.h"
#include "logic/text/SettingsFile.h"
#include "tunings/LucyFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = LucyFile::path();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    // The program reads the file once per run; here every input is a run of its own.
    LucyFile::gDirectives.clear();
    if (!LucyFile::extractDirectives(path))
        std::abort();
    const LucyFile::Choices choices = LucyFile::applyDirectives(LucyFile::gDirectives, {});
    for (int choice : choices)
        if (choice < 0 || choice >= LucyNotes::kCount)
            std::abort();

    if (!SettingsFile::write(path, LucyFile::prefsLines(choices)))
        std::abort();
    LucyFile::gDirectives.clear();
    if (!LucyFile::extractDirectives(path) || LucyFile::applyDirectives(LucyFile::gDirectives, {}) != choices)
        std::abort();
    return 0;
}
