/*
 * Reads the A4 reference with hertzText; unread text or a value outside kMin … kMax gives nothing,
 * and the value is truncated.
 */
#include "logic/notes/PitchReference.h"

#include "logic/text/TextNumbers.h"

namespace PitchReference {

std::optional<int> parse(QStringView text)
{
    const std::optional<HertzText> read = hertzText(text);
    if (!read || read->value < kMin || read->value > kMax)
        return std::nullopt;
    return static_cast<int>(read->value);
}

QString message() { return QStringLiteral("Frequency must be greater than 397 and less than 446 Hz!"); }

} // namespace PitchReference
