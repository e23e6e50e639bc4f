/*
 * Parses and formats numbers by hand on ASCII digits and ".", so the user's locale never changes
 * them. numericValue() gathers the longest leading number into a plain string for std::from_chars.
 * hertzText() checks the text's shape itself before handing it to numericValue(), and
 * wholeNumber() and intValue() keep their results in int range.
 */
#include "logic/text/TextNumbers.h"

#include <algorithm>

#include <cmath>
#include <limits>
#include <charconv>
#include <string>

double numericValue(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        number += char(text[i++].unicode());
    qsizetype digits = 0;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        number += char(text[i++].unicode());
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            number += char(text[i++].unicode());
            ++digits;
        }
    }
    // A sign or "." without any digit is no number: "-." and ".e5" both give 0.
    if (digits == 0)
        return 0.0;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-'))
            exponent += char(text[j++].unicode());
        qsizetype expDigits = 0;
        // At most six exponent digits are taken, and an "e" with none is left off: "2e" reads as
        // 2, and "1.5e3x" as 1500.
        while (j < n && text[j] >= u'0' && text[j] <= u'9' && expDigits < 6) {
            exponent += char(text[j++].unicode());
            ++expDigits;
        }
        if (expDigits > 0)
            number += exponent;
    }
    // from_chars ignores the C locale, so "." is the decimal point everywhere.
    const char* first = number.c_str();
    // from_chars does not accept a leading "+", so it is stepped over.
    if (*first == '+')
        ++first;
    double value = 0.0;
    const auto result = std::from_chars(first, number.c_str() + number.size(), value);
    // A value beyond double's range, such as "1e400", fails here with result_out_of_range and
    // gives 0.
    if (result.ec != std::errc())
        return 0.0;
    return std::isfinite(value) ? value : 0.0;
}

QString fixedText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

int intValue(double value)
{
    if (std::isnan(value))
        return 0;
    // INT_MAX converts to double exactly, so 3e9 and +infinity both give INT_MAX.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

std::optional<HertzText> hertzText(QStringView text)
{
    text = text.trimmed();
    if (text.endsWith(u"hz", Qt::CaseInsensitive))
        text = text.chopped(2).trimmed();
    HertzText read;
    bool point = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            ++(point ? read.decimals : read.wholeDigits);
        else if (c == u'.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (read.wholeDigits + read.decimals == 0)
        return std::nullopt;
    // The loop has let through only digits and one point. Example: "440.5 Hz" gives 440.5 with 3
    // whole digits and 1 decimal.
    read.value = numericValue(text);
    return read;
}

std::optional<int> wholeNumber(QStringView text, int mostDigits, bool signed_)
{
    text = text.trimmed();
    const qsizetype digitsFrom = signed_ && (text.startsWith(u'-') || text.startsWith(u'+')) ? 1 : 0;
    const QStringView digits = text.mid(digitsFrom);
    if (digits.isEmpty() || digits.size() > mostDigits
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = digits.toInt();
    // Example: "-42" with signed_ gives -42; without it, the "-" fails the digit check and gives
    // none.
    return text.startsWith(u'-') ? -value : value;
}
