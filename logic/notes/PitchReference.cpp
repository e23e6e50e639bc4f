#include "logic/notes/PitchReference.h"

#include "logic/text/TextNumbers.h"

namespace PitchReference {

bool read(const QString& text, int* value)
{
    const double v = numericValue(text.left(3));
    if (v < kMin || v > kMax)
        return false;
    *value = static_cast<int>(v);
    return true;
}

QString message() { return QStringLiteral("Frequency must be greater than 397 and less than 446 Hz!"); }

} // namespace PitchReference
