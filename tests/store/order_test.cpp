/*
 * Runs the basket and order stores against a private copy of the demo database with its order
 * history emptied. Tests add lines through the fixture's add helper, place orders, and then
 * compare the returned Order objects with the basket the customer saw and with raw rows read back
 * through RawDb. The stores share the fixture's FixedClock, so a test that moves it controls the
 * timestamps written afterwards. Refusal tests count rows to show that nothing was written. Two
 * tests race other connections against place to show that a basket line is never ordered twice and
 * never lost.
 */
#include "server/money.h"
#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace varnel::store {
namespace {

using testing::backToPlainPasswords;
using testing::copyOfDemoDatabase;
using testing::localTime;
using testing::RawDb;
using testing::TempDir;

class OrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test works on its own file in m_dir, so its writes reach neither the demo database
        // nor other tests.
        m_path = copyOfDemoDatabase(m_dir, "orders.db");
        // These tests count what placing an order writes; the demo's history is not theirs.
        RawDb(m_path, true).exec("DELETE FROM order_lines; DELETE FROM orders");
        // The stores get m_clock, so later m_clock.set calls change the times they write.
        m_stores = openStores(m_path, m_clock);
        m_dealer = account("DEMO-BAYI");
        m_otherDealer = account("DEMO-BAYI4");
        m_salesperson = account("DEMO-SATICI");
    }

    // Only the session part of the lookup is kept; its FSirano is the user id the tests pass as
    // placedBy.
    TSonucBilgisi account(const char *computerId) {
        return m_stores->accounts.workstationAccount(computerId).value().session;
    }
    BasketStore &basket() { return m_stores->basket; }
    OrderStore &orders() { return m_stores->orders; }

    // Adds a part to customer 1's basket and answers the line's SIRANO.
    std::int32_t add(std::int32_t part, double quantity, double price,
                     std::array<double, 4> rates = {}, double vat = 20) {
        // basket().add reports only success, so the new line's number is found by scanning
        // customer 1's basket for the part. The first match wins, which assumes each part appears
        // at most once.
        BasketLineValues v;
        v.quantity = quantity;
        v.unitPrice = price;
        v.discounts = rates;
        v.vatRate = vat;
        v.placedBy = m_dealer.FSirano;
        EXPECT_TRUE(basket().add(1, part, "", "", v, 0));
        const DataTable t = basket().lines(1);
        const std::size_t stokno = t.requireColumn("STOKNO");
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            if (t.integer(r, stokno) == part)
                return static_cast<std::int32_t>(t.integer(r, t.requireColumn("SIRANO")));
        // The 0 returned after a failure is a line number the stores treat as unknown.
        ADD_FAILURE() << "part " << part << " not in the basket";
        return 0;
    }

    // A valid order for customer 1: Kargo ile, Alıcı Ödemeli, the second ŞEHİR İÇİ KURYE.
    OrderRequest request() const {
        // Company 5 belongs to cargo kind 1 in the company list checked below, so this request
        // passes the company-to-kind check. The note holds a newline and non-ASCII letters, so
        // storing it whole is checked too.
        OrderRequest r;
        r.customer = 1;
        r.deliveryKind = 3;
        r.cargoKind = 1;
        r.cargoCompany = 5;
        r.note = "Öğleden önce teslim.\nArka kapıdan.";
        r.placedBy = m_dealer.FSirano;
        return r;
    }

    // Reads the column in row order, so comparing the vector also checks the order of the rows.
    std::vector<std::int64_t> column(const DataTable &t, const char *name) const {
        std::vector<std::int64_t> values;
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            values.push_back(t.integer(r, t.requireColumn(name)));
        return values;
    }

    // Opens a new RawDb for each count, so it reads the file directly and not through the stores.
    long long count(const char *table) const {
        return RawDb(m_path).integer(std::string("SELECT count(*) FROM ") + table);
    }

    TempDir m_dir;
    std::string m_path;
    // Every write in a test is dated by this clock until the test calls set.
    FixedClock m_clock{localTime(2024, 3, 15, 14, 25, 36)};
    std::unique_ptr<Stores> m_stores;
    TSonucBilgisi m_dealer, m_otherDealer, m_salesperson;
};

