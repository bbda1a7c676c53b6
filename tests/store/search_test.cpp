/*
 * Tests the catalogue's stock search on the shared demo database, mostly by comparing its rows
 * with an independent brute-force scan of every part through a raw connection. The fixture opens
 * one Stores per test suite and shares it through a static pointer, so the tests only read.
 * Further tests check the result table's fixed 37-column layout, each row's fields against the
 * parts table, the price columns against the discount chain and the basket price function, the
 * full-text match expression, the length and word limits, that query syntax in the text is matched
 * as plain text, that the streamed JSON answer equals the encoded table, and that parallel
 * searches agree with serial ones.
 */
#include "appserver/store/stores.h"
#include "appserver/store/textfold.h"
#include "demo_database.h"
#include "server/wirecodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

namespace varnel::store {
namespace {

using testing::RawDb;
using testing::sharedDemoDatabase;

// Collects the STOK_STOKNO of every row as a set, so comparisons ignore row order and duplicates.
std::set<std::int64_t> ids(const DataTable &table) {
    std::set<std::int64_t> out;
    const std::size_t col = table.requireColumn("STOK_STOKNO");
    for (std::size_t r = 0; r < table.rowCount(); ++r)
        out.insert(table.integer(r, col));
    return out;
}

// Which parts a text should find, worked out the slow way: every part, every field.
std::set<std::int64_t> bruteForceMatches(const std::string &path, const std::string &text) {
    // The code key of the whole text is looked for inside each code field, while the name part
    // needs every word.
    const std::string key = codeKey(text);
    std::vector<std::string> words;
    {
        const std::string folded = foldToLatinUpper(text);
        std::size_t pos = 0;
        while (pos < folded.size()) {
            std::size_t end = pos;
            // Any byte up to 0x20 or 0x7F ends a word, so spaces, tabs and control characters all
            // separate words.
            while (end < folded.size() && static_cast<unsigned char>(folded[end]) > 0x20 &&
                   folded[end] != 0x7F)
                ++end;
            const std::string word = folded.substr(pos, end - pos);
            // Words shorter than three characters are dropped, counted in UTF-8 characters and not
            // bytes, so "ön" is two characters even though it is three bytes.
            if (utf8Length(word) >= 3)
                words.push_back(word);
            // Skips the separator byte; a run of separators yields empty words, which the length
            // check drops.
            pos = end + 1;
        }
    }
    std::set<std::int64_t> out;
    RawDb db(path);
    for (const auto &row : db.rows("SELECT id, part_no, oem1, oem2, oem3, oem4, oem_no, "
                                   "maker_code, name, other_name FROM parts")) {
        bool codeHit = false;
        // A code hit needs a key of at least three bytes; columns 1 to 7 are the part number, four
        // OEM fields, the OEM number and the maker code, and the first two characters of each raw
        // cell are stripped before its value is used.
        if (key.size() >= 3)
            for (int c = 1; c <= 7; ++c)
                codeHit = codeHit || codeKey(row[c].substr(2)).find(key) != std::string::npos;
        // Starts true only when there are words, and stays true only if every word occurs in the
        // folded name or other name; the newline between them keeps a word from matching across
        // the two.
        bool nameHit = !words.empty();
        const std::string names =
            foldToLatinUpper(row[8].substr(2)) + "\n" + foldToLatinUpper(row[9].substr(2));
        for (const std::string &w : words)
            nameHit = nameHit && names.find(w) != std::string::npos;
        if (codeHit || nameHit)
            out.insert(std::stoll(row[0].substr(2)));
    }
    return out;
}

class StockSearchTest : public ::testing::Test {
  protected:
    // The stores are opened once per suite and released to a raw pointer that TearDownTestSuite
    // deletes; each derived parameterised suite runs these hooks again on the same static pointer.
    static void SetUpTestSuite() { s_stores = openStores(sharedDemoDatabase()).release(); }
    static void TearDownTestSuite() {
        delete s_stores;
        s_stores = nullptr;
    }
    static CatalogueStore &catalogue() { return s_stores->catalogue; }
    static AccountStore &accounts() { return s_stores->accounts; }
    static inline Stores *s_stores = nullptr;
};

struct FindCase {
    const char *text;
    std::int64_t part;
    bool found;
};

std::ostream &operator<<(std::ostream &os, const FindCase &c) {
    return os << '"' << c.text << "\" part " << c.part << (c.found ? " found" : " not found");
}

class FindsFixedParts : public StockSearchTest, public ::testing::WithParamInterface<FindCase> {};

// Three checks per case: the expected part is present or absent, the whole id set equals the
// brute-force scan, and searchBare counts the same rows.
TEST_P(FindsFixedParts, WhateverSeparatorsAndLettersAreUsed) {
    const FindCase &c = GetParam();
    const DataTable table = catalogue().search(c.text, 0);
    EXPECT_EQ(ids(table).count(c.part) == 1, c.found) << c.text;
    EXPECT_EQ(ids(table), bruteForceMatches(sharedDemoDatabase(), c.text)) << c.text;
    EXPECT_EQ(catalogue().searchBare(c.text), table.rowCount()) << c.text;
}

// For example "0986494124" differs from part 1's number only in its last digit and finds nothing,
// and "fren balatası kemra" fails because every word must occur in one part's names and the joined
// code key occurs in no code field.
INSTANTIATE_TEST_SUITE_P(
    Table, FindsFixedParts,
    ::testing::Values(
        // part number as written, without and with other separators, and a piece of it
        FindCase{"0 986 494 123", 1, true}, FindCase{"0986494123", 1, true},
        FindCase{"0 986-494.123", 1, true}, FindCase{"986 494", 1, true},
        FindCase{"0986494124", 1, false},
        // OEM numbers
        FindCase{"1J0698151G", 1, true}, FindCase{"1j0 698 151 g", 1, true},
        FindCase{"1J0.698.151.G", 1, true}, FindCase{"7701-208-174", 1, true},
        // manufacturer code
        FindCase{"krv20331", 1, true}, FindCase{"KRV-20331", 1, true},
        // names, folded
        FindCase{"fren balatası", 1, true}, FindCase{"FREN BALATASI", 1, true},
        FindCase{"FREN BALATASİ", 1, true}, FindCase{"balatasi alvera", 1, true},
        FindCase{"disk balata", 1, true}, FindCase{"fren balatası kemra", 1, false},
        FindCase{"13 0460 7106", 2, true}, FindCase{"130460", 2, true},
        FindCase{"yağ filtresi kemra", 2, true}, FindCase{"YAG FILTRESI", 2, true},
        FindCase{"04157kqzb3", 2, true}, FindCase{"a123456", 3, true},
        FindCase{"A 123 456", 3, true}, FindCase{"şanzıman kulağı", 3, true},
        FindCase{"SANZIMAN KULAGI", 3, true}, FindCase{"zkv 7781", 3, true},
        FindCase{"KX45821", 4, true}, FindCase{"kx/45821", 4, true},
        FindCase{"9X4551207T", 4, true}, FindCase{"FB 4512", 5, true}, FindCase{"fb-4512", 5, true},
        FindCase{"amortisör arka sol venda", 5, true}, FindCase{"BJ4471", 6, true},
        FindCase{"buji alvera 1.4", 6, true},
        // a short word is left out of the name part: "ön" does not narrow anything
        FindCase{"balatası ön alvera", 1, true}));

TEST_F(StockSearchTest, TextWithNothingSearchableGivesNoRows) {
    // None of these yields a code key of three bytes or a word of three characters: "A-1" keys to
    // "A1", "ö ş" folds to two one-letter words, and "\xC5" is a lone lead byte.
    for (const char *text : {"", "  ", "ab", "A-1", "0 9", "ö ş", "1 2", "\xC5"}) {
        const DataTable table = catalogue().search(text, 0);
        EXPECT_EQ(table.rowCount(), 0u) << text;
        // Even an empty result keeps all 37 columns.
        EXPECT_EQ(table.columnCount(), 37u) << text;
        EXPECT_EQ(catalogue().searchBare(text), 0u) << text;
    }
}

TEST_F(StockSearchTest, ColumnsHaveTheClientsNamesOrderAndTypes) {
    using T = ColumnType;
    const std::vector<std::pair<std::string, ColumnType>> expected{
        {"STOK_STOKNO", T::Int32},
        {"DURUM", T::Int32},
        {"OEM1", T::String},
        {"OEM2", T::String},
        {"OEM3", T::String},
        {"BARKOD", T::String},
        {"ADI", T::String},
        {"OEM4", T::String},
        {"FINISHKOD", T::String},
        {"URETICIKODU", T::String},
        {"RESIM", T::Int32},
        {"BARKOD_BARKODNO", T::String},
        {"DIGERADI", T::String},
        {"DPKOD", T::String},
        {"OEMNO", T::String},
        {"BIRIM", T::String},
        {"MARKA", T::String},
        {"MODEL", T::String},
        {"ANAGRUP", T::String},
        {"OZELKOD", T::String},
        {"KALAN", T::Float64},
        {"PKOD", T::String},
        {"KDV", T::Float64},
        {"ALINANSIPARIS", T::Float64},
        {"VERILENSIPARIS", T::Float64},
        {"LISTEFIYAT1", T::Float64},
        {"KAMPFIYAT", T::Float64},
        {"FIYAT", T::Float64},
        {"Y", T::Int32},
        {"K", T::Int32},
        {"IND1", T::Float64},
        {"IND2", T::Float64},
        {"IND3", T::Float64},
        {"IND4", T::Float64},
        {"INDIRIMYAZI", T::String},
        {"NETFIYAT", T::Float64},
        {"KDVDAHIL", T::Float64},
    };
    // "xy" finds nothing but must give the same columns, so the layout does not depend on there
    // being rows.
    for (const char *text : {"fren", "xy"}) {
        const DataTable table = catalogue().search(text, 0);
        std::vector<std::pair<std::string, ColumnType>> actual;
        for (const TableColumn &col : table.columns())
            actual.emplace_back(col.name, col.type);
        EXPECT_EQ(actual, expected) << text;
    }
}

// The search ignores separators when matching, but the row returns the fields as stored, spaces
// and dashes included.
TEST_F(StockSearchTest, RowCarriesThePartsFields) {
    const DataTable t = catalogue().search("0986494123", 0);
    ASSERT_EQ(t.rowCount(), 1u);
    const auto text = [&](const char *col) { return t.text(0, t.requireColumn(col)); };
    const auto number = [&](const char *col) { return t.number(0, t.requireColumn(col)); };
    EXPECT_EQ(t.integer(0, t.requireColumn("STOK_STOKNO")), 1);
    EXPECT_EQ(text("BARKOD"), "0 986 494 123");
    EXPECT_EQ(text("ADI"), "FREN BALATASI ÖN ALVERA 1.4 16V");
    EXPECT_EQ(text("DIGERADI"), "DİSK BALATA ÖN TAKIM");
    EXPECT_EQ(text("OEM1"), "1J0-698-151-G");
    EXPECT_EQ(text("OEM2"), "7701 208 174");
    EXPECT_EQ(text("OEM3"), "");
    EXPECT_EQ(text("URETICIKODU"), "KRV 20331");
    EXPECT_EQ(text("BIRIM"), "TAKIM");
    EXPECT_EQ(text("MARKA"), "KORVANA");
    EXPECT_EQ(text("MODEL"), "ALVERA 1.4 16V 2008-2014");
    EXPECT_EQ(text("ANAGRUP"), "FREN");
    EXPECT_EQ(t.integer(0, t.requireColumn("DURUM")), 0);
    EXPECT_DOUBLE_EQ(number("KALAN"), 42);
    EXPECT_DOUBLE_EQ(number("KDV"), 20);
}

// Builds one query that reads the same fields straight from parts, brands and groups, then
// compares every row of a broad search with it field by field.
TEST_F(StockSearchTest, EveryRowShowsItsOwnPartsFields) {
    // Table column and where the part keeps it.
    const std::pair<const char *, const char *> fields[] = {
        {"DURUM", "p.status"},
        {"OEM1", "p.oem1"},
        {"OEM2", "p.oem2"},
        {"OEM3", "p.oem3"},
        {"BARKOD", "p.part_no"},
        {"ADI", "p.name"},
        {"OEM4", "p.oem4"},
        {"FINISHKOD", "p.finish_code"},
        {"URETICIKODU", "p.maker_code"},
        {"RESIM", "p.has_picture"},
        {"BARKOD_BARKODNO", "p.barcode_no"},
        {"DIGERADI", "p.other_name"},
        {"DPKOD", "p.dp_code"},
        {"OEMNO", "p.oem_no"},
        {"BIRIM", "p.unit"},
        {"MARKA", "b.name"},
        {"MODEL", "p.model"},
        {"ANAGRUP", "g.name"},
        {"OZELKOD", "p.custom_code"},
        {"KALAN", "p.on_hand"},
        {"PKOD", "p.p_code"},
        {"KDV", "p.vat_rate"},
        {"ALINANSIPARIS", "p.ordered_in"},
        {"VERILENSIPARIS", "p.ordered_out"},
        {"LISTEFIYAT1", "p.list_price_cents / 100.0"},
        {"KAMPFIYAT", "p.campaign_price_cents / 100.0"},
        {"Y", "p.is_new"},
        {"K", "p.campaign_price_cents > 0"},
        {"IND1", "p.disc1"},
        {"IND2", "p.disc2"},
        {"IND3", "p.disc3"},
    };
    std::string sql = "SELECT p.id";
    for (const auto &[column, expr] : fields)
        sql += std::string(", ") + expr;
    sql += " FROM parts p JOIN brands b ON b.id = p.brand_id "
           "JOIN part_groups g ON g.id = p.group_id WHERE p.id = ";

    const DataTable t = catalogue().search("fren", 0);
    // More than 100 rows, so the comparison covers many parts and not only the fixed ones.
    ASSERT_GT(t.rowCount(), 100u);
    RawDb db(sharedDemoDatabase());
    std::size_t nullStatus = 0;
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        const auto id = t.integer(r, t.requireColumn("STOK_STOKNO"));
        const auto raw = db.rows(sql + std::to_string(id));
        ASSERT_EQ(raw.size(), 1u);
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            const std::size_t col = t.requireColumn(fields[f].first);
            const std::string &cell = raw[0][f + 1];
            // A raw cell "n" is a null, a cell starting with 't' is text compared as a string, and
            // anything else is compared as a number.
            if (cell == "n") {
                EXPECT_TRUE(t.isNull(r, col)) << id << " " << fields[f].first;
                // Counts nulls only for the first field, DURUM, so the test can require that the
                // null path was exercised.
                nullStatus += f == 0;
            } else if (cell[0] == 't') {
                EXPECT_EQ(t.text(r, col), cell.substr(2)) << id << " " << fields[f].first;
            } else {
                ASSERT_FALSE(t.isNull(r, col)) << id << " " << fields[f].first;
                EXPECT_DOUBLE_EQ(t.number(r, col), std::stod(cell.substr(2)))
                    << id << " " << fields[f].first;
            }
        }
    }
    EXPECT_GT(nullStatus, 0u) << "some parts have no status";
}

