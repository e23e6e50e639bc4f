/*
 * Parses Scala scale and keyboard-mapping text into Scale and KeyboardMapping values, then turns a
 * key number into cents and a frequency through them. Reading runs through fileLines, which checks
 * existence and size before SettingsFile::read, and then readScale or readMapping. Those drop "!"
 * lines with contentLines, take each remaining line's first word, and stop at the first bad field
 * with an Error that carries its 1-based line. fits checks a parsed pair against each other.
 * keyCents and keyFrequency both rest on anyKeyCents. Every reader reports through an optional
 * Error pointer and writes nothing through a null one.
 */
#include "logic/tuner/ScalaFile.h"

#include "logic/text/SettingsFile.h"
#include "logic/text/TextNumbers.h"

#include <QFileInfo>

#include <cmath>

namespace ScalaFile {

namespace {

Error at(int line, const QString& why) { return Error{line, why}; }

// The lines that are not comments, with their line numbers (1 for the first).
struct Line {
    int number;
    QString text;
};
// Blank lines are kept here, so readScale can take an empty first line as the description. Numbers
// are positions in the full list: {"! c", "desc", "3"} gives {2, "desc"} and {3, "3"}, so errors
// point at the real line.
QList<Line> contentLines(const QStringList& lines)
{
    QList<Line> kept;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].trimmed().startsWith(u'!'))
            kept.append({i + 1, lines[i]});
    return kept;
}

// The first word of a line: what stands before a blank or a "!" (the rest is a comment).
QString firstWord(const QString& line)
{
    const QString text = line.trimmed();
    qsizetype end = 0;
    // Stops at a blank or a "!": "3/2 ! fifth" gives "3/2" and "701.955!x" gives "701.955". A
    // blank line gives "".
    while (end < text.size() && !text[end].isSpace() && text[end] != u'!')
        ++end;
    return text.left(end);
}

// Only ASCII 0–9, and an empty view is false, so a sign, a blank or "" never passes as a number.
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A whole number from 0 to `max` (at most nine digits are read, so nothing overflows).
std::optional<int> wholeNumberTo(QStringView text, int max)
{
    // A word that fails allDigits never reaches wholeNumber. Too big and not a number both give
    // nullopt, so a caller that must tell them apart tests allDigits again, as readScale does.
    const std::optional<int> value = allDigits(text) ? wholeNumber(text) : std::nullopt;
    if (!value || *value > max)
        return std::nullopt;
    return value;
}

// A pitch line's value in cents, or the reason it is none.
std::optional<double> pitchCents(const QString& word, QString* why)
{
    if (word.isEmpty()) {
        *why = QStringLiteral("a pitch is missing (cents with a '.', or a ratio such as 3/2)");
        return std::nullopt;
    }
    // Any "." makes the word cents, so "3/2." fails here as cents and is not read as a ratio.
    if (word.contains(u'.')) {
        // Cents: an optional sign, digits around one point, at least one digit.
        QStringView body = word;
        if (body.startsWith(u'-') || body.startsWith(u'+'))
            body = body.mid(1);
        const qsizetype point = body.indexOf(u'.');
        const QStringView before = body.left(point);
        const QStringView after = body.mid(point + 1);
        // "-5." (before "5", after ""), ".5" and "5." pass. "." fails on zero digits, "1.2.3"
        // fails because its after part holds a ".", and more than nine digits before the point
        // fail.
        if ((!before.isEmpty() && !allDigits(before)) || (!after.isEmpty() && !allDigits(after))
            || before.size() + after.size() == 0 || before.size() > 9) {
            *why = QStringLiteral("'%1' is not a pitch in cents").arg(word);
            return std::nullopt;
        }
        const double cents = word.toDouble();
        // The negated test also rejects NaN. Exactly 12000.0 passes; 12000.1 fails.
        if (!(std::abs(cents) <= kMaxCents)) {
            *why = QStringLiteral("%1 cents is more than ten octaves from 1/1").arg(word);
            return std::nullopt;
        }
        // Adding 0.0 turns the -0.0 that "-0." reads as into +0.0.
        return cents + 0.0;
    }
    const qsizetype slash = word.indexOf(u'/');
    const QStringView numerator = slash < 0 ? QStringView(word) : QStringView(word).left(slash);
    // A bare whole number such as "2" is read as 2/1.
    const QStringView denominator = slash < 0 ? QStringView(u"1") : QStringView(word).mid(slash + 1);
    // The "-" is checked before allDigits so the message names the sign; a "+" falls through to
    // the not-a-pitch message.
    if (word.startsWith(u'-')) {
        *why = QStringLiteral("a ratio cannot be negative ('%1')").arg(word);
        return std::nullopt;
    }
    if (!allDigits(numerator) || !allDigits(denominator)) {
        *why = QStringLiteral("'%1' is not a pitch (cents with a '.', or a ratio such as 3/2)").arg(word);
        return std::nullopt;
    }
    // Eighteen decimal digits always fit in an unsigned 64-bit value, so toULongLong cannot
    // overflow.
    if (numerator.size() > 18 || denominator.size() > 18) {
        *why = QStringLiteral("the ratio '%1' has more than 18 digits").arg(word);
        return std::nullopt;
    }
    const double n = numerator.toULongLong();
    const double d = denominator.toULongLong();
    // Zero is tested on the parsed value, so "3/00" fails here as well.
    if (d == 0) {
        *why = QStringLiteral("the ratio '%1' divides by zero").arg(word);
        return std::nullopt;
    }
    if (n == 0) {
        *why = QStringLiteral("the ratio '%1' is no pitch (it must be above 0)").arg(word);
        return std::nullopt;
    }
    // For 3/2: 1200 × (log2 3 − log2 2) ≈ 701.955 cents; 2/1 gives 1200.
    const double cents = 1200.0 * (std::log2(n) - std::log2(d));
    // 1024/1 is exactly 12000 cents and passes; 1025/1 fails.
    if (!(std::abs(cents) <= kMaxCents)) {
        *why = QStringLiteral("the ratio '%1' is more than ten octaves from 1/1").arg(word);
        return std::nullopt;
    }
    return cents + 0.0;
}

