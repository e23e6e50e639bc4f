// The offset window's file as the window reads it: any bytes give a note in the list, an offset within
// ±100 cents and the sign that goes with it, and what is then saved reads back the same.
#include "FuzzFiles.h"

#include "logic/tunings/OffsetFile.h"
#include "logic/tunings/OffsetTable.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFiles::usePrivatePreferences();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = OffsetFile::path();
    if (path.isEmpty())
        std::abort();
    FuzzFiles::put(path, data, size);
    const OffsetFile::State state = OffsetFile::getOffsetData();
    if (state.note < 0 || state.note >= OffsetTable::kNamedNotes)
        std::abort();
    if (state.count < -OffsetTable::kMaxCents || state.count > OffsetTable::kMaxCents)
        std::abort();
    if (state.sign != OffsetTable::signText(state.count))
        std::abort();

    if (!OffsetFile::saveOffsetData(state))
        std::abort();
    if (!(OffsetFile::getOffsetData() == state))
        std::abort();
    return 0;
}
