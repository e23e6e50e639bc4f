#include "logic/tuner/TunerReference.h"

#include "logic/text/TextNumbers.h"

#include <algorithm>
#include <cmath>

namespace TunerReference {

std::optional<double> parse(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(u"hz", Qt::CaseInsensitive))
        text = text.chopped(2).trimmed();
    qsizetype whole = 0;
    qsizetype decimals = 0;
    bool point = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++(point ? decimals : whole);
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    // "440." and ".5" are numbers, but a bare "." is not; more than one decimal is finer than the step.
    if (whole + decimals == 0 || decimals > kDecimals || whole > 4)
        return std::nullopt;
    const double tenths = std::round(numericValue(text) * 10);
    if (tenths < kMin * 10 || tenths > kMax * 10)
        return std::nullopt;
    return tenths / 10;
}

double normalised(double hz)
{
    if (!std::isfinite(hz))
        return kDefault;
    return std::round(std::clamp(hz, kMin, kMax) * 10) / 10;
}

QString text(double hz) { return fixedText(hz, kDecimals); }

} // namespace TunerReference