// Expected values of one priced row; k is the K column, 1 on a campaign row.
struct PriceCase {
    const char *text;   // finds exactly one fixed part
    bool dealerSession; // BAYI's customer 1, which has a 5 % extra discount
    double list, campaign, ind4, net, gross;
    int k;
    const char *discountText;
};

std::ostream &operator<<(std::ostream &os, const PriceCase &c) {
    return os << '"' << c.text << '"' << (c.dealerSession ? " as BAYI" : "");
}

class PricesParts : public StockSearchTest, public ::testing::WithParamInterface<PriceCase> {};

// The net is the base price after the chain of rates, and the gross is that rounded net with VAT
// added.
TEST_P(PricesParts, NetAndGrossFollowTheDiscountChain) {
    const PriceCase &c = GetParam();
    const std::int32_t customer = c.dealerSession ? 1 : 0;
    const DataTable t = catalogue().search(c.text, customer);
    ASSERT_EQ(t.rowCount(), 1u) << c.text;
    const auto number = [&](const char *col) { return t.number(0, t.requireColumn(col)); };
    EXPECT_DOUBLE_EQ(number("LISTEFIYAT1"), c.list);
    // The price the net comes from: the campaign price on a campaign row.
    EXPECT_DOUBLE_EQ(number("FIYAT"), c.k == 1 ? c.campaign : c.list);
    EXPECT_DOUBLE_EQ(number("KAMPFIYAT"), c.campaign);
    EXPECT_DOUBLE_EQ(number("IND4"), c.ind4);
    EXPECT_DOUBLE_EQ(number("NETFIYAT"), c.net);
    EXPECT_DOUBLE_EQ(number("KDVDAHIL"), c.gross);
    EXPECT_EQ(t.integer(0, t.requireColumn("K")), c.k);
    EXPECT_EQ(t.text(0, t.requireColumn("INDIRIMYAZI")), c.discountText);

    // The price a dealer's basket line gets is the one the search shows.
    const auto part = static_cast<std::int32_t>(t.integer(0, t.requireColumn("STOK_STOKNO")));
    // catalogue().price must give the same list, base, campaign, rates and rounding as the search
    // row for the same customer.
    const auto price = catalogue().price(part, customer);
    ASSERT_TRUE(price.has_value());
    EXPECT_DOUBLE_EQ(centsToLira(price->listCents), c.list);
    EXPECT_DOUBLE_EQ(centsToLira(price->baseCents), number("FIYAT"));
    EXPECT_DOUBLE_EQ(centsToLira(price->campaignCents), c.campaign);
    EXPECT_EQ(price->campaign, c.k == 1);
    EXPECT_DOUBLE_EQ(price->rates[3], c.ind4);
    EXPECT_EQ(discountText(price->rates), c.discountText);
    const std::int64_t net = discountedCents(price->baseCents, price->rates);
    EXPECT_DOUBLE_EQ(centsToLira(net), c.net);
    EXPECT_DOUBLE_EQ(centsToLira(withVatCents(net, price->vatRate)), c.gross);
}

