/*
 * Checks the kuruş arithmetic of the money helpers through value-parameterized gtest tables. The
 * tables cover a chain of up to four discount rates and its display text, VAT on a net amount,
 * every amount of a basket line, rounding a double to a fixed number of decimal units, and the
 * Turkish display of an amount. Amounts are whole kuruş in int64, quantities are in thousandths,
 * and every expected value rounds halves away from zero. Each case struct has an operator<< so
 * that gtest names a failing row instead of dumping its bytes.
 */
#include "server/money.h"

#include <gtest/gtest.h>

#include <limits>

namespace varnel {
namespace {

struct DiscountCase {
    std::int64_t baseCents;
    // The rates are percents applied in order, each to what the rates before it left.
    DiscountChain rates;
    std::int64_t netCents;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const DiscountCase &c) {
    return os << c.baseCents << " less " << c.text;
}

class DiscountTest : public ::testing::TestWithParam<DiscountCase> {};

// 3 less 50 % is 1.5 and goes to 2, while -469 goes to -235, so halves move away from zero rather
// than upward.
TEST_P(DiscountTest, AppliesEachRateToTheRemainderAndRoundsHalfAwayFromZero) {
    const DiscountCase &c = GetParam();
    EXPECT_EQ(discountedCents(c.baseCents, c.rates), c.netCents);
    // The text joins the nonzero rates with + in the order given, writes a decimal comma for a
    // fractional rate, and is empty when no rate applies.
    EXPECT_EQ(discountText(c.rates), c.text);
}

// The 40+10+5+5 row shows that the chain is not rounded to the kuruş between rates. Exactly, it
// gives 601.633575 and so 60163, while rounding 633.2985 to 633.30 first would give 601.635 and so
// 60164.
INSTANTIATE_TEST_SUITE_P(Table, DiscountTest,
                         ::testing::Values(
                             // 4.69 less 50 % is 2.345: half a kuruş goes up.
                             DiscountCase{469, {50, 0, 0, 0}, 235, "%50"},
                             // 1234.50 · 0.60 · 0.90 · 0.95 = 633.2985
                             DiscountCase{123450, {40, 10, 5, 0}, 63330, "%40+%10+%5"},
                             DiscountCase{123450, {40, 10, 5, 5}, 60163, "%40+%10+%5+%5"},
                             // 899.90 · 0.95 = 854.905
                             DiscountCase{89990, {0, 0, 0, 5}, 85491, "%5"},
                             DiscountCase{2500000, {50, 15, 5, 5}, 958906, "%50+%15+%5+%5"},
                             DiscountCase{10000, {12.5, 0, 0, 0}, 8750, "%12,5"},
                             DiscountCase{10000, {0, 10, 0, 2.5}, 8775, "%10+%2,5"},
                             DiscountCase{10000, {7.25, 0, 0, 0}, 9275, "%7,25"},
                             DiscountCase{1, {50, 0, 0, 0}, 1, "%50"},
                             DiscountCase{3, {50, 0, 0, 0}, 2, "%50"},
                             DiscountCase{-469, {50, 0, 0, 0}, -235, "%50"},
                             DiscountCase{18575, {0, 0, 0, 0}, 18575, ""},
                             DiscountCase{0, {40, 0, 0, 0}, 0, "%40"}));

struct VatCase {
    std::int64_t netCents;
    // The rate as a percent, so 20 means 20 %.
    double vat;
    std::int64_t grossCents;
};

std::ostream &operator<<(std::ostream &os, const VatCase &c) {
    return os << c.netCents << " plus " << c.vat << " %";
}

class VatTest : public ::testing::TestWithParam<VatCase> {};

TEST_P(VatTest, AddsVatRoundedToTheKurus) {
    EXPECT_EQ(withVatCents(GetParam().netCents, GetParam().vat), GetParam().grossCents);
}

// 1 kuruş at 20 % is 1.2 and stays 1, 5 at 10 % is 5.5 and goes to 6, 250 at 1 % is 252.5 and goes
// to 253, and a negative net gives the mirrored gross.
INSTANTIATE_TEST_SUITE_P(Table, VatTest,
                         ::testing::Values(VatCase{63330, 20, 75996}, VatCase{235, 20, 282},
                                           VatCase{85491, 20, 102589}, VatCase{1, 20, 1},
                                           VatCase{5, 10, 6}, VatCase{250, 1, 253},
                                           VatCase{13, 1, 13}, VatCase{0, 20, 0},
                                           VatCase{-235, 20, -282}));

} // namespace
} // namespace varnel