// Writes the error only through a non-null pointer and returns an empty optional of the caller's
// type, so each check in the readers is a single return.
template <typename T>
std::optional<T> fail(Error* error, Error e)
{
    if (error)
        *error = e;
    return std::nullopt;
}

std::optional<QStringList> fileLines(const QString& path, Error* error)
{
    const QFileInfo info(path);
    // An empty path gets a message of its own so that no empty name is printed.
    if (path.isEmpty() || !info.exists()) {
        if (error)
            *error = at(0, QStringLiteral("%1 does not exist").arg(path.isEmpty() ? QStringLiteral("The file") : path));
        return std::nullopt;
    }
    // Only regular files are size-checked. Anything else that exists, such as a directory, is left
    // to SettingsFile::read and the status check below.
    if (info.isFile() && info.size() > kMaxBytes) {
        if (error)
            *error = at(0, QStringLiteral("%1 is larger than 1 MB: not a tuning file").arg(path));
        return std::nullopt;
    }
    const SettingsFile::ReadResult read = SettingsFile::read(path);
    if (read.status != SettingsFile::ReadResult::Read) {
        // Falls back to a plain "cannot be read" when the read gives no reason.
        if (error)
            *error = at(0, read.error.isEmpty() ? QStringLiteral("%1 cannot be read").arg(path) : read.error);
        return std::nullopt;
    }
    return read.lines;
}
} // namespace

QString Error::text() const { return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(why) : why; }

// cents holds degrees 1…n, so degree d sits at cents[d−1] and within 0 is 1/1. With 12 degrees and
// a 1200-cent period, degree −1 gives −1200 + cents[10] and degree 12 gives 1200 + 0. An empty
// scale returns 0 before any division by zero.
double Scale::degreeCents(int degree) const
{
    const int n = size();
    if (n == 0)
        return 0;
    const int periods = floorDiv(degree, n);
    const int within = floorMod(degree, n);
    return periods * period() + (within == 0 ? 0.0 : cents[within - 1]);
}

