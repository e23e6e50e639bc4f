#pragma once
// Reading and writing numbers in texts the same way everywhere, whatever the user's locale.

#include <QString>

// The number the text starts with (after leading blanks): an optional sign, digits, an optional "." and
// more digits, an optional exponent. 0 when the text starts with no number. Never reads past the text.
double numericValue(QStringView text);

// `value` as an int, held within the int range (a hand-edited file may hold any number); NaN gives 0.
int intValue(double value);

// `value` with exactly `decimals` digits after a "." (no grouping), as "440.00".
QString fixedText(double value, int decimals);
