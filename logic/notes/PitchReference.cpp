#include "logic/notes/PitchReference.h"

#include "logic/text/TextNumbers.h"

namespace PitchReference {

std::optional<int> parse(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(u"hz", Qt::CaseInsensitive))
        text = text.chopped(2).trimmed();
    // Digits, then at most one point and more digits: no sign, exponent or other letters.
    qsizetype digits = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++digits;
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    const double v = numericValue(text);
    if (v < kMin || v > kMax)
        return std::nullopt;
    return static_cast<int>(v);
}

QString message() { return QStringLiteral("Frequency must be greater than 397 and less than 446 Hz!"); }

} // namespace PitchReference
