/*
 * Does the kuruş arithmetic in 128-bit integers. Each rate becomes hundredths of a percent, and
 * each discount multiplies the numerator by the share it leaves while the denominator grows by
 * 10000. A single rounding division at the end gives whole kuruş.
 */
#include "money.h"

#include <cmath>

namespace varnel::store {

namespace {

constexpr __int128 kWhole = 10000; // 100 % in hundredths of a percent

__int128 hundredthsOfPercent(double percent) {
    return static_cast<__int128>(std::llround(percent * 100.0));
}

std::int64_t divideRounded(__int128 num, __int128 den) {
    const bool negative = num < 0;
    const __int128 magnitude = negative ? -num : num;
    // Rounds half away from zero by computing (2·|num| + den) / (2·den) and restoring the sign:
    // 5/2 gives 12/4 = 3 and −5/2 gives −3, while 7/3 gives 17/6 = 2.
    const __int128 q = (2 * magnitude + den) / (2 * den);
    return static_cast<std::int64_t>(negative ? -q : q);
}

} // namespace

std::int64_t discountedCents(std::int64_t baseCents, const DiscountChain &ratesPercent) {
    __int128 num = baseCents;
    __int128 den = 1;
    for (double rate : ratesPercent) {
        num *= kWhole - hundredthsOfPercent(rate);
        den *= kWhole;
    }
    return divideRounded(num, den);
}

std::int64_t withVatCents(std::int64_t netCents, double vatPercent) {
    return divideRounded(
        static_cast<__int128>(netCents) * (kWhole + hundredthsOfPercent(vatPercent)), kWhole);
}

std::string discountText(const DiscountChain &ratesPercent) {
    std::string text;
    for (double rate : ratesPercent) {
        const auto h = static_cast<long long>(hundredthsOfPercent(rate));
        if (h == 0)
            continue;
        if (!text.empty())
            text += '+';
        text += '%';
        text += std::to_string(h / 100);
        // A fraction is written with one digit when its second digit is zero: 12.5 gives h = 1250
        // and "%12,5", while 7.25 gives 725 and "%7,25".
        if (const long long frac = h % 100; frac != 0) {
            text += ',';
            text += static_cast<char>('0' + frac / 10);
            if (frac % 10 != 0)
                text += static_cast<char>('0' + frac % 10);
        }
    }
    return text;
}

} // namespace varnel::store