TEST_F(OrderTest, MarkingChangesOnlyThatLine) {
    const std::int32_t a = add(1, 1, 10), b = add(2, 1, 10), c = add(3, 1, 10);
    EXPECT_TRUE(basket().mark(b, false));
    // A newly added line is marked, SEC = 1; unmarking b leaves a and c at 1.
    EXPECT_EQ(column(basket().lines(1), "SEC"), (std::vector<std::int64_t>{1, 0, 1}));
    // Unmarking a line that is already unmarked still counts as a success, because the line
    // exists.
    EXPECT_TRUE(basket().mark(b, false)); // already unmarked: still that line
    EXPECT_TRUE(basket().mark(a, false));
    EXPECT_TRUE(basket().mark(b, true));
    EXPECT_EQ(column(basket().lines(1), "SEC"), (std::vector<std::int64_t>{0, 1, 1}));

    const DataTable before = basket().lines(1);
    // Zero, a negative number and a number past every given line must each be refused and leave
    // every basket column as it was.
    for (std::int32_t unknown : {0, -1, c + 1000})
        EXPECT_FALSE(basket().mark(unknown, false)) << unknown;
    EXPECT_EQ(basket().lines(1), before);
}

// The cases share state and run in order. The fourth repeats the third after that line is gone, so
// it returns false. The first names a real line with the wrong customer.
TEST_F(OrderTest, ALineIsDeletedOnlyForItsOwnCustomerAndRecorded) {
    const std::int32_t first = add(1, 1, 10), second = add(2, 1, 10), third = add(3, 1, 10);
    // A long description is kept to its first 400 bytes, without splitting a letter.
    const std::string longText = std::string(399, 'A') + "ŞŞ";
    const struct {
        const char *name;
        std::int32_t customer, line;
        std::string text;
        std::int32_t user;
        bool deleted;
    } cases[] = {
        {"named with another customer", 2, first, "X-Y", m_otherDealer.FSirano, false},
        {"unknown line", 1, third + 1000, "X-Y", m_dealer.FSirano, false},
        {"the customer's own line", 1, first, "X-Y", m_dealer.FSirano, true},
        {"the same line again", 1, first, "X-Y", m_dealer.FSirano, false},
        {"by a salesperson", 1, second, longText, m_salesperson.FSirano, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(basket().remove(c.customer, c.line, c.text, c.user), c.deleted);
    }
    EXPECT_EQ(column(basket().lines(1), "SIRANO"), (std::vector<std::int64_t>{third}));

    // Only the two successful deletes are logged. Integer cells come back prefixed i: and text
    // cells t:.
    RawDb db(m_path);
    const auto log = db.rows("SELECT user_id, customer_id, line_id, part_id, line_text "
                             "FROM basket_deletions ORDER BY id");
    // longText is 399 'A' plus two two-byte letters, 403 bytes. A cut at 400 would fall inside the
    // first letter, so only the 399 A's are kept.
    const std::vector<std::vector<std::string>> expected{
        {"i:" + std::to_string(m_dealer.FSirano), "i:1", "i:" + std::to_string(first), "i:1",
         "t:X-Y"},
        {"i:" + std::to_string(m_salesperson.FSirano), "i:1", "i:" + std::to_string(second),
         "i:2", "t:" + std::string(399, 'A')},
    };
    EXPECT_EQ(log, expected);
}

TEST_F(OrderTest, ClearingTakesTheWholeBasketOfThatCustomerOnly) {
    add(1, 1, 10);
    add(2, 1, 10);
    BasketLineValues v;
    v.quantity = 1;
    v.unitPrice = 5;
    v.placedBy = m_otherDealer.FSirano;
    // Customer 2 gets one line so that clearing customer 1 can be shown to leave it in place.
    ASSERT_TRUE(basket().add(2, 1, "", "", v, 0));

    // An unknown customer and customer 0 are refused, and neither deletes or logs anything.
    EXPECT_FALSE(basket().clear(99999, m_salesperson.FSirano));
    EXPECT_FALSE(basket().clear(0, m_salesperson.FSirano));
    EXPECT_EQ(count("basket_lines"), 3);
    EXPECT_EQ(count("basket_deletions"), 0);

    EXPECT_TRUE(basket().clear(1, m_dealer.FSirano));
    EXPECT_EQ(basket().lines(1).rowCount(), 0u);
    EXPECT_EQ(basket().lines(2).rowCount(), 1u);
    // Clearing an already empty basket still reports success.
    EXPECT_TRUE(basket().clear(1, m_dealer.FSirano)) << "an empty basket clears too";

    const auto log = RawDb(m_path).rows(
        "SELECT user_id, customer_id, part_id, line_text FROM basket_deletions ORDER BY id");
    const std::string user = "i:" + std::to_string(m_dealer.FSirano);
    // Each cleared line is logged under the clearing user, with a text made of the part's code and
    // name joined by a hyphen.
    const std::vector<std::vector<std::string>> expected{
        {user, "i:1", "i:1", "t:0 986 494 123-FREN BALATASI ÖN ALVERA 1.4 16V"},
        {user, "i:1", "i:2", "t:13-0460-7106-YAĞ FİLTRESİ KEMRA 1.6 16V"},
    };
    EXPECT_EQ(log, expected);
}

TEST_F(OrderTest, LineNumbersAreNeverGivenAgain) {
    add(1, 1, 10);
    const std::int32_t last = add(2, 1, 10);
    ASSERT_TRUE(basket().remove(1, last, "", m_dealer.FSirano));
    // last was the highest number given; if numbers were reused after its deletion, this line
    // could get last again.
    EXPECT_GT(add(3, 1, 10), last);
    ASSERT_TRUE(orders().place(request()).has_value());
    // The previous line got at least last + 1, and the order removed lines, yet the next number
    // must be higher still.
    EXPECT_GT(add(4, 1, 10), last + 1);
}

TEST_F(OrderTest, AnOrderTakesTheMarkedLinesWithTheAmountsTheBasketShowed) {
    add(1, 2, 1234.5, {40, 10, 5, 0});
    const std::int32_t unmarked = add(2, 3, 185.75, {25, 0, 0, 0});
    add(3, 1.5, 749, {30, 10, 5, 3}, 10);
    add(6, 7, 4.69, {50, 0, 0, 0}, 1);
    // The second line is unmarked, so the order must take the first, third and fourth.
    ASSERT_TRUE(basket().mark(unmarked, false));
    // shown is what the customer saw; each order line is compared with its cells rather than
    // recomputed.
    const DataTable shown = basket().lines(1);

    const auto id = orders().place(request());
    ASSERT_TRUE(id.has_value());
    const std::vector<Order> placed = orders().orders(1);
    ASSERT_EQ(placed.size(), 1u);
    const Order &o = placed[0];
    EXPECT_EQ(o.id, *id);
    EXPECT_EQ(o.customer, 1);
    EXPECT_EQ(o.deliveryKind, 3);
    EXPECT_EQ(o.cargoKind, 1);
    EXPECT_EQ(o.cargoCompany, 5);
    EXPECT_EQ(o.placedBy, m_dealer.FSirano);
    EXPECT_EQ(o.note, request().note);
    EXPECT_EQ(o.receiverNote, "");
    // A new order starts in this status with an empty receiver note.
    EXPECT_EQ(o.status, "Beklemede");
    EXPECT_EQ(o.placedAt, "2024-03-15T14:25:36");

    // Every marked basket row, in basket order, with its values and amounts.
    const auto cell = [&](std::size_t row, const char *name) {
        return shown.number(row, shown.requireColumn(name));
    };
    std::int64_t gross = 0, discount = 0, vat = 0, net = 0;
    std::size_t l = 0;
    for (std::size_t row = 0; row < shown.rowCount(); ++row) {
        if (shown.integer(row, shown.requireColumn("SEC")) == 0)
            continue;
        SCOPED_TRACE(row);
        ASSERT_LT(l, o.lines.size());
        const OrderLine &line = o.lines[l++];
        EXPECT_EQ(line.basketLine, shown.integer(row, shown.requireColumn("SIRANO")));
        EXPECT_EQ(line.part, shown.integer(row, shown.requireColumn("STOKNO")));
        EXPECT_EQ(line.barcode, shown.text(row, shown.requireColumn("BARKOD")));
        EXPECT_EQ(line.name, shown.text(row, shown.requireColumn("STOKADI")));
        // Order quantities are thousandths, so the third line's 1.5 is stored as 1500.
        EXPECT_DOUBLE_EQ(static_cast<double>(line.quantity) / 1000, cell(row, "MIKTAR"));
        // Order amounts are cents; centsToLira turns them back into the lira figures the basket
        // shows.
        EXPECT_DOUBLE_EQ(centsToLira(line.unitPrice), cell(row, "BIRIMFIYAT"));
        EXPECT_DOUBLE_EQ(line.discounts[0], cell(row, "INDIRIMORANI1"));
        EXPECT_DOUBLE_EQ(line.discounts[1], cell(row, "INDIRIMORANI2"));
        EXPECT_DOUBLE_EQ(line.discounts[2], cell(row, "INDIRIMORANI3"));
        EXPECT_DOUBLE_EQ(line.discounts[3], cell(row, "INDIRIMORANI4"));
        EXPECT_DOUBLE_EQ(line.vatRate, cell(row, "KDV"));
        EXPECT_DOUBLE_EQ(centsToLira(line.gross), cell(row, "TUTAR"));
        EXPECT_DOUBLE_EQ(centsToLira(line.discount), cell(row, "INDIRIMTUTAR"));
        EXPECT_DOUBLE_EQ(centsToLira(line.netUnit), cell(row, "NETBIRIMFIYAT"));
        EXPECT_DOUBLE_EQ(centsToLira(line.net), cell(row, "NETTUTAR"));
        EXPECT_DOUBLE_EQ(centsToLira(line.vat), cell(row, "VERGITUTARI"));
        EXPECT_DOUBLE_EQ(centsToLira(line.total), cell(row, "KDVLITUTAR"));
        EXPECT_EQ(line.placedBy, m_dealer.FSirano);
        EXPECT_EQ(line.delivered, 0);
        // Nothing is delivered yet, so the whole quantity remains.
        EXPECT_EQ(line.remaining, line.quantity);
        gross += line.gross;
        discount += line.discount;
        vat += line.vat;
        net += line.net;
    }
    // Only three of the four lines were marked.
    EXPECT_EQ(l, 3u);
    EXPECT_EQ(o.lines.size(), 3u);
    EXPECT_EQ(o.gross, gross);
    EXPECT_EQ(o.discount, discount);
    EXPECT_EQ(o.vat, vat);
    EXPECT_EQ(o.net, net);
    // The order totals are the sums of its lines, and net is gross less discount, without VAT.
    EXPECT_EQ(o.gross - o.discount, o.net);

    // The unmarked line stays as it was; the ordered ones are gone.
    const DataTable after = basket().lines(1);
    ASSERT_EQ(after.rowCount(), 1u);
    EXPECT_EQ(after.integer(0, after.requireColumn("SIRANO")), unmarked);
    // The unmarked line was the second row shown, so every cell, null flags included, must equal
    // row 1 of shown, compared by the column's own type.
    for (std::size_t c = 0; c < after.columnCount(); ++c) {
        const TableColumn &column = after.column(c);
        SCOPED_TRACE(column.name);
        EXPECT_EQ(after.isNull(0, c), shown.isNull(1, c));
        if (column.holdsIntegers())
            EXPECT_EQ(after.integer(0, c), shown.integer(1, c));
        else if (column.holdsReals())
            EXPECT_EQ(after.number(0, c), shown.number(1, c));
        else
            EXPECT_EQ(after.text(0, c), shown.text(1, c));
    }
}

TEST_F(OrderTest, RefusedOrdersWriteNothing) {
    add(1, 1, 100);
    add(2, 2, 50);
    // Each case is the valid request with one field altered, so its refusal comes from that field
    // alone.
    const auto changed = [&](std::function<void(OrderRequest &)> change) {
        OrderRequest r = request();
        change(r);
        return r;
    };
    // Cargo kind 2 with the default company 5 fails because company 5 belongs to kind 1. Customer
    // 2 has no basket lines.
    const struct {
        const char *name;
        OrderRequest request;
    } cases[] = {
        {"delivery kind 0", changed([](auto &r) { r.deliveryKind = 0; })},
        {"unknown delivery kind", changed([](auto &r) { r.deliveryKind = 4; })},
        {"cargo kind 0", changed([](auto &r) { r.cargoKind = 0; })},
        {"unknown cargo kind", changed([](auto &r) { r.cargoKind = 9; })},
        {"company of another cargo kind", changed([](auto &r) { r.cargoKind = 2; })},
        {"company 0", changed([](auto &r) { r.cargoCompany = 0; })},
        {"unknown company", changed([](auto &r) { r.cargoCompany = 99; })},
        {"unknown placing user", changed([](auto &r) { r.placedBy = 99999; })},
        {"unknown customer", changed([](auto &r) { r.customer = 99999; })},
        {"customer 0", changed([](auto &r) { r.customer = 0; })},
        {"customer with an empty basket", changed([](auto &r) { r.customer = 2; })},
    };
    const DataTable before = basket().lines(1);
    // Counting after each case means a partial write by any single case would be caught at once,
    // not just at the end.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(orders().place(c.request).has_value());
        EXPECT_EQ(count("orders"), 0);
        EXPECT_EQ(count("order_lines"), 0);
        EXPECT_EQ(basket().lines(1), before);
    }

    // Lines in the basket but none marked.
    for (const std::int64_t line : column(before, "SIRANO"))
        ASSERT_TRUE(basket().mark(static_cast<std::int32_t>(line), false));
    // Every line is now unmarked and the request is otherwise valid, so this refusal comes from
    // having nothing marked.
    const DataTable unmarked = basket().lines(1);
    EXPECT_FALSE(orders().place(request()).has_value());
    EXPECT_EQ(count("orders"), 0);
    EXPECT_EQ(basket().lines(1), unmarked);
}