TEST_F(StockSearchTest, AnUnknownPartHasNoPrice) {
    // Zero, a negative id and an id not in the table all give no price.
    for (const std::int32_t part : {0, -1, 99999999})
        EXPECT_FALSE(catalogue().price(part, 1).has_value()) << part;
}

// For example "13-0460-7106": 185.75 · 0.75 = 139.3125 → 139.31, · 1.20 = 167.17; and for
// "A.123.456": 749 · 0.70 · 0.90 · 0.95 · 0.97 = 434.828 → 434.83, · 1.20 = 521.80.
INSTANTIATE_TEST_SUITE_P(
    Table, PricesParts,
    ::testing::Values(
        // 1234.50 · 0.60 · 0.90 · 0.95 = 633.2985; · 1.20 = 759.96
        PriceCase{"0986494123", false, 1234.50, 0, 0, 633.30, 759.96, 0, "%40+%10+%5"},
        // customer extra 5 % as the fourth rate: 601.633575; 721.956
        PriceCase{"0986494123", true, 1234.50, 0, 5, 601.63, 721.96, 0, "%40+%10+%5+%5"},
        // campaign 4.69 less 50 % = 2.345 → 2.35; · 1.20 = 2.82
        PriceCase{"BJ4471", false, 5.20, 4.69, 0, 2.35, 2.82, 1, "%50"},
        PriceCase{"BJ4471", true, 5.20, 4.69, 5, 2.23, 2.68, 1, "%50+%5"},
        // campaign without discount; with the dealer's 854.905 → 854.91
        PriceCase{"FB4512", false, 1050.00, 899.90, 0, 899.90, 1079.88, 1, ""},
        PriceCase{"FB4512", true, 1050.00, 899.90, 5, 854.91, 1025.89, 1, "%5"},
        PriceCase{"13-0460-7106", false, 185.75, 0, 0, 139.31, 167.17, 0, "%25"},
        PriceCase{"13-0460-7106", true, 185.75, 0, 5, 132.35, 158.82, 0, "%25+%5"},
        // the part's own fourth rate stays; the customer's extra does not replace it
        PriceCase{"A.123.456", false, 749.00, 0, 3, 434.83, 521.80, 0, "%30+%10+%5+%3"},
        PriceCase{"A.123.456", true, 749.00, 0, 3, 434.83, 521.80, 0, "%30+%10+%5+%3"}));

