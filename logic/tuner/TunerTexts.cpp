/*
 * Builds the names the Instrument box lists and the meter's spoken reading. instrumentChoices
 * counts the rows that share each name, adds the range only to shared names, then numbers any text
 * that is still repeated; meterReading rounds the cents and puts them in words.
 */
#include "logic/tuner/TunerTexts.h"

#include "logic/instruments/InstrumentModel.h"
#include "logic/instruments/InstrumentRows.h"

#include <QHash>

#include <cmath>

namespace TunerTexts {

namespace {
// "B1–A3": the lowest and the highest string; one name for one string; empty without notes.
QString compass(const QList<InstrumentModel::Note>& notes)
{
    const InstrumentModel::Note* lowest = nullptr;
    const InstrumentModel::Note* highest = nullptr;
    for (const InstrumentModel::Note& note : notes) {
        // Notes without a positive frequency are left out of the range.
        if (!(note.frequency > 0))
            continue;
        if (!lowest || note.frequency < lowest->frequency)
            lowest = &note;
        if (!highest || note.frequency > highest->frequency)
            highest = &note;
    }
    if (!lowest)
        return {};
    const QString low = InstrumentRows::plainNoteName(lowest->name);
    const QString high = InstrumentRows::plainNoteName(highest->name);
    // When the lowest and the highest note have the same plain name, only one name is shown.
    return low == high ? low : low + QChar(0x2013) + high;
}
} // namespace

QStringList instrumentChoices(const InstrumentModel& instruments)
{
    // A first pass counts the rows for each name, so even the first of several rows with the same
    // name gets its range.
    QHash<QString, int> rowsNamed;
    for (int r = 0; r < instruments.rowCount(); ++r)
        ++rowsNamed[instruments.cell(r, 0)];
    QStringList choices;
    QHash<QString, int> seen;
    for (int r = 0; r < instruments.rowCount(); ++r) {
        const QString name = instruments.cell(r, 0);
        QString range = rowsNamed.value(name) > 1 ? compass(instruments.notes(r)) : QString();
        const QString plain = range.isEmpty() ? name : name + QStringLiteral(" (") + range + QLatin1Char(')');
        // The count is keyed on the full text, so rows whose range is also equal get ", 2", ", 3"
        // from the second on. A row with no range gets only the number, as in "Guitar (2)".
        const int same = ++seen[plain];
        if (same > 1)
            range += (range.isEmpty() ? QString() : QStringLiteral(", ")) + QString::number(same);
        choices << (range.isEmpty() ? name : name + QStringLiteral(" (") + range + QLatin1Char(')'));
    }
    return choices;
}

QString meterReading(const QString& note, double cents, bool inTune, bool stale)
{
    // lround rounds halves away from zero: 0.4 reads "in tune", 0.5 reads "1 cent sharp", and −2.5
    // reads "3 cents flat".
    const long whole = std::lround(cents);
    QString text = note.isEmpty() ? QString() : note + QStringLiteral(", ");
    if (whole == 0)
        text += QStringLiteral("in tune");
    else {
        const long size = std::labs(whole);
        text += QString::number(size) + (size == 1 ? QStringLiteral(" cent ") : QStringLiteral(" cents "))
                + (whole > 0 ? QStringLiteral("sharp") : QStringLiteral("flat"));
        // ", in tune" is added only when the rounded cents are not zero, so "in tune" is never
        // said twice.
        if (inTune)
            text += QStringLiteral(", in tune");
    }
    if (stale)
        text += QStringLiteral(" (faded)");
    return text;
}

QString meterWithoutReading() { return QStringLiteral("No note"); }

} // namespace TunerTexts
