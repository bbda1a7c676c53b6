#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace varnel {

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

// A number as whole units of 10^-digits (digits 0…6), read from its shortest decimal text so that
// a typed 2.345 becomes 235 kuruş although the double lies just below 2.345; half away from
// zero. nullopt when the value is not finite or its magnitude is 10^15 or more.
std::optional<std::int64_t> decimalUnits(double value, int digits);

// A unit price as the basket keeps it (whole kuruş) and a quantity (thousandths), read from
// the values a line is sent with; nullopt as decimalUnits.
inline std::optional<std::int64_t> priceCentsOf(double lira) { return decimalUnits(lira, 2); }
inline std::optional<std::int64_t> quantityThousandthsOf(double quantity) {
    return decimalUnits(quantity, 3);
}

// One basket line, the one routine the server stores and the stock detail dialog shows. The
// discount rates are applied in order to what the previous ones left; a rate of 0 or less is
// skipped. Each amount is rounded to the kuruş once, from the exact value.
struct LineAmounts {
    std::int64_t grossCents = 0;    // unit price × quantity
    std::int64_t netCents = 0;      // gross less the discount chain
    std::int64_t discountCents = 0; // gross − net, so the gross total less the discounts is the net total
    std::int64_t netUnitCents = 0;  // net / quantity; 0 without a quantity
    std::int64_t vatCents = 0;      // VAT on net
    std::int64_t totalCents = 0;    // net + VAT
    std::int64_t netUnitWithVatCents = 0; // the net unit price with its VAT
};
LineAmounts lineAmounts(std::int64_t unitPriceCents, std::int64_t quantityThousandths,
                        const DiscountChain &ratesPercent, double vatPercent);
// The same from the values a line is sent with; nullopt when the price or the quantity has
// no value in kuruş or thousandths.
std::optional<LineAmounts> lineAmountsOf(double unitPrice, double quantity,
                                         const DiscountChain &ratesPercent, double vatPercent);

// An amount as Turkish texts write it: "." between thousands, "," before the kuruş
// ("12.450,75", "-0,05").
std::string turkishAmount(std::int64_t cents);

inline double centsToLira(std::int64_t cents) {
    return static_cast<double>(cents) / 100.0;
}

} // namespace varnel