// Column 3 of each EXPLAIN QUERY PLAN row is the step's text; the first step must read the
// full-text virtual table, any SCAN must be of that table, and every other step must be a lookup
// by integer primary key, so parts is never scanned.
TEST_F(StockSearchTest, QueryPlanReadsPartsOnlyByKey) {
    VARNEL_SQLITE_ONLY();
    RawDb db(sharedDemoDatabase());
    sqlite3_stmt *st = nullptr;
    const std::string sql = "EXPLAIN QUERY PLAN " + std::string(stockSearchSql());
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db.handle());
    const std::string match = *stockMatchExpression("fren balatası");
    // The plan is taken with a real match expression bound to parameter 1, as the search binds it.
    sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> steps;
    while (sqlite3_step(st) == SQLITE_ROW)
        steps.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);

    ASSERT_FALSE(steps.empty());
    std::string plan;
    for (const auto &s : steps)
        plan += s + "\n";
    EXPECT_NE(steps[0].find("VIRTUAL TABLE"), std::string::npos) << plan;
    for (const auto &s : steps) {
        if (s.rfind("SCAN", 0) == 0)
            EXPECT_NE(s.find("VIRTUAL TABLE"), std::string::npos) << plan;
        else
            EXPECT_NE(s.find("INTEGER PRIMARY KEY"), std::string::npos) << plan;
    }
}

