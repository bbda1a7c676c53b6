#pragma once

#include <QString>

namespace varnel {

// Display format of amounts in the grids: thousands grouped, always two decimals.
constexpr const char *kAmountFormat = "#,###,##0.00";

// `x` in kAmountFormat with Turkish separators: 1234567.891 -> "1.234.567,89", -2.346 -> "-2,35".
// Rounds as roundToCents does, so what is shown is what roundToCents returns. NaN and infinities are
// written as QLocale writes them.
QString formatAmount(double x);

// `x` rounded to two decimals, half away from zero, on the shortest decimal text that reads
// back as `x` (the number as a person reads it): 2.345 -> 2.35, 1.005 -> 1.01, -1.005 -> -1.01.
// The result is the double nearest to the two-decimal text, never -0.0; NaN and infinities
// come back unchanged. Exact for every double whose shortest text has at most 15 significant
// digits; from 2^53/100 (about 9e13) up, the two-decimal text itself may have no exact double
// and the nearest one is returned (1e15 + 0.125 stays as it is).
double roundToCents(double x);

} // namespace varnel
