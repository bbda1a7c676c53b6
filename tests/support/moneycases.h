#pragma once

// Basket lines worked out by hand, for the server's stored line and the stock detail dialog's
// figures alike: both must show the same kuruş. Every amount is rounded to the kuruş once, half
// away from zero, from the exact value; the unit price is taken to the kuruş first.

#include <array>
#include <cstdint>

namespace varnel::test {

struct MoneyCase {
    const char *name;
    double unitPrice; // as the dialog holds it and the line is sent
    int quantity;
    std::array<double, 4> rates;
    double vat;
    // Expected, in kuruş.
    std::int64_t gross;          // price × quantity
    std::int64_t discount;       // gross − net
    std::int64_t net;            // after the rates, each on what the previous left
    std::int64_t netUnit;        // net / quantity
    std::int64_t vatAmount;      // net × vat
    std::int64_t total;          // net + vatAmount
    std::int64_t netUnitWithVat; // netUnit × (1 + vat), the dialog's "KDV Dahil"
};

inline constexpr MoneyCase kMoneyCases[] = {
    // 7.35; VAT 1.323 → 1.32; 8.67. Unit 1.05 · 1.18 = 1.239 → 1.24 (1.24 · 7 would be 8.68).
    {"1,05 x 7 at 18 %", 1.05, 7, {0, 0, 0, 0}, 18, 735, 0, 735, 105, 132, 867, 124},
    // 99.99 · 0.97 = 96.9903 → 96.99; unit 32.33; VAT 9.699 → 9.70; 106.69.
    // Unit with VAT 32.33 · 1.1 = 35.563 → 35.56 (35.56 · 3 would be 106.68).
    {"33,33 x 3 less 3 % at 10 %", 33.33, 3, {3, 0, 0, 0}, 10, 9999, 300, 9699, 3233, 970, 10669,
     3556},
    // 200 → 180 → 171; unit 85.5; VAT 30.78; 201.78; 85.5 · 1.18 = 100.89.
    {"2 x 100 less 10+5 at 18 %", 100.00, 2, {10, 5, 0, 0}, 18, 20000, 2900, 17100, 8550, 3078,
     20178, 10089},
    // 4.69 · 0.5 = 2.345 → 2.35; VAT 0.47; 2.82.
    {"half a kurus of discount rounds up", 4.69, 1, {50, 0, 0, 0}, 20, 469, 234, 235, 235, 47, 282,
     282},
    // VAT 10.25 · 0.18 = 1.845 → 1.85; 12.10; unit 10.25 · 1.18 = 12.095 → 12.10.
    {"half a kurus of VAT rounds up", 10.25, 1, {0, 0, 0, 0}, 18, 1025, 0, 1025, 1025, 185, 1210,
     1210},
    // 1000 · 0.9⁴ = 656.10; VAT 131.22; 787.32.
    {"four rates of 10 %", 1000.00, 1, {10, 10, 10, 10}, 20, 100000, 34390, 65610, 65610, 13122,
     78732, 78732},
    // 1498 · 0.7 = 1048.60; · 0.9 = 943.74; · 0.95 = 896.553; · 0.97 = 869.65641 → 869.66;
    // unit 434.83; VAT 8.6966 → 8.70; 878.36; unit with VAT 439.1783 → 439.18.
    {"four rates at 1 % VAT", 749.00, 2, {30, 10, 5, 3}, 1, 149800, 62834, 86966, 43483, 870,
     87836, 43918},
    // 799.60 · 0.875 = 699.65; unit 174.9125 → 174.91; VAT 139.93; 839.58;
    // unit with VAT 209.892 → 209.89.
    {"a rate with a fraction", 199.90, 4, {12.5, 0, 0, 0}, 20, 79960, 9995, 69965, 17491, 13993,
     83958, 20989},
    // 0.21 · 0.5 = 0.105 → 0.11; unit 0.0367 → 0.04; VAT 0.022 → 0.02; 0.13;
    // unit with VAT 0.048 → 0.05.
    {"a net unit price that rounds", 0.07, 3, {50, 0, 0, 0}, 20, 21, 10, 11, 4, 2, 13, 5},
    // The price is taken to the kuruş first: 12.345 → 12.35; 24.70; VAT 4.94; 29.64.
    {"a price with three decimals", 12.345, 2, {0, 0, 0, 0}, 20, 2470, 0, 2470, 1235, 494, 2964,
     1482},
};

} // namespace varnel::test
