#include "instruments/InstrumentsAtStart.h"

#include "instruments/InstrumentFile.h"
#include "instruments/InstrumentModel.h"
#include "instruments/InstrumentRows.h"
#include "platform/Platform.h"

#include <QDir>

void InstrumentsAtStart::load()
{
    const QString path = InstrumentFile::path();
    const InstrumentFile::ReadResult result = InstrumentFile::read(path);
    QList<InstrumentRows::Row> rows;
    switch (result.status) {
    case InstrumentFile::ReadResult::Missing: {
        // First run: the default set, written at once.
        rows = InstrumentRows::defaultSet();
        QString error;
        if (!InstrumentFile::write(path, rows, &error))
            Platform::message(nullptr, QStringLiteral("The instruments could not be saved. The previous instrument "
                                                      "data file is kept.\n\n%1\n%2")
                                           .arg(QDir::toNativeSeparators(path.isEmpty() ? InstrumentFile::kFileName : path),
                                                error));
        break;
    }
    case InstrumentFile::ReadResult::Failed:
        rows = InstrumentRows::defaultSet();
        Platform::message(nullptr, QStringLiteral("The instrument data file could not be read, so the default "
                                                  "instruments are shown. The file is left as it is.\n\n%1\n%2")
                                       .arg(QDir::toNativeSeparators(path), result.error));
        break;
    case InstrumentFile::ReadResult::Read:
        rows = result.rows;
        break;
    }
    // The model holds each row's name and its cells up to the end marker, as the editor hands them over.
    for (InstrumentRows::Row& row : rows)
        row = InstrumentRows::Row{row.value(0)} + InstrumentRows::cellsThroughEndMarker(row);
    InstrumentModel::instance().setRows(std::move(rows));
}
