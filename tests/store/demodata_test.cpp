/*
 * Checks the generated demo store against fixed expectations. It checks that a seed reproduces the
 * store byte for byte, and that creation refuses bad requests without leaving files behind. It
 * also checks that the shared store's catalogue, customers, orders, account documents and users
 * stay within set counts, shares and arithmetic rules. Most tests open sharedDemoDatabase()
 * through a read-only RawDb, run SQL straight against it and compare the tagged text cells that
 * rows() returns. Only the tests of seeds, refusals and a long statement build stores of their own
 * in a TempDir.
 */
#include "appserver/store/clock.h"
#include "appserver/store/schema.h"
#include "server/money.h"
#include "appserver/store/store.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <fstream>

namespace varnel::store {
namespace {

using testing::kDemoParts;
using testing::RawDb;
using testing::sharedDemoDatabase;
using testing::TempDir;

// Everything a demo database holds apart from the derived search index.
std::string dump(const std::string &path) {
    RawDb db(path);
    std::string out;
    // The table order is fixed, so dumps of stores with the same content can be compared as plain
    // text.
    for (const char *table : {"settings", "brands", "part_groups", "salespeople", "customers",
                              "users", "workstations", "parts", "delivery_kinds",
                              "cargo_kinds", "cargo_companies", "overdue_balances", "orders",
                              "order_lines", "account_documents", "invoices", "invoice_lines",
                              "collection_items", "card_payments"}) {
        out += std::string("== ") + table + "\n";
        // Sorting by the first column makes the text independent of the order in which rows were
        // stored; each cell keeps its kind tag, so "i:1" and "t:1" never compare equal.
        for (const auto &row : db.rows(std::string("SELECT * FROM ") + table + " ORDER BY 1")) {
            for (const auto &cell : row)
                out += cell + "|";
            out += "\n";
        }
    }
    return out;
}

std::string fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string partsDump(const std::string &path) {
    const std::string all = dump(path);
    // The dump runs from the parts heading to its end, so every table listed after parts is
    // compared as well.
    return all.substr(all.find("== parts"));
}

TEST(DemoDatabase, SameSeedGivesTheSameDataAndAnotherSeedDoesNot) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    // Two stores from seed 1 and one from seed 7, all with the shared store's part count.
    createDemoDatabase(dir.file("a.db"), kDemoParts, 1);
    createDemoDatabase(dir.file("a2.db"), kDemoParts, 1);
    createDemoDatabase(dir.file("b.db"), kDemoParts, 7);
    const std::string shared = dump(sharedDemoDatabase());
    // The shared store is built with seed 1, so a fresh seed-1 store must dump the same.
    EXPECT_EQ(dump(dir.file("a.db")), shared);
    // Equal bytes in the two fresh files is stricter than equal dumps: the file layout must repeat
    // too.
    EXPECT_EQ(fileBytes(dir.file("a.db")), fileBytes(dir.file("a2.db")));
    EXPECT_NE(partsDump(dir.file("b.db")), partsDump(sharedDemoDatabase()));
    // With 2000 parts the dump must exceed 200000 characters, which rules out a store that is
    // nearly empty yet still equal to itself.
    EXPECT_GT(shared.size(), kDemoParts * 100);
}

TEST(DemoDatabase, RefusesToOverwriteAndToMakeTooFewParts) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string existing = dir.file("existing.db");
    // A file already standing at the target must survive the refused call unchanged.
    std::ofstream(existing) << "keep me";
    EXPECT_THROW(createDemoDatabase(existing, 100, 1), StoreError);
    EXPECT_EQ(fileBytes(existing), "keep me");

    // Five parts is refused, and neither the target nor a ".partial" file may be left behind.
    EXPECT_THROW(createDemoDatabase(dir.file("small.db"), 5, 1), StoreError);
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("small.db.partial")));
}

