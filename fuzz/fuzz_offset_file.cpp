// The offset window's file as the window reads it: any bytes give a note in the list, an offset within
// ±100 cents and the sign that goes with it, and what is then saved reads back the same.
#include "FuzzFiles.h"

#include "app/Module1.h"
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
    OffsetFile::getOffsetData();
    if (Module1::LastNote < 0 || Module1::LastNote >= OffsetTable::kNamedNotes)
        std::abort();
    if (Module1::ThisCount < -OffsetTable::kMaxCents || Module1::ThisCount > OffsetTable::kMaxCents)
        std::abort();
    if (Module1::MyDirection != OffsetTable::signText(Module1::ThisCount))
        std::abort();

    const int note = Module1::LastNote;
    const int count = Module1::ThisCount;
    const QString direction = Module1::MyDirection;
    const QString time = Module1::MyTime;
    if (!OffsetFile::saveOffsetData())
        std::abort();
    OffsetFile::getOffsetData();
    if (Module1::LastNote != note || Module1::ThisCount != count || Module1::MyDirection != direction ||
        Module1::MyTime != time)
        std::abort();
    return 0;
}
