/*
 * Reads the instrument data file once at start into a table of its own, fills
 * InstrumentModel::instance() with that table's rows, and keeps the table until readInto hands it
 * to an editor's table, saveAtQuit writes it or forget drops it. Each of those three moves the
 * table out, so it is used at most once. load and readInto share readFile, which writes the
 * default set at once when the file is missing and shows a message when it cannot be read. save
 * writes only rows that differ from the file and does not repeat a failure message identical to
 * the last one shown.
 */
#include "instruments/InstrumentsAtStart.h"

#include "logic/instruments/InstrumentFile.h"
#include "logic/instruments/InstrumentModel.h"
#include "platform/Platform.h"

#include <QDir>

#include <memory>

namespace {
// The table read at start, until an editor takes it.
std::unique_ptr<InstrumentModel>& startTable()
{
    // Empty before load and again after the first readInto, saveAtQuit or forget.
    static std::unique_ptr<InstrumentModel> table;
    return table;
}

QString& reportedSaveFailure()
{
    // The last save-failure message shown; a successful save clears it, so a later failure is
    // reported again.
    static QString text;
    return text;
}

void readFile(InstrumentModel& table, QWidget* parent)
{
    const QString path = InstrumentFile::path();
    const InstrumentFile::ReadResult result = table.load(path);
    // On Missing, load has put in the default set and left the file's rows unknown, so save writes
    // them now; on Failed the table counts as matching the file, so nothing is written until it
    // changes.
    if (result.status == InstrumentFile::ReadResult::Missing)
        InstrumentsAtStart::save(table, parent);
    else if (result.status == InstrumentFile::ReadResult::Failed)
        Platform::message(parent, QStringLiteral("The instrument data file could not be read, so the default instruments "
                                                 "are shown. The file is left as it is.\n\n%1\n%2")
                                      .arg(QDir::toNativeSeparators(path), result.error));
}
} // namespace

void InstrumentsAtStart::load()
{
    auto table = std::make_unique<InstrumentModel>();
    readFile(*table, nullptr);
    // The instance gets each row only through its first end marker, while the start table keeps
    // its own rows and what it knows of the file for an editor.
    InstrumentModel::instance().setRows(table->transferRows());
    startTable() = std::move(table);
}

void InstrumentsAtStart::readInto(InstrumentModel& table, QWidget* parent)
{
    // Moving out empties the slot, so only the first editor gets the start table; any later one
    // reads the file again.
    if (std::unique_ptr<InstrumentModel> read = std::move(startTable()))
        table.takeRowsOf(*read);
    else
        readFile(table, parent);
}

void InstrumentsAtStart::save(InstrumentModel& table, QWidget* parent)
{
    const QString path = InstrumentFile::path();
    QString error;
    if (table.save(path, &error)) {
        reportedSaveFailure().clear();
        return;
    }
    const QString text = QStringLiteral("The instruments could not be saved. The previous instrument data file "
                                        "is kept.\n\n%1\n%2")
                             .arg(QDir::toNativeSeparators(path.isEmpty() ? InstrumentFile::kFileName : path), error);
    if (text == reportedSaveFailure())
        return;
    reportedSaveFailure() = text;
    Platform::message(parent, text);
}

void InstrumentsAtStart::saveAtQuit()
{
    // Moving out makes a second call do nothing. The table is written only when it does not match
    // the file, for example when the file was missing and its first write failed.
    if (std::unique_ptr<InstrumentModel> read = std::move(startTable()); read && !read->matchesFile())
        save(*read, nullptr);
}

void InstrumentsAtStart::forget() { startTable().reset(); }