TEST(DemoDatabase, LooksLikeAWholesalersCatalogue) {
    VARNEL_SQLITE_ONLY();
    RawDb db(sharedDemoDatabase());
    // share gives the percentage of all parts that match a condition, e.g. 200 matching parts of
    // 2000 give 10.0.
    const auto share = [&](const std::string &where) {
        return 100.0 *
               static_cast<double>(db.integer("SELECT count(*) FROM parts WHERE " + where)) /
               static_cast<double>(kDemoParts);
    };
    struct Range {
        const char *what;
        double low, high; // percent of parts
    };
    // Each range is inclusive at both ends; a 0 to 0 range demands that no part matches, such as a
    // campaign price at or above the list price.
    for (const Range &r :
         {Range{"campaign_price_cents > 0", 5, 15},
          Range{"campaign_price_cents >= list_price_cents", 0, 0}, Range{"has_picture = 1", 60, 80},
          Range{"is_new = 1", 5, 15}, Range{"is_new IS NULL", 0.1, 3},
          Range{"status IS NULL", 0.1, 3}, Range{"status = 0", 45, 65},
          Range{"vat_rate = 20", 80, 97}, Range{"disc1 = 0", 30, 50}, Range{"disc4 > 0", 0.5, 5},
          Range{"on_hand = 0", 8, 22}, Range{"unit = 'TAKIM'", 3, 30},
          Range{"list_price_cents NOT BETWEEN 500 AND 2500000", 0, 0},
          Range{"part_no LIKE '% %'", 5, 60}, Range{"part_no LIKE '%-%'", 5, 60},
          Range{"part_no LIKE '%.%'", 5, 60}, Range{"part_no LIKE '%/%'", 2, 30},
          Range{"oem1 = ''", 4, 15}, Range{"maker_code <> ''", 75, 95}})
        EXPECT_TRUE(share(r.what) >= r.low && share(r.what) <= r.high)
            << r.what << ": " << share(r.what) << " %";

    // count(DISTINCT) skips NULL, so these are seven statuses besides the NULL ones bounded above.
    EXPECT_EQ(db.integer("SELECT count(DISTINCT status) FROM parts"), 7);
    EXPECT_EQ(db.integer("SELECT count(*) FROM brands"), 15);
    EXPECT_EQ(db.integer("SELECT count(*) FROM salespeople"), 6);
    EXPECT_EQ(db.integer("SELECT count(*) FROM customers"), 300);
    // Between 30 and 90 of the 300 customers must owe a positive overdue amount.
    const double overdue = static_cast<double>(db.integer(
        "SELECT count(*) FROM overdue_balances WHERE amount_cents > 0"));
    EXPECT_TRUE(overdue >= 30 && overdue <= 90) << overdue << " customers with overdue debt";
    // No customer may be left without a user.
    EXPECT_EQ(db.integer("SELECT count(*) FROM customers c WHERE NOT EXISTS "
                         "(SELECT 1 FROM users u WHERE u.customer_id = c.id)"),
              0);
    EXPECT_EQ(db.integer("SELECT count(DISTINCT kind) FROM users"), 4);
    EXPECT_GT(db.integer("SELECT count(*) FROM users WHERE active = 0"), 5);
    EXPECT_GT(db.integer("SELECT count(*) FROM workstations"), 150);
    EXPECT_EQ(db.integer("SELECT count(*) FROM settings WHERE key = 'client_version' "
                         "AND value = '2'"),
              1);
    // The store carries the current schema version in user_version and is in WAL mode; an empty
    // foreign_key_check means every reference resolves.
    EXPECT_EQ(db.integer("PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(db.rows("PRAGMA journal_mode")[0][0], "t:wal");
    EXPECT_TRUE(db.rows("PRAGMA foreign_key_check").empty()) << "dangling references";
}

TEST(DemoDatabase, EveryCustomerHasARecentOrderHistoryWithBalances) {
    VARNEL_SQLITE_ONLY();
    RawDb db(sharedDemoDatabase());
    const auto count = [&](const std::string &sql) { return db.integer(sql); };
    // Between 3 and 20 orders per customer (every customer has a user), 1 to 8 lines each.
    EXPECT_EQ(count("SELECT count(*) FROM customers c WHERE (SELECT count(*) FROM orders o "
                    "WHERE o.customer_id = c.id) NOT BETWEEN 3 AND 20"),
              0);
    // Every order has 1 to 8 lines.
    EXPECT_EQ(count("SELECT count(*) FROM orders o WHERE (SELECT count(*) FROM order_lines l "
                    "WHERE l.order_id = o.id) NOT BETWEEN 1 AND 8"),
              0);
    // A part may sit on at most one line of an order, so no group of an order's lines by part may
    // exceed one.
    EXPECT_EQ(count("SELECT count(*) FROM orders o WHERE EXISTS (SELECT 1 FROM order_lines l "
                    "WHERE l.order_id = o.id GROUP BY l.part_id HAVING count(*) > 1)"),
              0)
        << "a part at most once per order, as in a basket";
    // Over the 120 days before today, numbered in time order.
    const std::string today = localIsoTime(std::chrono::system_clock::now()).substr(0, 10);
    // placed_at is ISO text, so string comparison orders it by time: every order lies before
    // today's date and on or after the day 120 days earlier.
    EXPECT_EQ(count("SELECT count(*) FROM orders WHERE placed_at >= '" + today +
                    "' OR placed_at < date('" + today + "', '-120 days')"),
              0);
    // No order may be placed earlier than the order whose id is one less.
    EXPECT_EQ(count("SELECT count(*) FROM orders a JOIN orders b ON b.id = a.id + 1 "
                    "WHERE b.placed_at < a.placed_at"),
              0);
    // Every status, delivery and cargo kind; notes present, absent and only blanks.
    EXPECT_EQ(count("SELECT count(DISTINCT status) FROM orders"), 7);
    // Three delivery kinds and ten cargo companies all occur.
    EXPECT_EQ(count("SELECT count(DISTINCT delivery_kind_id) FROM orders"), 3);
    EXPECT_EQ(count("SELECT count(DISTINCT cargo_company_id) FROM orders"), 10);
    // Each note case must occur in more than 100 orders; blank-only salesperson notes are counted
    // apart from empty ones.
    for (const char *where : {"placer_note = ''", "placer_note <> ''", "receiver_note <> ''",
                              "salesperson_note = ''", "salesperson_note = '   '",
                              "trim(salesperson_note) <> ''"})
        EXPECT_GT(count(std::string("SELECT count(*) FROM orders WHERE ") + where), 100) << where;
    // Lines delivered fully, partly and not at all; never more than ordered.
    EXPECT_EQ(count("SELECT count(*) FROM order_lines WHERE delivered_milli < 0 OR "
                    "remaining_milli < 0 OR delivered_milli + remaining_milli > quantity_milli"),
              0);
    // Each delivery case occurs in over 50 lines, as do lines whose first price is above the price
    // charged.
    for (const char *where : {"delivered_milli = quantity_milli", "remaining_milli = quantity_milli",
                              "delivered_milli > 0 AND remaining_milli > 0",
                              "first_price_cents > unit_price_cents"})
        EXPECT_GT(count(std::string("SELECT count(*) FROM order_lines WHERE ") + where), 50)
            << where;
    // The documented dealers have open balances, partly delivered ones among them.
    for (int customer : {1, 2})
        EXPECT_GT(count("SELECT count(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                        "WHERE l.delivered_milli > 0 AND l.remaining_milli > 0 AND "
                        "o.customer_id = " + std::to_string(customer)),
                  0)
            << customer;
    // Amounts as the one money routine works them out; order totals the sums of the lines'.
    for (const auto &row : db.rows("SELECT unit_price_cents, quantity_milli, disc1, disc2, disc3, "
                                   "disc4, vat_rate, gross_cents, discount_cents, "
                                   "net_unit_cents, net_cents, vat_cents, total_cents "
                                   "FROM order_lines")) {
        // i and d strip the two-character kind tag; d also reads integer-tagged cells, since stod
        // accepts "40".
        const auto i = [&](std::size_t c) { return std::stoll(row[c].substr(2)); };
        const auto d = [&](std::size_t c) { return std::stod(row[c].substr(2)); };
        // The stored amounts must equal a recomputation by lineAmounts from the same price,
        // quantity, discounts and VAT; ASSERT stops the test at the first line that differs.
        const LineAmounts a = lineAmounts(i(0), i(1), {d(2), d(3), d(4), d(5)}, d(6));
        ASSERT_EQ((std::vector<long long>{i(7), i(8), i(9), i(10), i(11), i(12)}),
                  (std::vector<long long>{a.grossCents, a.discountCents, a.netUnitCents,
                                          a.netCents, a.vatCents, a.totalCents}));
    }
    // Counts orders whose own money columns differ from the sums of their lines; there may be
    // none.
    EXPECT_EQ(count("SELECT count(*) FROM orders o JOIN (SELECT order_id, sum(gross_cents) g, "
                    "sum(discount_cents) d, sum(vat_cents) v, sum(net_cents) n FROM order_lines "
                    "GROUP BY order_id) s ON s.order_id = o.id WHERE o.gross_cents <> s.g OR "
                    "o.discount_cents <> s.d OR o.vat_cents <> s.v OR o.net_cents <> s.n"),
              0);
    // A new basket line is numbered after every ordered one.
    EXPECT_EQ(count("SELECT seq FROM sqlite_sequence WHERE name = 'basket_lines'"),
              count("SELECT max(basket_line_id) FROM order_lines"));
}

TEST(DemoDatabase, EveryCustomerWithAUserHasAYearOfDocumentsThatAddUp) {
    RawDb db(sharedDemoDatabase());
    // Document counts per customer, reduced to minimum, maximum and number of customers: each of
    // 300 customers has 40 to 80 documents.
    const auto counts = db.rows("SELECT min(n), max(n), count(*) FROM (SELECT count(*) AS n "
                                "FROM account_documents GROUP BY customer_id) t");
    EXPECT_EQ(counts, (std::vector<std::vector<std::string>>{{"i:40", "i:80", "i:300"}}));
    // Comparisons in a SELECT list yield 1 or 0, so {1, 1} means every date lies in the window.
    EXPECT_EQ(db.rows("SELECT min(dated_at) >= '2025-12-01', max(dated_at) < '2026-12-01' "
                      "FROM account_documents"),
              (std::vector<std::vector<std::string>>{{"i:1", "i:1"}}));
    // Each customer has its return; invoices book the sum of their lines, collections and
    // payments that of their items, card payments the collection's amount.
    EXPECT_EQ(db.integer("SELECT count(DISTINCT customer_id) FROM account_documents "
                         "WHERE kind = 'İade Faturası'"),
              300);
    // The sum of debit and credit is a document's amount whichever side it is booked on, here when
    // the other side is zero; it must equal its lines' total.
    EXPECT_EQ(db.integer("SELECT count(*) FROM account_documents d WHERE d.kind LIKE '%Fatura%' "
                         "AND d.debit_cents + d.credit_cents <> (SELECT sum(total_cents) "
                         "FROM invoice_lines l WHERE l.document_id = d.id)"),
              0);
    EXPECT_EQ(db.integer("SELECT count(*) FROM account_documents d WHERE d.kind IN ('Tahsilat', "
                         "'Tediye') AND d.debit_cents + d.credit_cents <> (SELECT "
                         "sum(amount_cents) FROM collection_items i WHERE i.document_id = d.id)"),
              0);
    // A card payment must belong to a 'Tahsilat' document and carry that document's credit as its
    // amount.
    EXPECT_EQ(db.integer("SELECT count(*) FROM card_payments k JOIN account_documents d ON "
                         "d.id = k.document_id WHERE d.kind <> 'Tahsilat' OR "
                         "d.credit_cents <> k.amount_cents"),
              0);
    // More card payments than customers must exist.
    EXPECT_GT(db.integer("SELECT count(*) FROM card_payments"), 300);
}

TEST(DemoDatabase, OneCustomerCanHaveAStatementOfAnyLength) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    // A store of 50 parts, seed 1, in which customer 2's statement is forced to 5000 documents.
    createDemoDatabase(dir.file("long.db"), 50, 1, DemoStatement{2, 5000});
    RawDb db(dir.file("long.db"));
    EXPECT_EQ(db.integer("SELECT count(*) FROM account_documents WHERE customer_id = 2"), 5000);
    // The forced length leaves customer 1 within the usual bound.
    EXPECT_LE(db.integer("SELECT count(*) FROM account_documents WHERE customer_id = 1"), 80);
}

TEST(DemoDatabase, OnlyTheFixedUsersHaveAPasswordAndNoneIsKeptPlain) {
    RawDb db(sharedDemoDatabase());
    // Exactly five users have a hash, listed by name.
    EXPECT_EQ(db.rows("SELECT name FROM users WHERE password_hash <> '' ORDER BY name"),
              (std::vector<std::vector<std::string>>{
                  {"t:BAYI"}, {"t:BAYI4"}, {"t:PASIF"}, {"t:SATICI"}, {"t:SATICI2"}}));
    // Every set hash is in argon2id's encoded form.
    EXPECT_EQ(db.integer("SELECT count(*) FROM users WHERE password_hash <> '' AND "
                         "password_hash NOT LIKE '$argon2id$%'"),
              0);
    // No column keeps a plain password.
    EXPECT_THROW(db.rows("SELECT password FROM users"), std::exception);
    // The demo store starts with no sessions.
    EXPECT_EQ(db.integer("SELECT count(*) FROM sessions"), 0);
}

} // namespace
} // namespace varnel::store
