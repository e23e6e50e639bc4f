// "The number the text starts with": any text, in UTF-8 or as raw UTF-16, gives a finite number and
// never a crash, and a number written by fixedText reads back as itself.
#include "logic/text/TextNumbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString utf8 = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const double value = numericValue(utf8);
    if (!std::isfinite(value))
        std::abort();

    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        utf16[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    if (!std::isfinite(numericValue(utf16)))
        std::abort();

    // Written with two decimals and read again, a value moves by at most the rounding.
    const double back = numericValue(fixedText(value, 2));
    if (std::abs(back - value) > 0.005 + std::abs(value) * 1e-12)
        std::abort();
    return 0;
}