std::optional<Scale> readScale(const QStringList& lines, Error* error)
{
    const QList<Line> content = contentLines(lines);
    // At least 1, so an end-of-file error carries a line even for an empty list and prints as
    // "line N:".
    const int lastLine = std::max<int>(1, int(lines.size()));
    if (content.isEmpty())
        return fail<Scale>(error, at(lastLine, QStringLiteral("the file ends before the scale's description")));
    Scale scale;
    // The first non-comment line is the description even when blank; it is not skipped like later
    // blank lines.
    scale.description = content.first().text.trimmed();
    // After the description, blank lines are passed over.
    QList<Line> values;
    for (qsizetype i = 1; i < content.size(); ++i)
        if (!content[i].text.trimmed().isEmpty())
            values.append(content[i]);
    if (values.isEmpty())
        return fail<Scale>(error, at(lastLine, QStringLiteral("the file ends before the number of pitches")));
    const QString countWord = firstWord(values.first().text);
    const std::optional<int> count = wholeNumberTo(countWord, kMaxPitches);
    // allDigits is tested again to tell a count that is too large ("2000 pitches are more than the
    // 1024…") from one that is no number.
    if (!count)
        return fail<Scale>(error, at(values.first().number,
                                     allDigits(countWord)
                                         ? QStringLiteral("%1 pitches are more than the %2 a scale may have")
                                               .arg(countWord)
                                               .arg(kMaxPitches)
                                         : QStringLiteral("'%1' is not a number of pitches").arg(countWord)));
    if (*count == 0)
        return fail<Scale>(error, at(values.first().number, QStringLiteral("a scale needs at least one pitch (its period)")));
    // values[0] is the count, so values[k] is pitch k. Lines after pitch count are ignored.
    for (int k = 1; k <= *count; ++k) {
        if (k >= values.size())
            return fail<Scale>(error, at(lastLine, QStringLiteral("the file ends before pitch %1 of %2").arg(k).arg(*count)));
        QString why;
        const std::optional<double> cents = pitchCents(firstWord(values[k].text), &why);
        if (!cents)
            return fail<Scale>(error, at(values[k].number, why));
        scale.cents.append(*cents);
    }
    // The period is the last pitch, so a last pitch of 1/1 or "-100." fails here, reported at that
    // pitch's line.
    if (!(scale.period() > 0))
        return fail<Scale>(error, at(values[*count].number,
                                     QStringLiteral("the last pitch is the period, where the scale repeats: it must be above 1/1")));
    return scale;
}

std::optional<KeyboardMapping> readMapping(const QStringList& lines, Error* error)
{
    QList<Line> values;
    for (const Line& line : contentLines(lines))
        if (!line.text.trimmed().isEmpty())
            values.append(line);
    const int lastLine = std::max<int>(1, int(lines.size()));
    // what, whole and limit are parallel over the seven header fields. Index 5, the frequency, has
    // no int target and a limit of 0, and is read apart below.
    static const char* const what[] = {"the size of the mapping", "the first key to retune", "the last key to retune",
                                       "the middle key (of degree 0)", "the reference key", "the reference frequency",
                                       "the degree of the formal octave"};
    KeyboardMapping mapping;
    int* const whole[] = {&mapping.size, &mapping.firstKey, &mapping.lastKey, &mapping.middleKey, &mapping.referenceKey,
                          nullptr, &mapping.octaveDegree};
    const int limit[] = {kMaxPitches, 127, 127, 127, 127, 0, kMaxPitches};
    for (int i = 0; i < 7; ++i) {
        if (i >= values.size())
            return fail<KeyboardMapping>(
                error, at(lastLine, QStringLiteral("the file ends before %1").arg(QLatin1String(what[i]))));
        const QString word = firstWord(values[i].text);
        if (i == 5) {
            bool ok = false;
            const double hz = word.toDouble(&ok);
            if (!ok || !(hz > 0) || !(hz <= 100000.0) || word.contains(u'x', Qt::CaseInsensitive))
                return fail<KeyboardMapping>(
                    error, at(values[i].number,
                              QStringLiteral("'%1' is not a reference frequency in Hz (above 0, at most 100000)").arg(word)));
            mapping.referenceFrequency = hz;
            continue;
        }
        const std::optional<int> value = wholeNumberTo(word, limit[i]);
        if (!value)
            return fail<KeyboardMapping>(error, at(values[i].number, QStringLiteral("'%1' is not %2 (a whole number from 0 to %3)")
                                                                         .arg(word, QLatin1String(what[i]))
                                                                         .arg(limit[i])));
        *whole[i] = *value;
    }
    // Equal first and last keys are allowed: a single retuned key.
    if (mapping.lastKey < mapping.firstKey)
        return fail<KeyboardMapping>(error, at(values[2].number, QStringLiteral("the last key to retune, %1, is below the first, %2")
                                                                     .arg(mapping.lastKey)
                                                                     .arg(mapping.firstKey)));
    // Entry k stands at values[7 + k]; lines past the last entry are ignored.
    for (int k = 0; k < mapping.size; ++k) {
        const qsizetype i = 7 + k;
        if (i >= values.size()) {
            mapping.degrees.append(-1); // entries left out at the end are unmapped
            continue;
        }
        const QString word = firstWord(values[i].text);
        if (word.compare(QLatin1String("x"), Qt::CaseInsensitive) == 0) {
            mapping.degrees.append(-1);
            continue;
        }
        // Degrees are checked against the scale only later, in fits; here the bound is
        // kMaxPitches.
        const std::optional<int> degree = wholeNumberTo(word, kMaxPitches);
        if (!degree)
            return fail<KeyboardMapping>(
                error, at(values[i].number, QStringLiteral("'%1' is not a scale degree (a whole number from 0 to %2) nor 'x'")
                                                .arg(word)
                                                .arg(kMaxPitches)));
        mapping.degrees.append(*degree);
    }
    return mapping;
}

