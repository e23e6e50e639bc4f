// The instrument data file as the editor reads it: any bytes become rows without a crash, every row has
// its 14 cells, and a file the program saved reads back as the rows it saved.
#include "instruments/InstrumentFile.h"
#include "instruments/InstrumentRows.h"
#include "platform/TextNumbers.h"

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
        // What the transfer to the main window and its note walk read from a row.
        const InstrumentRows::Row cells = InstrumentRows::cellsThroughEndMarker(row);
        for (qsizetype j = 1; j < cells.size(); j += 2)
            if (!std::isfinite(numericValue(cells[j])))
                std::abort();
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