namespace varnel {
namespace {

struct LineCase {
    const char *name;
    std::int64_t priceCents;
    // Quantity times 1000, so 1500 is one and a half and 0 is no quantity.
    std::int64_t quantityThousandths;
    DiscountChain rates;
    double vat;
    LineAmounts expected;
};

std::ostream &operator<<(std::ostream &os, const LineCase &c) { return os << c.name; }

class LineAmountsTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineAmountsTest, WorksOutEveryAmountOfABasketLine) {
    const LineCase &c = GetParam();
    // All seven amounts come from one call and are checked one by one, so a failure names the
    // amount that differs.
    const LineAmounts a = lineAmounts(c.priceCents, c.quantityThousandths, c.rates, c.vat);
    EXPECT_EQ(a.grossCents, c.expected.grossCents);
    EXPECT_EQ(a.netCents, c.expected.netCents);
    // The discount is gross less net, as in 20000 - 17100 = 2900 in the first row.
    EXPECT_EQ(a.discountCents, c.expected.discountCents);
    EXPECT_EQ(a.netUnitCents, c.expected.netUnitCents);
    EXPECT_EQ(a.vatCents, c.expected.vatCents);
    EXPECT_EQ(a.totalCents, c.expected.totalCents);
    // In the fractional-quantity row this is 17.99 · 1.2 rounded to 2159.
    EXPECT_EQ(a.netUnitWithVatCents, c.expected.netUnitWithVatCents);
}

// Expected: gross, net, discount, net unit, VAT, net + VAT, net unit with VAT (kuruş), worked
// out by hand.
INSTANTIATE_TEST_SUITE_P(
    Table, LineAmountsTest,
    ::testing::Values(
        // 200 → 180 → 171; 171 / 2 = 85.5; 171 · 18 % = 30.78
        LineCase{"two at 100 less 10+5, VAT 18", 10000, 2000, {10, 5, 0, 0}, 18,
                 {20000, 17100, 2900, 8550, 3078, 20178, 10089}},
        // 4.69 · 0.5 = 2.345 goes up to 2.35; 2.35 · 20 % = 0.47
        LineCase{"half a kuruş rounds up", 469, 1000, {50, 0, 0, 0}, 20,
                 {469, 235, 234, 235, 47, 282, 282}},
        // 10.25 · 18 % = 1.845 goes up to 1.85
        LineCase{"VAT tie rounds up", 1025, 1000, {0, 0, 0, 0}, 18,
                 {1025, 1025, 0, 1025, 185, 1210, 1210}},
        // 1234.50 · 0.6 · 0.9 · 0.95 = 633.2985
        LineCase{"three rates", 123450, 1000, {40, 10, 5, 0}, 20,
                 {123450, 63330, 60120, 63330, 12666, 75996, 75996}},
        LineCase{"a rate below 0 is skipped", 10000, 1000, {-10, 0, 0, 0}, 0,
                 {10000, 10000, 0, 10000, 0, 10000, 10000}},
        // 19.99 · 1.5 = 29.985 → 29.99; less 10 % = 26.9865 → 26.99; / 1.5 = 17.9933 → 17.99;
        // VAT 26.99 · 20 % = 5.398 → 5.40; 17.99 · 1.2 = 21.588 → 21.59
        LineCase{"a quantity with a fraction", 1999, 1500, {10, 0, 0, 0}, 20,
                 {2999, 2699, 300, 1799, 540, 3239, 2159}},
        LineCase{"all discounted", 5000, 3000, {100, 0, 0, 0}, 20, {15000, 0, 15000, 0, 0, 0, 0}},
        LineCase{"no quantity", 10000, 0, {10, 0, 0, 0}, 20, {0, 0, 0, 0, 0, 0, 0}}));

struct UnitsCase {
    double value;
    int digits;
    // Left empty when the value cannot be turned into units.
    std::optional<std::int64_t> units;
};

std::ostream &operator<<(std::ostream &os, const UnitsCase &c) {
    return os << c.value << " to " << c.digits << " digits";
}

class DecimalUnitsTest : public ::testing::TestWithParam<UnitsCase> {};

TEST_P(DecimalUnitsTest, RoundsTheWrittenDecimalHalfAwayFromZero) {
    // The double 1.005 lies just below 1.005, yet the result is 101, so rounding follows the
    // decimal as written, not the binary value.
    EXPECT_EQ(decimalUnits(GetParam().value, GetParam().digits), GetParam().units);
}

// 999999999999999.9 rounds to 1000000000000000 units, yet 1e15 itself gives none, so the limit
// applies to the input value. NaN and infinity give none as well, and 5e-324 rounds to 0.
INSTANTIATE_TEST_SUITE_P(
    Table, DecimalUnitsTest,
    ::testing::Values(UnitsCase{2.345, 2, 235}, UnitsCase{1.005, 2, 101},
                      UnitsCase{-2.345, 2, -235}, UnitsCase{1234.5, 2, 123450},
                      UnitsCase{0.0004, 3, 0}, UnitsCase{0.0005, 3, 1},
                      UnitsCase{100000, 3, 100000000}, UnitsCase{12.5, 0, 13},
                      UnitsCase{5e-324, 2, 0}, UnitsCase{999999999999999.9, 0, 1000000000000000},
                      UnitsCase{1e15, 0, std::nullopt},
                      UnitsCase{std::numeric_limits<double>::quiet_NaN(), 2, std::nullopt},
                      UnitsCase{std::numeric_limits<double>::infinity(), 2, std::nullopt}));

} // namespace
} // namespace varnel

namespace varnel {
namespace {

// Dots separate groups of three digits counted leftward from the comma, and a minus sign goes
// before the whole number.
TEST(TurkishAmount, GroupsThousandsWithDotsAndWritesKurusAfterAComma) {
    const struct {
        std::int64_t cents;
        const char *text;
    } cases[] = {
        {0, "0,00"},
        {5, "0,05"},
        {100, "1,00"},
        {99999, "999,99"},
        {100000, "1.000,00"},
        {1245075, "12.450,75"},
        {123456789, "1.234.567,89"},
        {10000000000, "100.000.000,00"},
        {-5, "-0,05"},
        {-1245075, "-12.450,75"},
        {std::numeric_limits<std::int64_t>::max(), "92.233.720.368.547.758,07"},
        {std::numeric_limits<std::int64_t>::min(), "-92.233.720.368.547.758,08"},
    };
    // The int64 minimum must print without overflow when negated, ending in ,08 where the maximum
    // ends in ,07.
    for (const auto &c : cases)
        EXPECT_EQ(turkishAmount(c.cents), c.text) << c.cents;
}

} // namespace
} // namespace varnel
