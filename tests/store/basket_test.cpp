/*
 * Tests the basket store against a fresh copy of the demo database in a temporary directory,
 * opened with a clock fixed at 15 March 2024 14:25:36. Lines go in through the store's add and
 * update calls and are read back column by column through lines(), then cross-checked with raw
 * SQL. Cases cover the amount arithmetic, in-place updates of a part already in the basket,
 * refused input, concurrent writers on one file, the per-basket line limit, pictures and the
 * upgrade of a version 1 database. Each test gets its own copy, so none depends on rows another
 * test left behind.
 */
#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"
#include "support/moneycases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <variant>

namespace varnel::test {
// Google Test finds this overload by argument-dependent lookup and uses it to print a money case
// by its name, not as raw bytes.
void PrintTo(const MoneyCase &c, std::ostream *os) { *os << c.name; }
} // namespace varnel::test

namespace varnel::store {
namespace {

using testing::backToPlainPasswords;
using testing::copyOfDemoDatabase;
using testing::localTime;
using testing::RawDb;
using testing::TempDir;

// NaN and infinity are fed in as quantities, prices and rates that the store must refuse.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class BasketTest : public ::testing::Test {
  protected:
    // The fixed clock makes TARIH, SAAT and VERILISTARIHI predictable. The dealer and salesperson
    // sessions supply the FSirano values written as the placer of a line.
    void SetUp() override {
        m_path = copyOfDemoDatabase(m_dir, "basket.db");
        m_stores = openStores(m_path, m_clock);
        m_dealer = m_stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        m_salesperson = m_stores->accounts.workstationAccount("DEMO-SATICI").value().session;
    }

    BasketStore &basket() { return m_stores->basket; }

    // Rates default to four zeros and VAT to 20, and the dealer is the placer. A test changes only
    // the fields it checks.
    BasketLineValues values(double quantity, double price, std::array<double, 4> rates = {},
                            double vat = 20) const {
        BasketLineValues v;
        v.quantity = quantity;
        v.unitPrice = price;
        v.discounts = rates;
        v.vatRate = vat;
        v.placedBy = m_dealer.FSirano;
        return v;
    }

    // Adds to the dealer's own customer, FCARINO, with empty barcode and name texts and campaign
    // flag 0. The empty texts make the store fill in the part's number and name.
    bool add(std::int32_t part, const BasketLineValues &v) {
        return basket().add(m_dealer.FCARINO, part, "", "", v, 0);
    }

    // Counts rows of every customer straight from the file, bypassing the store, so a refused call
    // that wrote anything still shows up.
    long long lineCount() const {
        return RawDb(m_path).integer("SELECT count(*) FROM basket_lines");
    }