TEST_F(StockSearchTest, QuerySyntaxInTheTextIsSearchedForNotRun) {
    RawDb db(sharedDemoDatabase());
    const auto partsBefore = db.integer("SELECT count(*) FROM parts");
    // Texts made of full-text query operators and SQL quoting must neither throw nor differ from
    // the brute-force scan; the unchanged parts count and the still-readable account show that
    // nothing was run.
    for (const char *text :
         {"'; DROP TABLE parts; --", "\"", "\"\"\"", "*", "FREN*", "NEAR(", "NEAR(fren buji)",
          "FREN\" OR \"", "codes : fren", "names:buji", "^FREN", "AND OR NOT", "x' OR '1'='1",
          "\\\"\\", "%_%", "fren) OR (buji", "{codes}: 0986", "- -FREN"}) {
        DataTable table;
        ASSERT_NO_THROW(table = catalogue().search(text, 0)) << text;
        EXPECT_EQ(ids(table), bruteForceMatches(sharedDemoDatabase(), text)) << text;
    }
    for (const std::string &text :
         {std::string("FREN\0\" OR \"BUJI", sizeof("FREN\0\" OR \"BUJI") - 1),
          std::string("BUJ\x01I\x7F")}) {
        DataTable table;
        ASSERT_NO_THROW(table = catalogue().search(text, 0));
        EXPECT_EQ(ids(table), bruteForceMatches(sharedDemoDatabase(), text));
    }
    EXPECT_EQ(db.integer("SELECT count(*) FROM parts"), partsBefore);
    EXPECT_TRUE(accounts().workstationAccount("DEMO-BAYI").has_value());
}

