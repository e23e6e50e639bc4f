/*
 * Keeps the offset window's state in a four-line text file. Lines are note, count, sign and
 * duration button, in that order.
 */
#include "logic/tunings/OffsetFile.h"

#include "logic/text/TextNumbers.h"
#include "logic/tunings/OffsetTable.h"
#include "logic/text/SettingsFile.h"

#include <algorithm>

namespace OffsetFile {

QString path() { return SettingsFile::pathFor(QString::fromLatin1(kFileName)); }

State getOffsetData()
{
    const SettingsFile::ReadResult file = SettingsFile::read(path());
    const QStringList& lines = file.lines;
    State state;
    if (file.status != SettingsFile::ReadResult::Read) {
        state.durationButton = QStringLiteral("RB3");
        return state;
    }
    const int note = intValue(numericValue(lines.value(0)));
    state.note = note >= 0 && note < OffsetTable::kNamedNotes ? note : 0;
    state.count = std::clamp(intValue(numericValue(lines.value(1))), -OffsetTable::kMaxCents, OffsetTable::kMaxCents);
    state.sign = OffsetTable::signText(state.count);
    state.durationButton = lines.value(3);
    return state;
}

bool saveOffsetData(const State& state, QString* error)
{
    return SettingsFile::write(path(), {QString::number(state.note), QString::number(state.count), state.sign, state.durationButton},
                               error);
}

} // namespace OffsetFile
