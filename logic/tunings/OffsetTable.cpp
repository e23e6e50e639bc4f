/*
 * Builds the offset window's note list and its table of cent ratios, and computes a note pulled by
 * a signed number of cents from those texts. The window passes the item text, the sign text and
 * the ratio rows back in.
 */
#include "logic/tunings/OffsetTable.h"

#include "logic/notes/NoteTable.h"
#include "logic/text/TextNumbers.h"

#include <cmath>
#include <cstdlib>

namespace OffsetTable {

namespace {
// A3 is one octave below A4, twelve rows up the note table.
constexpr int kA3Row = NoteTable::kA4Row - 12;
constexpr int kLabelWidth = 5;
constexpr int kFrequencyWidth = 7;

// "A3", "B", "A#/Bb": the A carries its octave, the black keys both their names.
QString label(int noteRow)
{
    const QString name = NoteTable::noteName(noteRow); // "A3", "B3", "A#3 / Bb3"
    if (name.contains(u'#')) {
        const QStringList both = name.split(QStringLiteral(" / "));
        // "A#3 / Bb3" becomes "A#" + '/' + "Bb" = "A#/Bb". Other notes other than A keep only
        // their letter: "C4" gives "C".
        return both.value(0).left(2) + u'/' + both.value(1).left(2);
    }
    return name.startsWith(u'A') ? name : name.left(1);
}
} // namespace

QStringList namedNotes()
{
    QStringList items;
    for (int k = 0; k < kNamedNotes; ++k) {
        const int row = kA3Row + k;
        items << label(row).rightJustified(kLabelWidth) + u' ' + NoteTable::frequencyText(row).rightJustified(kFrequencyWidth);
    }
    return items;
}

double baseFrequency(const QString& item) { return numericValue(QStringView(item).right(kFrequencyWidth).trimmed()); }

QList<RatioRow> ratioRows()
{
    QList<RatioRow> rows;
    // One hundred rows; row n − 1 holds n cents, so pulledFrequency can index it directly.
    for (int n = 1; n <= kMaxCents; ++n)
        rows.append({QString::number(n), QString::number(std::pow(2.0, n / 1200.0), 'g', 17)});
    return rows;
}

QString signText(int count)
{
    if (count > 0)
        return QStringLiteral("+ ");
    if (count < 0)
        return QStringLiteral("- ");
    return {};
}

QString countText(int count, const QString& sign) { return sign + QString::number(std::abs(count)); }

double pulledFrequency(double base, int count, const QString& sign, const QList<RatioRow>& rows)
{
    const bool up = sign == QLatin1String("+ ");
    const bool down = sign == QLatin1String("- ");
    double ratio = 0.0;
    if (down) {
        // The row of |count| cents.
        const qsizetype row = std::abs(qsizetype(count) + 1);
        if (row < rows.size())
            ratio = numericValue(rows[row].ratio);
    } else {
        // Any other sign searches the rows by their cents value: +12 finds ratio 2^(12/1200),
        // about 1.0069556, and 440 becomes about 443.06.
        for (const RatioRow& r : rows) {
            if (numericValue(r.cents) == count) {
                ratio = numericValue(r.ratio);
                break;
            }
        }
    }
    // An empty sign returns the base as it is, whatever the count.
    if (sign.isEmpty())
        return base;
    if (up)
        return base * ratio;
    // 440 at "- " and −12 gives 440 ÷ 1.0069556, about 436.96.
    if (down && ratio != 0.0)
        return base / ratio;
    return 0.0;
}

QString frequencyText(double frequency) { return fixedText(frequency, 2); }

} // namespace OffsetTable
