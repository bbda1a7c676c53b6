#pragma once

#include <array>

namespace varnel {

// The figures of one basket line as the stock detail dialog shows them while the user types.
struct LineFigures {
    double discountAmount = 0; // discount amount of the line, not rounded
    double netTotal = 0;     // net line total, rounded
    double netUnitPrice = 0; // net unit price, rounded; 0 for quantity 0
    double unitPriceWithVat = 0;      // VAT-inclusive net unit price, rounded
    double total = 0;          // VAT-inclusive line total, rounded
};

// Applies the discount rates in order, each on what the previous left (rates of 0 or less are
// skipped), then VAT; rounds at the steps where the shown figures are rounded.
LineFigures computeLine(double unitPrice, int quantity, const std::array<double, 4> &rates,
                    double vatRate);

} // namespace varnel
