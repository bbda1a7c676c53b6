#pragma once

#include <array>
#include <optional>

namespace varnel {

// The figures of one basket line as the stock detail dialog shows them while the user types:
// the server's own line amounts, so the dialog shows what the basket will hold.
struct LineFigures {
    double discountAmount = 0;   // gross less net
    double netTotal = 0;         // net line total
    double netUnitPrice = 0;     // net total / quantity; 0 for quantity 0
    double unitPriceWithVat = 0; // the net unit price with its VAT
    double total = 0;            // net total + VAT on the net total
};

// The unit price is taken to the kuruş as the server takes it; rates of 0 or less are skipped.
// nullopt when the price or the quantity has no value the server could store.
std::optional<LineFigures> computeLine(double unitPrice, int quantity,
                                       const std::array<double, 4> &rates, double vatRate);

} // namespace varnel
