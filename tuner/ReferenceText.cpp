#include "tuner/ReferenceText.h"

#include "mainwindow/PitchReference.h"

namespace ReferenceText {

std::optional<int> parseReferenceHz(const QString& text)
{
    const QString number = text.trimmed();
    // Digits only: no sign, no fraction, no exponent, no letters after the number.
    if (number.isEmpty() || number.size() > 9)
        return std::nullopt;
    for (const QChar c : number)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = number.toInt();
    if (value < PitchReference::kMin || value > PitchReference::kMax)
        return std::nullopt;
    return value;
}

} // namespace ReferenceText
