/*
 * Turns prices, quantities and percentage rates into whole-kuruş integers, and formats amounts and
 * rate chains as Turkish text. Rates become hundredths of a percent. Chained factors are
 * multiplied into one __int128 numerator and one denominator, and divideRounded rounds once at the
 * end. lineAmounts derives every line amount this way, and lineAmountsOf first reads its doubles
 * through decimalUnits.
 */
#include "money.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace varnel {

namespace {

constexpr __int128 kWhole = 10000; // 100 % in hundredths of a percent

// llround rounds half away from zero, so 12.5 becomes 1250 and 0.004 becomes 0.
__int128 hundredthsOfPercent(double percent) {
    return static_cast<__int128>(std::llround(percent * 100.0));
}

// Rounds num/den half away from zero on the magnitude, for a positive den: 250/100 gives
// (500+100)/200 = 3, and -250/100 gives -3.
std::int64_t divideRounded(__int128 num, __int128 den) {
    const bool negative = num < 0;
    const __int128 magnitude = negative ? -num : num;
    const __int128 q = (2 * magnitude + den) / (2 * den);
    return static_cast<std::int64_t>(negative ? -q : q);
}

} // namespace

std::int64_t discountedCents(std::int64_t baseCents, const DiscountChain &ratesPercent) {
    __int128 num = baseCents;
    __int128 den = 1;
    // Every rate adds a factor, including a negative one. The chain {40,10,0,0} on 10000 gives
    // 10000·6000·9000·10000·10000 over 10000^4 = 5400.
    for (double rate : ratesPercent) {
        num *= kWhole - hundredthsOfPercent(rate);
        den *= kWhole;
    }
    return divideRounded(num, den);
}

std::int64_t withVatCents(std::int64_t netCents, double vatPercent) {
    // 1000 cents at 18 % gives 1000·11800/10000 = 1180.
    return divideRounded(
        static_cast<__int128>(netCents) * (kWhole + hundredthsOfPercent(vatPercent)), kWhole);
}

std::optional<std::int64_t> decimalUnits(double value, int digits) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15 || digits < 0 || digits > 6)
        return std::nullopt;
    // Far below the smallest unit: also keeps the fixed text of tiny values short.
    if (std::fabs(value) < 1e-7)
        return 0;
    // The checks above keep the fixed text of any accepted magnitude well inside 128 bytes.
    char buffer[128];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // which is why 2.345 comes out as "2.345".
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                         std::chars_format::fixed);
    if (ec != std::errc())
        return std::nullopt;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    std::int64_t units = 0;
    for (char c : whole)
        units = units * 10 + (c - '0');
    // Digits past the end of the fraction count as 0. For 2.345 with two digits, units goes 2, 23,
    // 234.
    for (int i = 0; i < digits; ++i)
        units = units * 10 + (static_cast<std::size_t>(i) < fraction.size() ? fraction[i] - '0' : 0);
    // Only the first dropped digit decides: the '5' in "2.345" lifts 234 to 235. The sign is put
    // back afterwards, so rounding is away from zero.
    if (static_cast<std::size_t>(digits) < fraction.size() && fraction[digits] >= '5')
        ++units;
    return value < 0 ? -units : units;
}

LineAmounts lineAmounts(std::int64_t unitPriceCents, std::int64_t quantityThousandths,
                        const DiscountChain &ratesPercent, double vatPercent) {
    constexpr __int128 kThousand = 1000;
    // Gross stays scaled by 1000 so that the discounts start from the exact product: 1999 cents ×
    // 2500 thousandths gives 4997500.
    const __int128 grossTimesThousand = static_cast<__int128>(unitPriceCents) * quantityThousandths;
    __int128 num = grossTimesThousand;
    __int128 den = kThousand;
    for (double rate : ratesPercent) {
        const __int128 h = hundredthsOfPercent(rate);
        // Unlike in discountedCents, a rate that rounds to 0 or below adds no factor.
        if (h <= 0)
            continue;
        num *= kWhole - h;
        den *= kWhole;
    }
    LineAmounts a;
    // Continuing with {10,0,0,0} and 20 % VAT gives gross 4998, net 4497.75 → 4498, discount 500,
    // net unit 1799, VAT 899.6 → 900 and total 5398.
    a.grossCents = divideRounded(grossTimesThousand, kThousand);
    a.netCents = divideRounded(num, den);
    a.discountCents = a.grossCents - a.netCents;
    // With quantity 0, netUnitCents stays 0, and so does netUnitWithVatCents.
    if (quantityThousandths != 0)
        a.netUnitCents = divideRounded(static_cast<__int128>(a.netCents) * kThousand,
                                       quantityThousandths);
    // VAT is taken from the already rounded net, so the total is exactly net plus VAT.
    a.vatCents = divideRounded(static_cast<__int128>(a.netCents) * hundredthsOfPercent(vatPercent),
                               kWhole);
    a.totalCents = a.netCents + a.vatCents;
    a.netUnitWithVatCents = withVatCents(a.netUnitCents, vatPercent);
    return a;
}

std::optional<LineAmounts> lineAmountsOf(double unitPrice, double quantity,
                                         const DiscountChain &ratesPercent, double vatPercent) {
    const auto price = priceCentsOf(unitPrice);
    const auto thousandths = quantityThousandthsOf(quantity);
    if (!price || !thousandths)
        return std::nullopt;
    return lineAmounts(*price, *thousandths, ratesPercent, vatPercent);
}

std::string turkishAmount(std::int64_t cents) {
    // Unsigned, so the most negative amount has a magnitude too.
    const std::uint64_t magnitude =
        cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    const std::string whole = std::to_string(magnitude / 100);
    std::string text = cents < 0 ? "-" : "";
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // A '.' goes before each digit that has a multiple of three digits to its right, so
        // "12450" becomes "12.450".
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += '.';
        text += whole[i];
    }
    const auto kurus = static_cast<int>(magnitude % 100);
    text += ',';
    // There are always two kuruş digits, so 5 cents gives "0,05".
    text += static_cast<char>('0' + kurus / 10);
    text += static_cast<char>('0' + kurus % 10);
    return text;
}

std::string discountText(const DiscountChain &ratesPercent) {
    std::string text;
    for (double rate : ratesPercent) {
        const auto h = static_cast<long long>(hundredthsOfPercent(rate));
        // Zero rates are dropped, so {40,0,10,0} gives "%40+%10".
        if (h == 0)
            continue;
        if (!text.empty())
            text += '+';
        text += '%';
        text += std::to_string(h / 100);
        // The second fraction digit is dropped when it is 0: 12.5 gives "%12,5" and 7.25 gives
        // "%7,25".
        if (const long long frac = h % 100; frac != 0) {
            text += ',';
            text += static_cast<char>('0' + frac / 10);
            if (frac % 10 != 0)
                text += static_cast<char>('0' + frac % 10);
        }
    }
    return text;
}

} // namespace varnel
