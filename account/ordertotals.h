#pragma once

#include "server/datatable.h"

#include <QString>

namespace varnel {

// The "Tutar" box of an order or of a balance list: every line counts, and the tax is a fixed
// 18 % estimate on the whole, not the lines' own tax columns.
struct OrderTotals {
    double total = 0;      // Σ TUTAR
    double discount = 0;   // Σ INDIRIMTUTAR
    double subtotal = 0;   // total − discount
    double tax = 0;        // 18 % of subtotal
    double grandTotal = 0; // subtotal + tax
};

inline constexpr double kEstimatedTaxFactor = 1.18;

// Sums all lines in table order, each running sum rounded to the kuruş after every line as
// the basket's totals are.
OrderTotals sumOrderLines(const DataTable &lines);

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