TEST_F(OrderTest, TheSameBasketIsNeverOrderedTwice) {
    // Two stores on one file stand for two server processes, each with several threads.
    auto second = openStores(m_path, m_clock);
    // Each round fills the basket with 20 lines and races six placers, three on each store.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (std::int32_t part = 1; part <= 20; ++part)
            add(part, part, 10);
        // The threads spin until go so that their place calls start as close together as possible.
        std::atomic<bool> go{false};
        std::atomic<int> placed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t)
            threads.emplace_back([&, t] {
                // Odd-numbered threads use the second store and even-numbered ones the fixture's.
                OrderStore &store = t % 2 ? second->orders : orders();
                OrderRequest r = request();
                r.placedBy = m_salesperson.FSirano;
                while (!go)
                    std::this_thread::yield();
                placed += store.place(r).has_value() ? 1 : 0;
            });
        go = true;
        for (std::thread &thread : threads)
            thread.join();
        // Exactly one of the six attempts may succeed per round.
        EXPECT_EQ(placed, 1);
        const auto saved = orders().orders(1);
        // Orders accumulate across rounds, one per round.
        ASSERT_EQ(saved.size(), static_cast<std::size_t>(round + 1));
        EXPECT_EQ(saved.back().lines.size(), 20u);
        EXPECT_EQ(basket().lines(1).rowCount(), 0u);
    }
    // And one after the other: the second finds nothing marked.
    add(1, 1, 10);
    EXPECT_TRUE(orders().place(request()).has_value());
    EXPECT_FALSE(orders().place(request()).has_value());
    EXPECT_EQ(orders().orders(1).size(), 4u);
    // 20 lines in each of three rounds, plus the single line of the fourth order, make 61.
    EXPECT_EQ(count("order_lines"), 61);
}

