#pragma once

#include "server/datatable.h"

namespace varnel {

// The totals box of the basket, of an order and of a balance list: sums of the lines' own
// amounts, so every window shows what the store holds.
struct LineTotals {
    double total = 0;  // Σ TUTAR
    double discount = 0; // Σ INDIRIMTUTAR
    double subtotal = 0;     // total − discount
    double tax = 0;   // Σ VERGITUTARI
    double grandTotal = 0;   // subtotal + tax

    // The discount and tax rows are shown only above one lira.
    bool showDiscount() const { return discount > 1; }
    bool showTax() const { return tax > 1; }
};

// Sums the lines whose SEC is 1 in table order, rounding each running sum to the kuruş after
// every line as the server does, so the box shows what the order will carry.
LineTotals sumMarkedLines(const DataTable &lines);

// The same over every line: an order's lines or a balance list.
LineTotals sumAllLines(const DataTable &lines);

} // namespace varnel