    // Declaration order matters. Members are destroyed in reverse, so the stores close before the
    // temporary directory holding their file goes away.
    TempDir m_dir;
    std::string m_path;
    FixedClock m_clock{localTime(2024, 3, 15, 14, 25, 36)};
    std::unique_ptr<Stores> m_stores;
    TSonucBilgisi m_dealer, m_salesperson;
};

using Cell = std::variant<std::int64_t, double, std::string>;

// The alternative held by the expected cell picks the reader and the comparison. Doubles use
// EXPECT_DOUBLE_EQ, so cent amounts like 30.78 compare within a few ULPs instead of exactly.
void expectCell(const DataTable &t, std::size_t row, const char *name, const Cell &expected) {
    const std::size_t c = t.requireColumn(name);
    if (const auto *i = std::get_if<std::int64_t>(&expected))
        EXPECT_EQ(t.integer(row, c), *i) << name;
    else if (const auto *d = std::get_if<double>(&expected))
        EXPECT_DOUBLE_EQ(t.number(row, c), *d) << name;
    else
        EXPECT_EQ(t.text(row, c), std::get<std::string>(expected)) << name;
}

// Discounts cascade. 2 × 100 = 200, then 10% off gives 180, then 5% off gives 171. That makes the
// discount 29, the net unit price 171 / 2 = 85.5, VAT at 18% 30.78, and the total 201.78.
TEST_F(BasketTest, AnAddedLineShowsEveryColumnWithItsAmounts) {
    ASSERT_TRUE(basket().add(1, 1, "0 986 494 123", "FREN BALATASI ÖN",
                             values(2, 100, {10, 5, 0, 0}, 18), 0));
    // Reads customer 1's basket, the customer the line was just added for.
    const DataTable t = basket().lines(1);
    ASSERT_EQ(t.rowCount(), 1u);
    const std::pair<const char *, Cell> expected[] = {
        {"SEC", std::int64_t{1}},
        {"STOKNO", std::int64_t{1}},
        {"STOK_STOKNO", std::int64_t{1}},
        {"CARINO", std::int64_t{1}},
        {"BARKOD", std::string("0 986 494 123")},
        {"STOKADI", std::string("FREN BALATASI ÖN")},
        {"MARKA", std::string("KORVANA")},
        {"MODEL", std::string("ALVERA 1.4 16V 2008-2014")},
        {"ANAGRUP", std::string("FREN")},
        {"OEM1", std::string("1J0-698-151-G")},
        {"URETICIKODU", std::string("KRV 20331")},
        {"MIKTAR", 2.0},
        {"BIRIMFIYAT", 100.0},
        {"TUTAR", 200.0},
        {"INDIRIMORANI1", 10.0},
        {"INDIRIMORANI2", 5.0},
        {"INDIRIMORANI3", 0.0},
        {"INDIRIMORANI4", 0.0},
        {"INDIRIMYAZI", std::string("%10+%5")},
        {"INDIRIMTUTAR", 29.0},
        {"NETTUTAR", 171.0},
        {"NETBIRIMFIYAT", 85.5},
        {"KDV", 18.0},
        {"VERGITUTARI", 30.78},
        {"KDVLITUTAR", 201.78},
        {"VERENIDNO", std::int64_t{m_dealer.FSirano}},
        {"VEREN", std::string("BAYI")},
        {"CARIKOD", std::string("120.01.0001")},
        {"CARIADI", std::string("ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.")},
        {"DURUM", std::int64_t{0}},
        {"KALAN", 42.0},
        {"RESIM", std::int64_t{1}},
        {"K", std::int64_t{0}},
        // the clock's moment: 15 March 2024 is day 45366 of the client's calendar
        {"VERILISTARIHI", 45366.0},
        {"TARIH", 45366.0 + (14 * 3600 + 25 * 60 + 36) / 86400.0},
        {"SAAT", std::string("14:25:36")},
    };
    // Each named column is compared through expectCell, which reports the column name on failure.
    for (const auto &[name, cell] : expected)
        expectCell(t, 0, name, cell);
    // SIRANO is assigned by the store, so only its sign is fixed.
    EXPECT_GT(t.integer(0, t.requireColumn("SIRANO")), 0);
}

// Runs one test per entry of the shared money case table.
class StoredLineAmounts : public BasketTest,
                          public ::testing::WithParamInterface<varnel::test::MoneyCase> {};

TEST_P(StoredLineAmounts, AreTheHandWorkedOnes) {
    const varnel::test::MoneyCase &c = GetParam();
    ASSERT_TRUE(add(1, values(c.quantity, c.unitPrice, c.rates, c.vat)));
    const DataTable t = basket().lines(1);
    ASSERT_EQ(t.rowCount(), 1u);
    // Converts a stored amount to whole cents with llround, so for example 30.78 becomes 3078 and
    // compares exactly with the case's integer cents.
    const auto cents = [&](const char *column) {
        return std::llround(t.number(0, t.requireColumn(column)) * 100);
    };
    EXPECT_EQ(cents("TUTAR"), c.gross);
    EXPECT_EQ(cents("INDIRIMTUTAR"), c.discount);
    EXPECT_EQ(cents("NETTUTAR"), c.net);
    EXPECT_EQ(cents("NETBIRIMFIYAT"), c.netUnit);
    EXPECT_EQ(cents("VERGITUTARI"), c.vatAmount);
    EXPECT_EQ(cents("KDVLITUTAR"), c.total);
}

// Test names may only hold letters, digits and underscores, so every other byte of the case name
// becomes '_'. The cast to unsigned char keeps isalnum defined for bytes above 127, such as UTF-8
// letters.
INSTANTIATE_TEST_SUITE_P(MoneyCases, StoredLineAmounts, ::testing::ValuesIn(varnel::test::kMoneyCases),
                         [](const ::testing::TestParamInfo<varnel::test::MoneyCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Part 2's own number and name replace the empty barcode and name texts.
TEST_F(BasketTest, EmptyTextsTakeThePartsNumberAndName) {
    ASSERT_TRUE(add(2, values(1, 185.75)));
    const DataTable t = basket().lines(1);
    ASSERT_EQ(t.rowCount(), 1u);
    expectCell(t, 0, "BARKOD", std::string("13-0460-7106"));
    expectCell(t, 0, "STOKADI", std::string("YAĞ FİLTRESİ KEMRA 1.6 16V"));
}

// Adding part 1 again must rewrite its existing line, not append a second one. The new values are
// 5 × 90 = 450, less 10%, giving 405.
TEST_F(BasketTest, AddingAPartAlreadyInTheBasketChangesItsLine) {
    ASSERT_TRUE(add(1, values(2, 100)));
    ASSERT_TRUE(add(3, values(1, 749)));
    const DataTable first = basket().lines(1);
    const std::int64_t line = first.integer(0, first.requireColumn("SIRANO"));
    ASSERT_TRUE(add(1, values(5, 90, {10, 0, 0, 0})));
    const DataTable t = basket().lines(1);
    ASSERT_EQ(t.rowCount(), 2u);
    // Same SIRANO as before, and still the first row ahead of part 3.
    expectCell(t, 0, "SIRANO", line);
    expectCell(t, 0, "STOKNO", std::int64_t{1});
    expectCell(t, 0, "MIKTAR", 5.0);
    expectCell(t, 0, "BIRIMFIYAT", 90.0);
    expectCell(t, 0, "NETTUTAR", 405.0);
    expectCell(t, 1, "STOKNO", std::int64_t{3});
}

// The salesperson becomes the placer, so VEREN turns to SATICI. The amounts are 3 × 80 = 240, less
// 5% at the fourth rate, giving 12 off and 228 net, and VAT at 10% is 22.8.
TEST_F(BasketTest, UpdateChangesOnlyThatCustomersLine) {
    ASSERT_TRUE(add(1, values(2, 100)));
    const DataTable before = basket().lines(1);
    const auto line = static_cast<std::int32_t>(before.integer(0, before.requireColumn("SIRANO")));

    BasketLineValues changed = values(3, 80, {0, 0, 0, 5}, 10);
    changed.placedBy = m_salesperson.FSirano;
    ASSERT_TRUE(basket().update(1, line, changed));
    // The line exists, but it belongs to customer 1, so customer 2 cannot change it.
    EXPECT_FALSE(basket().update(2, line, values(9, 9))) << "a line of another customer";
    EXPECT_FALSE(basket().update(1, line + 1000, values(9, 9)));

    const DataTable t = basket().lines(1);
    ASSERT_EQ(t.rowCount(), 1u);
    const std::pair<const char *, Cell> expected[] = {
        {"MIKTAR", 3.0},       {"BIRIMFIYAT", 80.0},   {"TUTAR", 240.0},
        {"NETTUTAR", 228.0},   {"INDIRIMTUTAR", 12.0}, {"INDIRIMORANI4", 5.0},
        {"KDV", 10.0},         {"VERGITUTARI", 22.8},  {"VEREN", std::string("SATICI")},
    };
    for (const auto &[name, cell] : expected)
        expectCell(t, 0, name, cell);
}

// Every case must return false and leave the table empty. The empty table also shows that no
// earlier case wrote a row.
TEST_F(BasketTest, RefusedValuesWriteNothing) {
    const struct {
        const char *name;
        std::function<bool()> call;
    } cases[] = {
        {"quantity 0", [&] { return add(1, values(0, 100)); }},
        {"quantity below 0", [&] { return add(1, values(-1, 100)); }},
        {"quantity rounds to 0", [&] { return add(1, values(0.0004, 100)); }},
        {"quantity over 100000", [&] { return add(1, values(100000.001, 100)); }},
        {"quantity NaN", [&] { return add(1, values(kNaN, 100)); }},
        {"quantity infinite", [&] { return add(1, values(kInf, 100)); }},
        {"price below 0", [&] { return add(1, values(1, -0.01)); }},
        {"price NaN", [&] { return add(1, values(1, kNaN)); }},
        {"price infinite", [&] { return add(1, values(1, kInf)); }},
        {"price absurd", [&] { return add(1, values(1, 1e9)); }},
        {"rate below 0", [&] { return add(1, values(1, 100, {0, -1, 0, 0})); }},
        {"rate over 100", [&] { return add(1, values(1, 100, {0, 0, 0, 100.5})); }},
        {"rate NaN", [&] { return add(1, values(1, 100, {kNaN, 0, 0, 0})); }},
        {"VAT below 0", [&] { return add(1, values(1, 100, {}, -1)); }},
        {"VAT over 100", [&] { return add(1, values(1, 100, {}, 101)); }},
        {"unknown part", [&] { return add(999999, values(1, 100)); }},
        {"part 0", [&] { return add(0, values(1, 100)); }},
        {"unknown user",
         [&] {
             // The placer must be a known user.
             BasketLineValues v = values(1, 100);
             v.placedBy = 999999;
             return add(1, v);
         }},
        {"campaign flag below 0",
         [&] { return basket().add(1, 1, "", "", values(1, 100), -1); }},
        {"text too long",
         [&] {
             // A 201-character barcode text is over the accepted length.
             return basket().add(1, 1, std::string(201, 'X'), "", values(1, 100), 0);
         }},
        {"name too long",
         [&] { return basket().add(1, 1, "", std::string(201, 'X'), values(1, 100), 0); }},
        {"customer 0", [&] { return basket().add(0, 1, "", "", values(1, 100), 0); }},
        {"unknown customer", [&] { return basket().add(99999, 1, "", "", values(1, 100), 0); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(lineCount(), 0);
    }

    // A refused change leaves the line as it was.
    ASSERT_TRUE(add(1, values(2, 100)));
    const DataTable before = basket().lines(1);
    const auto line = static_cast<std::int32_t>(before.integer(0, before.requireColumn("SIRANO")));
    BasketLineValues unknownUser = values(7, 100);
    unknownUser.placedBy = 999999;
    // Bad values must be refused by update as well as by add, and the line must stay unchanged.
    for (const BasketLineValues &bad : {values(0, 100), values(1, kNaN),
                                        values(1, 100, {101, 0, 0, 0}), values(1, 100, {}, -5),
                                        unknownUser})
        EXPECT_FALSE(basket().update(1, line, bad));
    // Compares the whole table, every row and column, with the snapshot taken before the refused
    // updates.
    EXPECT_EQ(basket().lines(1), before);
}

// Eight threads alternate between the two stores. Each adds part 7 ten times for customer 1, with
// quantity t + 1.
TEST_F(BasketTest, ConcurrentAddsOfOnePartMakeOneLine) {
    // Two stores on one file stand for two server processes; each runs several threads.
    auto second = openStores(m_path, m_clock);
    std::vector<std::thread> threads;
    std::atomic<int> refused{0};
    for (int t = 0; t < 8; ++t) {
        BasketStore &store = t % 2 ? second->basket : basket();
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                if (!store.add(1, 7, "", "", values(t + 1, 10), 0))
                    ++refused;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // No add may be refused while others hold the file.
    EXPECT_EQ(refused, 0);
    const DataTable t = basket().lines(1);
    // Racing adds of one part must still leave exactly one line.
    ASSERT_EQ(t.rowCount(), 1u);
    const double quantity = t.number(0, t.requireColumn("MIKTAR"));
    // The last writer wins, and it may be any of the eight threads, so any quantity from 1 to 8 is
    // right.
    EXPECT_TRUE(quantity >= 1 && quantity <= 8) << quantity;
}

TEST_F(BasketTest, AnUnknownCustomerHasAnEmptyBasketWithAllColumns) {
    ASSERT_TRUE(add(1, values(1, 100)));
    // Covers no customer, zero, a negative id, an unknown id, and customer 2, which exists but has
    // no lines.
    const std::optional<std::int32_t> customers[] = {std::nullopt, 0, -1, 99999, 2};
    for (const auto &customer : customers) {
        // -999 marks the nullopt case in the trace.
        SCOPED_TRACE(customer.value_or(-999));
        const DataTable t = basket().lines(customer);
        EXPECT_EQ(t.rowCount(), 0u);
        // Even an empty result keeps the full column set of a filled basket.
        EXPECT_EQ(t.columnCount(), basket().lines(1).columnCount());
    }
}

TEST_F(BasketTest, ALineTellsItsCustomerAndPart) {
    ASSERT_TRUE(add(3, values(1, 100)));
    BasketLineValues v = values(1, 100);
    ASSERT_TRUE(basket().add(2, 5, "", "", v, 0));
    // Takes the SIRANO of the customer's first line.
    const auto line = [&](std::int32_t customer) {
        const DataTable t = basket().lines(customer);
        return static_cast<std::int32_t>(t.integer(0, t.requireColumn("SIRANO")));
    };
    const struct {
        std::int32_t line;
        std::optional<BasketLineOwner> owner;
    } cases[] = {
        {line(1), BasketLineOwner{1, 3}},
        {line(2), BasketLineOwner{2, 5}},
        {line(2) + 1000, std::nullopt},
        {0, std::nullopt},
        {-1, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const auto owner = basket().owner(c.line);
        ASSERT_EQ(owner.has_value(), c.owner.has_value());
        if (owner) {
            EXPECT_EQ(owner->customer, c.owner->customer);
            EXPECT_EQ(owner->part, c.owner->part);
        }
    }
}

// The raw insert sets quantity_milli to 1000 and unit_price_cents to 100, so each pre-filled line
// is one piece at 1.00. It uses parts above id 10 so that parts 1 and 2 stay free for the store
// calls.
TEST_F(BasketTest, AFullBasketTakesNoNewPart) {
    // All but one line written directly: one store call per line would take long.
    RawDb(m_path, true)
        .exec("INSERT INTO basket_lines (customer_id, part_id, barcode, part_name, "
              "quantity_milli, vat_rate, unit_price_cents, placed_by, placed_at) "
              "SELECT 1, id, part_no, name, 1000, 20, 100, " +
              std::to_string(m_dealer.FSirano) + ", '2024-01-01T00:00:00' FROM parts "
              "WHERE id > 10 ORDER BY id LIMIT " + std::to_string(kMaxBasketLines - 1));
    // The limit counts the added line, so the basket is now exactly full.
    ASSERT_TRUE(add(1, values(1, 100))) << "the last line that fits";
    ASSERT_EQ(lineCount(), kMaxBasketLines);
    const DataTable full = basket().lines(1);

    // Going over the limit throws Refused instead of returning false. The message must name the
    // limit.
    try {
        add(2, values(1, 100));
        ADD_FAILURE() << "a line past the limit was taken";
    } catch (const Refused &e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(kMaxBasketLines)), std::string::npos)
            << e.what();
    }
    // The refused add changes nothing.
    EXPECT_EQ(basket().lines(1), full);

    // A part already there still takes its new values; another basket is not limited by this.
    EXPECT_TRUE(add(1, values(3, 100)));
    EXPECT_EQ(lineCount(), kMaxBasketLines);
    EXPECT_TRUE(basket().add(2, 2, "", "", values(1, 100), 0));
    // A line removed makes room again.
    ASSERT_TRUE(basket().remove(1, static_cast<std::int32_t>(full.integer(0, full.requireColumn("SIRANO"))),
                                "", m_dealer.FSirano));
    EXPECT_TRUE(add(2, values(1, 100)));
}

// Each case gives the size range, content type and whether the bytes begin with the JPEG
// signature. Part 3 is a small JPEG under 1200 bytes. Part 5 has JPEG-sized data served as
// text/html.
TEST_F(BasketTest, PicturesFollowTheDocumentedRules) {
    const struct {
        std::int32_t part;
        bool present;
        std::size_t minBytes, maxBytes;
        const char *contentType;
        bool jpeg;
    } cases[] = {
        {1, true, 1200, 100000, "image/jpeg", true},
        {2, false, 0, 0, "", false},
        {3, true, 1, 1199, "image/jpeg", true},
        {5, true, 1200, 100000, "text/html; charset=utf-8", false},
        {0, false, 0, 0, "", false},
        {-5, false, 0, 0, "", false},
        {99999999, false, 0, 0, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.part);
        const auto picture = m_stores->catalogue.picture(c.part);
        ASSERT_EQ(picture.has_value(), c.present);
        if (!picture)
            continue;
        EXPECT_GE(picture->bytes.size(), c.minBytes);
        EXPECT_LE(picture->bytes.size(), c.maxBytes);
        EXPECT_EQ(picture->contentType, c.contentType);
        EXPECT_EQ(picture->bytes.starts_with("\xFF\xD8\xFF"), c.jpeg);
    }
    // Parts of one group share their picture; RESIM says whether a part has one.
    RawDb db(m_path);
    // A nonzero count would mean some part's has_picture flag disagrees with whether its
    // picture_id is set.
    EXPECT_EQ(db.integer("SELECT count(*) FROM parts WHERE has_picture <> "
                         "CASE WHEN picture_id IS NULL THEN 0 ELSE 1 END"),
              0);
    // At most 20 stored pictures, since parts of one group share a picture row.
    EXPECT_LE(db.integer("SELECT count(*) FROM pictures"), 20);
}

// Rebuilds a version 1 file by dropping the newer tables and the picture column, restoring plain
// passwords and setting user_version to 1. Opening the stores must upgrade it.
TEST(BasketMigration, AVersionOneDatabaseGetsABasketAndKeepsItsParts) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "v1.db");
    {
        // The raw connection lives only inside these braces, so it is closed before the stores
        // open the file.
        RawDb db(path, true);
        // Foreign key checks are off so that dropping tables other tables refer to does not fail.
        db.exec("PRAGMA foreign_keys = OFF; DROP TABLE order_lines; DROP TABLE orders; "
                "DROP TABLE basket_deletions; DROP TABLE cargo_companies; "
                "DROP TABLE cargo_kinds; DROP TABLE delivery_kinds; "
                "DROP TABLE overdue_balances; DROP TABLE basket_lines; "
                "ALTER TABLE parts DROP COLUMN picture_id; DROP TABLE pictures");
        backToPlainPasswords(db);
        db.exec("PRAGMA user_version = 1");
    }
    auto stores = openStores(path);
    // Opening the stores must raise user_version to the current schema version and keep every demo
    // part.
    EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(RawDb(path).integer("SELECT count(*) FROM parts"),
              static_cast<long long>(testing::kDemoParts));
    const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
    BasketLineValues v;
    v.quantity = 1;
    v.unitPrice = 10;
    v.placedBy = dealer.FSirano;
    EXPECT_TRUE(stores->basket.add(1, 1, "", "", v, 0));
    EXPECT_EQ(stores->basket.lines(1).rowCount(), 1u);
    // The upgraded database has no picture data, so even part 1 has no picture.
    EXPECT_FALSE(stores->catalogue.picture(1).has_value());
}

} // namespace
} // namespace varnel::store