// The dealer and its salesperson on one basket: a line marked by another session while an
// order is being placed is either in that order or still in the basket, never lost. SQLite's
// order waits for the marking transaction; on PostgreSQL the order has read its lines and
// then waits at its first order line, whose part the other session holds, until the mark is
// committed.
TEST_F(OrderTest, ALineMarkedDuringAnOrderIsOrderedOrStaysInTheBasket) {
    const std::int32_t a = add(1, 1, 10), b = add(2, 1, 10), late = add(3, 1, 10);
    // late starts unmarked, so the only mark that changes during the race is the other session's.
    ASSERT_TRUE(basket().mark(late, false));
    const bool postgres = isPostgresLocation(m_path);
    RawDb marking(m_path, true);
    // On SQLite, BEGIN IMMEDIATE takes the write lock at once, so the placing thread has to wait
    // for the commit.
    marking.exec(postgres ? "BEGIN" : "BEGIN IMMEDIATE");
    if (postgres)
        marking.exec("SELECT id FROM parts WHERE id = 1 FOR UPDATE");
    marking.exec("UPDATE basket_lines SET selected = 1 WHERE id = " + std::to_string(late));

    std::optional<std::int32_t> placed;
    // place runs on its own thread so the main thread can commit while the order is blocked.
    std::thread placing([&] { placed = orders().place(request()); });
    if (postgres) {
        const RawDb watcher(m_path);
        const auto waiting = [&] {
            return watcher.integer("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND wait_event_type = 'Lock'");
        };
        // Polls every 10 ms, up to 500 times, until a session is waiting on a lock, so the commit
        // comes only once the placer is blocked.
        for (int i = 0; i < 500 && waiting() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(waiting(), 1);
    } else {
        // A fixed pause gives the placer time to start and block before the commit.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    marking.exec("COMMIT");
    placing.join();

    ASSERT_TRUE(placed.has_value());
    std::vector<std::int64_t> ordered;
    for (const Order &o : orders().orders(1))
        for (const OrderLine &l : o.lines)
            ordered.push_back(l.basketLine);
    std::vector<std::int64_t> everyLine = ordered;
    for (const std::int64_t line : column(basket().lines(1), "SIRANO"))
        everyLine.push_back(line);
    std::sort(everyLine.begin(), everyLine.end());
    // Sorting the ordered lines together with the lines still in the basket must give exactly a, b
    // and late, each once.
    EXPECT_EQ(everyLine, (std::vector<std::int64_t>{a, b, late}));
    // The order took the lines it read: on PostgreSQL the late mark came after them.
    if (postgres) {
        EXPECT_EQ(ordered, (std::vector<std::int64_t>{a, b}));
    }
}

TEST_F(OrderTest, ListsComeInTheirOrderWithTheirColumns) {
    // Int32 cells are printed as numbers and all others as text, so one string table can hold both
    // kinds of column.
    const auto rows = [](const DataTable &t) {
        std::vector<std::vector<std::string>> out;
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            auto &row = out.emplace_back();
            for (std::size_t c = 0; c < t.columnCount(); ++c)
                row.push_back(t.column(c).type == ColumnType::Int32
                                  ? std::to_string(t.integer(r, c))
                                  : t.text(r, c));
        }
        return out;
    };
    const auto columns = [](const DataTable &t) {
        std::vector<std::pair<std::string, ColumnType>> out;
        for (const TableColumn &c : t.columns())
            out.emplace_back(c.name, c.type);
        return out;
    };
    using Columns = std::vector<std::pair<std::string, ColumnType>>;
    using Rows = std::vector<std::vector<std::string>>;
    const Columns idName{{"ID", ColumnType::Int32}, {"ADI", ColumnType::String}};
    const Columns companies{{"SIRANO", ColumnType::Int32},
                            {"ADI", ColumnType::String},
                            {"UYARI", ColumnType::String}};

    // Delivery and cargo kinds come back as ID and ADI, in id order.
    EXPECT_EQ(columns(orders().deliveryKinds()), idName);
    EXPECT_EQ(rows(orders().deliveryKinds()),
              (Rows{{"1", "Gel Al"}, {"2", "Adrese Teslim"}, {"3", "Kargo ile"}}));
    EXPECT_EQ(columns(orders().cargoKinds()), idName);
    EXPECT_EQ(rows(orders().cargoKinds()),
              (Rows{{"1", "Alıcı Ödemeli"}, {"2", "Gönderici Ödemeli"}, {"3", "Anlaşmalı Kargo"}}));

    // Companies are listed only for their own cargo kind, in SIRANO order. Kind 0, the unknown
    // kind 4 and −1 give an empty table that still has all three columns.
    const struct {
        std::int32_t kind;
        Rows rows;
    } cases[] = {
        {1,
         {{"1", "ARAS KARGO", "Cumartesi teslimat yapılmaz."},
          {"2", "YURTİÇİ KARGO", ""},
          {"3", "MNG KARGO", ""},
          {"4", "ŞEHİR İÇİ KURYE", "Yalnız Avrupa yakası, aynı gün teslim."},
          {"5", "ŞEHİR İÇİ KURYE", "Yalnız Anadolu yakası, ertesi gün teslim."}}},
        {2,
         {{"6", "ARAS KARGO", "Cumartesi teslimat yapılmaz."},
          {"7", "YURTİÇİ KARGO", ""},
          {"8", "SÜRAT KARGO", "Saat 15:00'ten sonraki siparişler ertesi gün çıkar."}}},
        {3, {{"9", "MNG KARGO", "Anlaşmalı fiyat: desi başı 45,00 TL."}, {"10", "PTT KARGO", ""}}},
        {0, {}},
        {4, {}},
        {-1, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const DataTable t = orders().cargoCompanies(c.kind);
        EXPECT_EQ(columns(t), companies);
        EXPECT_EQ(rows(t), c.rows);
    }
}

// Only customer 1 has a stored balance. The text writes it with a dot for thousands and a comma
// for decimals.
TEST_F(OrderTest, OverdueWarningIsWrittenFromTheStoredBalance) {
    const struct {
        std::int32_t customer;
        const char *text;
    } cases[] = {
        {1, "Vadesi geçmiş 12.450,75 TL borcunuz bulunmaktadır. (45 gün)"},
        {2, ""},
        {0, ""},
        {99999, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(orders().overdueWarning(c.customer), c.text) << c.customer;

    // A balance paid down to nothing warns no more.
    RawDb(m_path, true).exec("UPDATE overdue_balances SET amount_cents = 0 WHERE customer_id = 1");
    EXPECT_EQ(orders().overdueWarning(1), "");
}

TEST_F(OrderTest, ANoteIsKeptWholeUpToItsLimit) {
    const auto repeat = [](std::string_view text, std::size_t times) {
        std::string out;
        for (std::size_t i = 0; i < times; ++i)
            out += text;
        return out;
    };
    // The limit counts characters, not bytes: the four-byte case is limit·4 bytes long and is
    // still taken.
    const std::size_t limit = kMaxOrderNoteCharacters;
    // limit·4 + 1 lone continuation bytes are longer than any note the limit allows and form no
    // UTF-8 character, so they must be refused.
    const struct {
        const char *name;
        std::string note;
        bool taken;
    } cases[] = {
        {"the limit in ASCII", repeat("a", limit), true},
        {"the limit in two-byte letters", repeat("Ş", limit), true},
        {"the limit in four-byte characters", repeat("\xF0\x9F\x93\xA6", limit), true},
        {"one over in ASCII", repeat("a", limit + 1), false},
        {"one over in two-byte letters", repeat("ı", limit + 1), false},
        {"bytes that make no character", std::string(limit * 4 + 1, '\x80'), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case adds a fresh line, because a note that is taken empties the marked lines.
        add(1, 1, 10);
        OrderRequest r = request();
        r.note = c.note;
        const long long ordersBefore = count("orders");
        if (c.taken) {
            ASSERT_TRUE(orders().place(r).has_value());
            EXPECT_EQ(orders().orders(1).back().note, c.note);
            continue;
        }
        const DataTable before = basket().lines(1);
        // An over-long note is refused by throwing Refused rather than by an empty result, and the
        // basket is left as it was.
        EXPECT_THROW(orders().place(r), Refused);
        EXPECT_EQ(count("orders"), ordersBefore);
        EXPECT_EQ(basket().lines(1), before);
    }
}

TEST_F(OrderTest, TotalsThatDoNotFitAreRefusedWithNothingWritten) {
    // Prices far past what add takes, written directly as a faulty import could: each line
    // fits, the sum of three does not.
    constexpr std::int64_t kHuge = 4'000'000'000'000'000'000;
    // 2·kHuge is 8e18, under the int64 maximum of about 9.22e18, but 3·kHuge is not. __int128
    // keeps the check itself from overflowing.
    static_assert(3 * static_cast<__int128>(kHuge) > std::numeric_limits<std::int64_t>::max());
    const struct {
        int lines;
        bool fits;
    } cases[] = {{2, true}, {3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines);
        // The first case's order empties the basket, so the second case starts from three new
        // lines.
        for (std::int32_t part = 1; part <= c.lines; ++part)
            add(part, 1, 10, {}, 0);
        // Overwrites the price of every basket line, after add set each of them to 10.
        RawDb(m_path, true)
            .exec("UPDATE basket_lines SET unit_price_cents = " + std::to_string(kHuge));
        const long long ordersBefore = count("orders"), linesBefore = count("order_lines");
        const DataTable before = basket().lines(1);
        if (c.fits) {
            ASSERT_TRUE(orders().place(request()).has_value());
            const Order o = orders().orders(1).back();
            // With no discount and a VAT rate of 0, gross and net are both 2·kHuge.
            EXPECT_EQ(o.gross, c.lines * kHuge);
            EXPECT_EQ(o.net, c.lines * kHuge);
            continue;
        }
        // The overflow must come out as Refused with a message, never as a wrapped total.
        try {
            orders().place(request());
            ADD_FAILURE() << "totals past the largest amount were taken";
        } catch (const Refused &e) {
            EXPECT_STRNE(e.what(), "");
        }
        EXPECT_EQ(count("orders"), ordersBefore);
        EXPECT_EQ(count("order_lines"), linesBefore);
        EXPECT_EQ(basket().lines(1), before);
    }
}

TEST_F(OrderTest, TheStoreDatesWhatItWritesByItsClock) {
    const std::int32_t first = add(1, 1, 10); // at the fixture's 2024-03-15 14:25:36
    // The stores read the clock at each write, so only rows written after set carry the new time.
    m_clock.set(localTime(2024, 3, 16, 8, 5, 9));
    add(2, 1, 10);
    RawDb db(m_path);
    EXPECT_EQ(db.rows("SELECT part_id, placed_at FROM basket_lines ORDER BY id"),
              (std::vector<std::vector<std::string>>{{"i:1", "t:2024-03-15T14:25:36"},
                                                     {"i:2", "t:2024-03-16T08:05:09"}}));
    const DataTable lines = basket().lines(1);
    // SAAT shows only the time of day of the line's placed_at.
    EXPECT_EQ(lines.text(1, lines.requireColumn("SAAT")), "08:05:09");

    m_clock.set(localTime(2024, 6, 1, 12, 0, 0));
    ASSERT_TRUE(basket().remove(1, first, "X", m_dealer.FSirano));
    EXPECT_EQ(db.rows("SELECT deleted_at FROM basket_deletions"),
              (std::vector<std::vector<std::string>>{{"t:2024-06-01T12:00:00"}}));

    m_clock.set(localTime(2024, 12, 31, 23, 59, 59));
    const auto id = orders().place(request());
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(orders().orders(1).back().placedAt, "2024-12-31T23:59:59");
    EXPECT_EQ(db.rows("SELECT placed_at FROM orders WHERE id = " + std::to_string(*id)),
              (std::vector<std::vector<std::string>>{{"t:2024-12-31T23:59:59"}}));
}

TEST(OrderMigration, AVersionTwoDatabaseKeepsItsBasketAndCanOrder) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "v2.db");
    TSonucBilgisi dealer;
    DataTable basket;
    {
        // These stores close at the end of the block, before the file is rewritten underneath
        // them.
        auto stores = openStores(path);
        dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        BasketLineValues v;
        v.quantity = 2;
        v.unitPrice = 12.5;
        v.discounts = {10, 0, 0, 0};
        v.placedBy = dealer.FSirano;
        for (std::int32_t part : {4, 2, 6})
            ASSERT_TRUE(stores->basket.add(1, part, "", "", v, 0));
        const DataTable t = stores->basket.lines(1);
        // The second basket row is unmarked, so the later order takes two lines and one line
        // stays.
        ASSERT_TRUE(stores->basket.mark(
            static_cast<std::int32_t>(t.integer(1, t.requireColumn("SIRANO"))), false));
        basket = stores->basket.lines(1);
    }
    {
        // Back to the version 2 schema: a plain basket table, none of the ordering tables,
        // plain passwords.
        RawDb db(path, true);
        // CREATE TABLE AS copies rows and columns without keys or constraints, and clearing
        // sqlite_sequence drops the autoincrement counters.
        db.exec("PRAGMA foreign_keys = OFF; "
                "CREATE TABLE basket_v2 AS SELECT * FROM basket_lines; "
                "DROP TABLE basket_lines; ALTER TABLE basket_v2 RENAME TO basket_lines; "
                "DELETE FROM sqlite_sequence; "
                "DROP TABLE order_lines; DROP TABLE orders; DROP TABLE basket_deletions; "
                "DROP TABLE cargo_companies; DROP TABLE cargo_kinds; DROP TABLE delivery_kinds; "
                "DROP TABLE overdue_balances");
        backToPlainPasswords(db);
        db.exec("PRAGMA user_version = 2");
    }
    auto stores = openStores(path);
    // Opening the file migrates it to the current schema version.
    EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), kSchemaVersion);
    // The migration keeps every basket row and mark as they were before the rewrite.
    EXPECT_EQ(stores->basket.lines(1), basket);
    EXPECT_EQ(stores->orders.deliveryKinds().rowCount(), 3u);
    EXPECT_EQ(stores->orders.cargoCompanies(1).rowCount(), 5u);
    // The overdue table was dropped, so after migration no balance exists and there is no warning.
    EXPECT_EQ(stores->orders.overdueWarning(1), "");

    OrderRequest r;
    r.customer = 1;
    r.deliveryKind = 1;
    r.cargoKind = 2;
    // Company 7 belongs to cargo kind 2 in the list shown above.
    r.cargoCompany = 7;
    r.placedBy = dealer.FSirano;
    ASSERT_TRUE(stores->orders.place(r).has_value());
    const auto orders = stores->orders.orders(1);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].lines.size(), 2u);
    EXPECT_EQ(stores->basket.lines(1).rowCount(), 1u);
    // foreign_key_check returns no rows only when every reference resolves after the migration.
    EXPECT_TRUE(RawDb(path).rows("PRAGMA foreign_key_check").empty());
}

} // namespace
} // namespace varnel::store
