/*
 * Reads, holds and writes the tuner's A4 reference in tenths of a hertz.
 */
#include "logic/tuner/TunerReference.h"

#include "logic/text/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace TunerReference {

std::optional<double> parse(QStringView text)
{
    // "440." and ".5" are numbers; more than one decimal is finer than the step.
    const std::optional<HertzText> read = hertzText(text);
    if (!read || read->decimals > kDecimals || read->wholeDigits > 4)
        return std::nullopt;
    // Rounding to whole tenths before the range check returns 415.3 as exactly 4153/10.
    const double tenths = std::round(read->value * 10);
    if (tenths < kMin * 10 || tenths > kMax * 10)
        return std::nullopt;
    return tenths / 10;
}

double normalised(double hz)
{
    // NaN or infinity gives 440 rather than one end of the range.
    if (!std::isfinite(hz))
        return kDefault;
    return std::round(std::clamp(hz, kMin, kMax) * 10) / 10;
}

QString text(double hz) { return fixedText(hz, kDecimals); }

} // namespace TunerReference
