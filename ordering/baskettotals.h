#pragma once

#include "server/datatable.h"

namespace varnel {

// The totals box of the basket: money of the lines marked for ordering.
struct BasketTotals {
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
BasketTotals sumMarkedLines(const DataTable &lines);

} // namespace varnel
