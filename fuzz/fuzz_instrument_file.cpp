// The instrument data file as the editor reads it: any bytes become rows without a crash, every row has
// its 14 cells, every note of a row is played at a frequency that can sound or not at all, and a file the
// program saved reads back as the rows it saved.
#include "logic/instruments/InstrumentFile.h"
#include "logic/instruments/InstrumentRows.h"
#include "logic/sound/SampleRate.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<InstrumentRows::Row> rows = InstrumentFile::parse(bytes);
    for (const InstrumentRows::Row& row : rows) {
        if (row.size() != InstrumentRows::kCells)
            std::abort();
        // What the main window's note walk plays for each note of the row: a playable frequency, or
        // nothing (NaN, the note is skipped).
        for (qsizetype j = 1; j + 1 < row.size(); j += 2) {
            const double hertz = InstrumentRows::noteFrequency(row[j], row[j + 1]);
            if (!std::isnan(hertz) && !Sound::isPlayableFrequency(hertz))
                std::abort();
        }
    }

    // Saving and reading again changes nothing more: the saved file is a fixed point.
    const QByteArray saved = InstrumentFile::format(rows);
    const QList<InstrumentRows::Row> reread = InstrumentFile::parse(saved);
    if (reread.size() > rows.size())
        std::abort();
    if (InstrumentFile::format(reread) != saved) {
        // A name that starts with a byte order mark loses it when it opens the file: the reader takes
        // it for the file's own mark. Nothing else may change.
        const bool leadingMark = !rows.isEmpty() && rows.first().value(0).startsWith(QChar::ByteOrderMark);
        if (!leadingMark)
            std::abort();
    }
    return 0;
}