TEST_F(StockSearchTest, TextOverTheLimitsIsRefused) {
    const auto repeat = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const auto words = [](std::size_t count, std::string_view blank) {
        std::string out = "FREN";
        for (std::size_t i = 1; i < count; ++i)
            out += std::string(blank) + "FREN";
        return out;
    };
    // The limits count characters, not bytes: chars two-byte or four-byte characters pass, while
    // chars · 4 + 1 bytes that form no character are refused.
    const std::size_t chars = kMaxSearchCharacters, most = kMaxSearchWords;
    const struct {
        const char *name;
        std::string text;
        bool refused;
    } cases[] = {
        {"the longest text", repeat("x", chars), false},
        {"one character more", repeat("x", chars + 1), true},
        {"the longest in two-byte letters", repeat("Ş", chars), false},
        {"one two-byte letter more", repeat("Ş", chars + 1), true},
        {"the longest in four-byte characters", repeat("\xF0\x9F\x93\xA6", chars), false},
        {"bytes that make no character", std::string(chars * 4 + 1, '\x80'), true},
        {"the most words", words(most, " "), false},
        {"the most words among many blanks", "  " + words(most, "   ") + "  ", false},
        {"one word more", words(most + 1, " "), true},
        {"one word more, split by tabs", words(most + 1, "\t"), true},
        {"one word more, split by no-break spaces", words(most + 1, "\xC2\xA0"), true},
        {"one word more, split by control characters", words(most + 1, "\x01"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.refused) {
            EXPECT_THROW(catalogue().search(c.text, 0), Refused);
            EXPECT_THROW(catalogue().searchBare(c.text), Refused);
        } else {
            EXPECT_NO_THROW(catalogue().search(c.text, 1));
            EXPECT_NO_THROW(catalogue().searchBare(c.text));
        }
    }
}

// The code part joins the folded text without separators, and the name part ANDs every word of
// three characters or more; each is quoted, with inner quotes doubled.
TEST(StockMatchExpression, QuotesEveryTermAndDoublesQuotes) {
    VARNEL_SQLITE_ONLY();
    struct Case {
        const char *text;
        std::optional<std::string> expr;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"ab", std::nullopt},
        {"ö ş", std::nullopt},
        {"ö ş ı", R"(codes : "OSI")"},
        {"abc", R"(codes : "ABC" OR names : ("ABC"))"},
        {"fren balatası", R"(codes : "FRENBALATASI" OR names : ("FREN" AND "BALATASI"))"},
        {"ön fren", R"(codes : "ONFREN" OR names : ("FREN"))"},
        {"0 986", R"(codes : "0986" OR names : ("986"))"},
        {"a\"b\"c", R"(codes : "ABC" OR names : ("A""B""C"))"},
        {"\"\"\"", R"(names : (""""""""))"},
        {"NEAR(", R"(codes : "NEAR" OR names : ("NEAR("))"},
        {"-* ;", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stockMatchExpression(c.text), c.expr) << c.text;
}

// The answer the server sends is written straight from the rows; it must be exactly the text
// of the table the same search builds: nulls, amounts, dates, escapes, no rows at all.
TEST_F(StockSearchTest, TheAnswerWrittenFromTheRowsIsTheTablesOwnText) {
    // Covers partial words, an exact number, escapes, a text with no rows and a single letter,
    // each for three customers, because prices depend on the customer.
    for (const char *text : {"fil", "0986494123", "fren balatası alvera", "buji", "a\"b\\c",
                             "zzzqqq", "ş"}) {
        for (const std::int32_t customer : {0, 1, 2}) {
            SCOPED_TRACE(std::string(text) + " for customer " + std::to_string(customer));
            const DataTable table = catalogue().search(text, customer);
            const wire::TableText written = catalogue().searchText(text, customer);
            EXPECT_EQ(written.rows, table.rowCount());
            EXPECT_EQ(written.json, wire::encodeTable(table));
        }
    }
    // The same character limit refuses searchText too.
    EXPECT_THROW(catalogue().searchText(std::string(kMaxSearchCharacters + 1, 'x'), 0), Refused);
}

TEST_F(StockSearchTest, ParallelSearchesGiveTheSameRowsAsOneAtATime) {
    const std::vector<std::string> texts{"fren", "0986494123", "filtre kemra", "1J0",
                                         "buji", "amortisör",  "kx/45821",     "DİREKSİYON"};
    std::vector<std::set<std::int64_t>> expected;
    // The expected sets are taken one search at a time before any thread starts.
    for (const auto &t : texts)
        expected.push_back(ids(catalogue().search(t, 0)));

    std::atomic<int> mismatches{0}, failures{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([&, n] {
            try {
                for (int i = 0; i < 40; ++i) {
                    const std::size_t k = static_cast<std::size_t>(n + i) % texts.size();
                    if (ids(catalogue().search(texts[k], 0)) != expected[k])
                        ++mismatches;
                    if (!accounts().workstationAccount("DEMO-SATICI"))
                        ++mismatches;
                }
            } catch (...) {
                ++failures;
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace varnel::store
