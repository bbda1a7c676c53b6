#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace varnel::store {

// Prices are kept as whole kuruş (cents). Discount and VAT rates are percentages; they are
// taken to hundredths of a percent so the arithmetic below is exact integer arithmetic and
// rounds half away from zero only once, at the end (2.345 TL becomes 2.35 TL).
using DiscountChain = std::array<double, 4>;

// The price after each rate of the chain was applied to what the previous ones left.
std::int64_t discountedCents(std::int64_t baseCents, const DiscountChain &ratesPercent);

// The price with VAT added.
std::int64_t withVatCents(std::int64_t netCents, double vatPercent);

// "%40+%10+%5": the non-zero rates in order, a decimal comma where a rate has a fraction;
// empty when there is no discount.
std::string discountText(const DiscountChain &ratesPercent);

inline double centsToLira(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

} // namespace varnel::store
