#pragma once

#include <array>

namespace varnel {

// The figures of one basket line as the stock detail dialog shows them while the user types.
struct SatirHesabi {
    double indirimTutari = 0; // discount amount of the line, not rounded
    double netToplam = 0;     // net line total, rounded
    double netBirimFiyat = 0; // net unit price, rounded; 0 for quantity 0
    double kdvDahil = 0;      // VAT-inclusive net unit price, rounded
    double tutar = 0;         // VAT-inclusive line total, rounded
};

// Applies the discount rates in order, each on what the previous left (rates of 0 or less are
// skipped), then VAT; rounds at the steps where the shown figures are rounded.
SatirHesabi Hesapla(double birimFiyat, int adet, const std::array<double, 4> &oranlar,
                    double kdvOrani);

} // namespace varnel
