#pragma once

#include <QString>

namespace varnel {

// "#,###,##00.00": the amount format with at least two digits before the decimal separator
// (5 → "05,00"), as the grand total of these windows is written.
QString formatTwoDigitAmount(double x);

// The price change dialog's figures: the net price after one discount rate (a rate of 0 or
// less leaves the price) and that net with the 18 % VAT, neither rounded.
struct NetPrice {
    double net = 0;
    double withVat = 0;
};
NetPrice netPriceOf(double price, double rate);

// A new price and rate the server can take: a price above 0, a rate from 0 to 100.
bool acceptablePriceChange(double price, double rate);

} // namespace varnel
