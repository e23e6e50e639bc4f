// The presets file as the program reads it (the kept one at start, and a file imported): any bytes give
// presets and set lists with names the file can hold, tempos within 40 … 210, and what is then written
// reads back the same, with nothing it cannot read. Importing the same bytes adds what reading found, or
// refuses and changes nothing.
#include "FuzzFiles.h"

#include "logic/metronome/PresetLibrary.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = PresetLibrary::defaultPath();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    PresetLibrary::Contents contents;
    bool whole = false;
    {
        const PresetLibrary library(path);
        contents = library.contents();
        whole = library.readProblem().isEmpty();
    }
    QStringList names;
    for (const Preset& preset : contents.presets) {
        if (!PresetLibrary::nameProblem(preset.name).isEmpty() || names.contains(preset.name))
            std::abort();
        if (preset.tempo < Preset::kSlowest || preset.tempo > Preset::kFastest)
            std::abort();
        names << preset.name;
    }
    for (const SetList& list : contents.setLists)
        for (const QString& entry : list.presets)
            if (!PresetLibrary::nameProblem(entry).isEmpty())
                std::abort();
    // Written as the program writes it, it reads back the same, whole.
    const PresetLibrary::Parsed again = PresetLibrary::parse(PresetLibrary::lines(contents));
    if (!again.problems.isEmpty() || !(again.contents == contents))
        std::abort();
    // Imported, it adds all of it or nothing.
    PresetLibrary target;
    const bool imported = target.importFile(path);
    if (imported != (whole && (!contents.presets.isEmpty() || !contents.setLists.isEmpty())))
        std::abort();
    if (imported && (target.presets().size() != contents.presets.size() || target.setLists().size() != contents.setLists.size()))
        std::abort();
    return 0;
}
