#include "logic/tunings/OffsetFile.h"

#include "app/Module1.h"
#include "logic/text/TextNumbers.h"
#include "logic/tunings/OffsetTable.h"
#include "logic/text/SettingsFile.h"

#include <algorithm>

namespace OffsetFile {

QString path() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

void getOffsetData()
{
    const SettingsFile::ReadResult file = SettingsFile::read(path());
    const QStringList& lines = file.lines;
    if (file.status != SettingsFile::ReadResult::Read) {
        Module1::LastNote = 0;
        Module1::ThisCount = 0;
        Module1::MyDirection.clear();
        Module1::MyTime = QStringLiteral("RB3");
        return;
    }
    const int note = intValue(numericValue(lines.value(0)));
    Module1::LastNote = note >= 0 && note < OffsetTable::kNamedNotes ? note : 0;
    Module1::ThisCount = std::clamp(intValue(numericValue(lines.value(1))), -OffsetTable::kMaxCents,
                                    OffsetTable::kMaxCents);
    Module1::MyDirection = OffsetTable::signText(Module1::ThisCount);
    Module1::MyTime = lines.value(3);
}

bool saveOffsetData(QString* error)
{
    return SettingsFile::write(path(),
                               {QString::number(Module1::LastNote), QString::number(Module1::ThisCount),
                                Module1::MyDirection, Module1::MyTime},
                               error);
}

} // namespace OffsetFile
