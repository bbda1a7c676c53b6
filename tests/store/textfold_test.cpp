/*
 * Checks foldToLatinUpper and codeKey together on a table of cases and then checks that folding is
 * stable. Each FoldCase gives an input, the folded text expected from foldToLatinUpper, and the
 * key expected from codeKey. The parameterized test runs every case through both functions. A
 * second test confirms that folding twice changes nothing, and that a key built from folded text
 * matches one built from the raw text.
 */
#include "appserver/store/textfold.h"
#include "support/testengine.h"

#include <gtest/gtest.h>

namespace varnel::store {
namespace {

struct FoldCase {
    const char *input;
    const char *folded;
    const char *key;
};

// Prints only the quoted input, so gtest names a failing case by the text it was given.
std::ostream &operator<<(std::ostream &os, const FoldCase &c) {
    return os << '"' << c.input << '"';
}

class TextFoldTest : public ::testing::TestWithParam<FoldCase> {};

TEST_P(TextFoldTest, FoldsTurkishAndKeepsOnlyLettersAndDigitsInKeys) {
    VARNEL_SQLITE_ONLY();
    const FoldCase &c = GetParam();
    EXPECT_EQ(foldToLatinUpper(c.input), c.folded);
    EXPECT_EQ(codeKey(c.input), c.key);
}

// Keys keep only letters and digits, so "0 986-494.123" becomes "0986494123". The byte cases split
// their literals, as in "A\xFF" "B", because a hex escape would otherwise swallow the following
// hex digit B.
INSTANTIATE_TEST_SUITE_P(
    Table, TextFoldTest,
    ::testing::Values(FoldCase{"ş", "S", "S"}, FoldCase{"Ş", "S", "S"}, FoldCase{"ı", "I", "I"},
                      FoldCase{"İ", "I", "I"}, FoldCase{"i", "I", "I"}, FoldCase{"ğĞ", "GG", "GG"},
                      FoldCase{"üÜ", "UU", "UU"}, FoldCase{"öÖ", "OO", "OO"},
                      FoldCase{"çÇ", "CC", "CC"}, FoldCase{"âÂîÎûÛ", "AAIIUU", "AAIIUU"},
                      FoldCase{"fren balatası", "FREN BALATASI", "FRENBALATASI"},
                      FoldCase{"ŞANZIMAN KULAĞI", "SANZIMAN KULAGI", "SANZIMANKULAGI"},
                      FoldCase{"Direksiyon Kutusu", "DIREKSIYON KUTUSU", "DIREKSIYONKUTUSU"},
                      FoldCase{"0 986-494.123", "0 986-494.123", "0986494123"},
                      FoldCase{"1j0-698-151-g", "1J0-698-151-G", "1J0698151G"},
                      FoldCase{"kx/45821", "KX/45821", "KX45821"},
                      FoldCase{"A.123.456", "A.123.456", "A123456"},
                      // Letters outside Turkish stay as they are and are no part of a code.
                      FoldCase{"é1ß", "é1ß", "1"},
                      // Broken UTF-8 is dropped, not passed on to the index.
                      FoldCase{"A\xFF"
                               "B",
                               "AB", "AB"},
                      FoldCase{"AB\xC5", "AB", "AB"},
                      FoldCase{"\xC0\xAF"
                               "X",
                               "X", "X"},
                      FoldCase{"", "", ""}, FoldCase{"-- ./", "-- ./", ""}));

// Callers may therefore fold text first and take its key later, or take the key from the raw text;
// both give the same key.
TEST(TextFold, FoldingIsIdempotent) {
    VARNEL_SQLITE_ONLY();
    for (const char *text : {"Öztürk Oto Yedek Parça", "şığüöç İI", "0 986 494 123"}) {
        const std::string once = foldToLatinUpper(text);
        EXPECT_EQ(foldToLatinUpper(once), once) << text;
        EXPECT_EQ(codeKey(once), codeKey(text)) << text;
    }
}

} // namespace
} // namespace varnel::store
