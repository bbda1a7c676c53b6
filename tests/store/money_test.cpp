/*
 * Checks the discount and VAT arithmetic, done in whole cents, with table-driven cases. Each
 * DiscountCase pairs a base amount and a chain of four rates with the expected net amount and the
 * text the chain prints as. Each VatCase pairs a net amount and a VAT rate with the expected gross
 * amount. The operator<< overloads give every parameter a readable name in failure output.
 */
#include "appserver/store/money.h"

#include <gtest/gtest.h>

namespace varnel::store {
namespace {

// One discount row: zero rates in the chain are skipped in the text, and an all-zero chain prints
// as an empty string.
struct DiscountCase {
    std::int64_t baseCents;
    DiscountChain rates;
    std::int64_t netCents;
    const char *text;
};

std::ostream &operator<<(std::ostream &os, const DiscountCase &c) {
    return os << c.baseCents << " less " << c.text;
}

class DiscountTest : public ::testing::TestWithParam<DiscountCase> {};

TEST_P(DiscountTest, AppliesEachRateToTheRemainderAndRoundsHalfAwayFromZero) {
    const DiscountCase &c = GetParam();
    EXPECT_EQ(discountedCents(c.baseCents, c.rates), c.netCents);
    EXPECT_EQ(discountText(c.rates), c.text);
}

// Halves round away from zero, as in 1·0.5 → 1, 3·0.5 = 1.5 → 2 and −469·0.5 = −234.5 → −235.
// Fractional rates print with a decimal comma.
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
    double vat;
    std::int64_t grossCents;
};

std::ostream &operator<<(std::ostream &os, const VatCase &c) {
    return os << c.netCents << " plus " << c.vat << " %";
}

class VatTest : public ::testing::TestWithParam<VatCase> {};

// Gross is net·(1 + vat/100), rounded to the cent.
TEST_P(VatTest, AddsVatRoundedToTheKurus) {
    EXPECT_EQ(withVatCents(GetParam().netCents, GetParam().vat), GetParam().grossCents);
}

// For example, 85491·1.2 = 102589.2 gives 102589, 5·1.1 = 5.5 gives 6, 250·1.01 = 252.5 gives 253,
// and 13·1.01 = 13.13 gives 13.
INSTANTIATE_TEST_SUITE_P(Table, VatTest,
                         ::testing::Values(VatCase{63330, 20, 75996}, VatCase{235, 20, 282},
                                           VatCase{85491, 20, 102589}, VatCase{1, 20, 1},
                                           VatCase{5, 10, 6}, VatCase{250, 1, 253},
                                           VatCase{13, 1, 13}, VatCase{0, 20, 0},
                                           VatCase{-235, 20, -282}));

} // namespace
} // namespace varnel::store
