#pragma once
// Reading and writing numbers in texts the same way everywhere, whatever the user's locale.

#include <QString>

#include <optional>

// The number the text starts with (after leading blanks): an optional sign, digits, an optional "." and
// more digits, an optional exponent. 0 when the text starts with no number. Never reads past the text.
double numericValue(QStringView text);

// A whole number written plainly: digits only (after a "+" or "-" where `signed_` allows one), at most
// `mostDigits` of them (so nothing overflows), blanks around left out; none for anything else.
std::optional<int> wholeNumber(QStringView text, int mostDigits = 9, bool signed_ = false);

// `value` as an int, held within the int range (a hand-edited file may hold any number); NaN gives 0.
int intValue(double value);

// `value` with exactly `decimals` digits after a "." (no grouping), as "440.00".
QString fixedText(double value, int decimals);

// A frequency as the user types it: digits with at most one "." among them, then an optional "Hz" (any
// case; blanks around are left out); no sign, exponent or other letters. Its value and how many digits
// stand before and after the point; none when the text is not such a number (a bare "." included).
struct HertzText {
    double value = 0;
    qsizetype wholeDigits = 0;
    qsizetype decimals = 0;
};
std::optional<HertzText> hertzText(QStringView text);