std::optional<Scale> readScaleFile(const QString& path, Error* error)
{
    const std::optional<QStringList> lines = fileLines(path, error);
    // readScale runs only when the file was read; otherwise fileLines has already set the error.
    return lines ? readScale(*lines, error) : std::nullopt;
}

std::optional<KeyboardMapping> readMappingFile(const QString& path, Error* error)
{
    const std::optional<QStringList> lines = fileLines(path, error);
    return lines ? readMapping(*lines, error) : std::nullopt;
}

namespace {
// The key's pitch, first and last key not taken into account.
std::optional<double> anyKeyCents(const Scale& scale, const KeyboardMapping& mapping, int key)
{
    // Size 0 uses the offset as the degree: with middle key 60, key 61 plays degree 1. Otherwise,
    // with size 12, key 47 gives offset −13, entry floorMod = 11 and −2 octaves, so −2 × octave +
    // degree cents.
    const int offset = key - mapping.middleKey;
    if (mapping.size == 0)
        return scale.degreeCents(offset);
    const int degree = mapping.degrees.value(floorMod(offset, mapping.size), -1);
    if (degree < 0)
        return std::nullopt;
    const double octave = mapping.octaveDegree == 0 ? scale.period() : scale.degreeCents(mapping.octaveDegree);
    return floorDiv(offset, mapping.size) * octave + scale.degreeCents(degree);
}
} // namespace

bool fits(const Scale& scale, const KeyboardMapping& mapping, QString* why)
{
    const auto no = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // A degree equal to the scale's size is allowed: it is the period. Unmapped entries (−1) pass.
    if (mapping.octaveDegree > scale.size())
        return no(QStringLiteral("the mapping's octave is degree %1, but the scale has %2 degrees")
                      .arg(mapping.octaveDegree)
                      .arg(scale.size()));
    for (const int degree : mapping.degrees)
        if (degree > scale.size())
            return no(QStringLiteral("the mapping plays degree %1, but the scale has %2 degrees").arg(degree).arg(scale.size()));
    // The formal octave is used only when the mapping has a size, so only then must it rise above
    // 1/1.
    if (mapping.size > 0 && !((mapping.octaveDegree == 0 ? scale.period() : scale.degreeCents(mapping.octaveDegree)) > 0))
        return no(QStringLiteral("the mapping's octave, degree %1, is no interval above 1/1").arg(mapping.octaveDegree));
    // The reference key is tested without first…last, as keyFrequency reads it.
    if (!anyKeyCents(scale, mapping, mapping.referenceKey))
        return no(QStringLiteral("the reference key %1 is mapped to no degree").arg(mapping.referenceKey));
    return true;
}

std::optional<double> keyCents(const Scale& scale, const KeyboardMapping& mapping, int key, bool withinRange)
{
    if (withinRange && (key < mapping.firstKey || key > mapping.lastKey))
        return std::nullopt;
    return anyKeyCents(scale, mapping, key);
}

std::optional<double> keyFrequency(const Scale& scale, const KeyboardMapping& mapping, int key)
{
    const std::optional<double> cents = keyCents(scale, mapping, key);
    // The reference goes through anyKeyCents, so a reference key outside first…last still sets the
    // pitch. With size 0, middle 60 and a 12-tone equal scale, key 81 gives 2100 cents against 900
    // for key 69, so 440 × 2 = 880 Hz.
    const std::optional<double> reference = anyKeyCents(scale, mapping, mapping.referenceKey);
    if (!cents || !reference)
        return std::nullopt;
    return mapping.referenceFrequency * std::exp2((*cents - *reference) / 1200.0);
}

// Every other field keeps the struct's defaults: size 0 (each key the next degree), keys 0…127,
// reference key 69 and the scale's period as octave.
KeyboardMapping linearMapping(int middleKey, double reference)
{
    KeyboardMapping mapping;
    mapping.middleKey = middleKey;
    mapping.referenceFrequency = reference;
    return mapping;
}

} // namespace ScalaFile
