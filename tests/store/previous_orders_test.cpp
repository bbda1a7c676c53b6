/*
 * Tests the order history stores against a fresh copy of the demo database: the previous-orders
 * list, each order's lines, per-part movements, open balances and the order footer. The fixture
 * opens the stores on a clock set in the future, so orders placed through its order() helper come
 * out newest. Most tests compare what the stores answer with raw SQL counts and rows from the same
 * file through RawDb. The change tests snapshot both tables before and after each reprice, balance
 * or close, to prove that only the intended columns move and that order totals stay the sums of
 * their lines. The last test downgrades the copy to schema version 4 and checks what opening it
 * migrates.
 */
#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"
#include "server/money.h"
#include "server/wirecodec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace varnel::store {
namespace {

using testing::copyOfDemoDatabase;
using testing::localTime;
using testing::RawDb;
using testing::TempDir;
using testing::withoutSchemaFive;

using Columns = std::vector<std::pair<std::string, ColumnType>>;
using Rows = std::vector<std::vector<std::string>>;

// Lists each column as a name and type pair, in table order, so whole column layouts can be
// compared with one EXPECT_EQ.
Columns columnsOf(const DataTable &t) {
    Columns out;
    for (const TableColumn &c : t.columns())
        out.emplace_back(c.name, c.type);
    return out;
}

// Reads the named column as integers for every row, in row order; requireColumn is looked up on
// each row.
std::vector<std::int64_t> integers(const DataTable &t, const char *name) {
    std::vector<std::int64_t> out;
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        out.push_back(t.integer(r, t.requireColumn(name)));
    return out;
}

// Same as integers, but reads each cell through number().
std::vector<double> numbers(const DataTable &t, const char *name) {
    std::vector<double> out;
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        out.push_back(t.number(r, t.requireColumn(name)));
    return out;
}

// Each test gets its own temporary copy of the demo database, so writes made by one test cannot
// reach another.
class PreviousOrdersTest : public ::testing::Test {
  protected:
    // The copy must exist before openStores runs, and the stores must be open before the dealer's
    // session can be looked up; value() throws if the workstation account is missing.
    void SetUp() override {
        m_path = copyOfDemoDatabase(m_dir, "orders.db");
        m_stores = openStores(m_path, m_clock);
        m_dealer = m_stores->accounts.workstationAccount("DEMO-BAYI").value().session;
    }

    OrderStore &orders() { return m_stores->orders; }
    OrderLineStore &lines() { return m_stores->orderLines; }

    // Orders one line of each part for customer 1 at the clock's time; answers the order and
    // the basket as it was just before.
    std::pair<std::int32_t, DataTable> order(std::initializer_list<std::int32_t> parts) {
        // Every line gets the same values: 3 units at 250.4, discounts of 10 and 5 in the first
        // two slots, and a VAT rate of 20.
        BasketLineValues v;
        v.quantity = 3;
        v.unitPrice = 250.4;
        v.discounts = {10, 5, 0, 0};
        v.vatRate = 20;
        v.placedBy = m_dealer.FSirano;
        for (std::int32_t part : parts)
            EXPECT_TRUE(m_stores->basket.add(1, part, "", "", v, 0));
        DataTable basket = m_stores->basket.lines(1);
        OrderRequest r;
        r.customer = 1;
        r.deliveryKind = 3;
        r.cargoKind = 1;
        r.cargoCompany = 5;
        r.note = "Öğleden önce.";
        r.placedBy = m_dealer.FSirano;
        // Placing happens after the basket snapshot, so the returned table holds the lines exactly
        // as they were added.
        const auto id = orders().place(r);
        EXPECT_TRUE(id.has_value());
        // A failed place yields order id 0, after the EXPECT above has already marked the test
        // failed.
        return {id.value_or(0), std::move(basket)};
    }

    // An open balance line of customer 1, as STOKHAR_NO.
    std::int32_t openLine() {
        // Takes the first row of customer 1's balances, so the test fails if the demo has no open
        // lines.
        const DataTable b = lines().balances(1);
        EXPECT_GT(b.rowCount(), 0u);
        return static_cast<std::int32_t>(b.integer(0, b.requireColumn("STOKHAR_NO")));
    }

    Rows orderLineRow(std::int32_t line) const {
        // Reads the raw stored row, with every column in table order, so column-level changes can
        // be spotted.
        return RawDb(m_path).rows("SELECT * FROM order_lines WHERE id = " + std::to_string(line));
    }
    Rows allOrders() const { return RawDb(m_path).rows("SELECT * FROM orders ORDER BY id"); }
    Rows allLines() const { return RawDb(m_path).rows("SELECT * FROM order_lines ORDER BY id"); }
    std::vector<std::string> lineColumnNames() const {
        std::vector<std::string> names;
        // Reads the column names from the catalog of whichever engine the path points to, in the
        // same order that SELECT * returns them.
        for (const auto &row : RawDb(m_path).rows(
                 isPostgres() ? "SELECT column_name FROM information_schema.columns WHERE "
                                "table_name = 'order_lines' AND table_schema = current_schema() "
                                "ORDER BY ordinal_position"
                              : "SELECT name FROM pragma_table_info('order_lines')"))
            names.push_back(row[0].substr(2));
        return names;
    }
    bool isPostgres() const { return isPostgresLocation(m_path); }

    TempDir m_dir;
    std::string m_path;
    // Later than any demo order, so that what the tests order is the newest.
    FixedClock m_clock{std::chrono::system_clock::now() + std::chrono::hours(24 * 400)};
    std::unique_ptr<Stores> m_stores;
    TSonucBilgisi m_dealer;
};

TEST_F(PreviousOrdersTest, TablesHaveTheirColumnsAndTypes) {
    using T = ColumnType;
    // The previous-orders list has a fixed layout: 18 columns, with TARIH as a DateTime and the
    // amounts as Float64.
    const Columns previous{
        {"CARINO", T::Int32},     {"IDNO", T::Int32},         {"TARIH", T::DateTime},
        {"KUR", T::String},       {"KURTL", T::Float64},      {"VERENIDNO", T::Int32},
        {"KARGO", T::String},     {"TESLIM", T::String},      {"VEREN", T::String},
        {"CARIKOD", T::String},   {"CARIADI", T::String},     {"VERGI", T::Float64},
        {"NETTUTAR", T::Float64}, {"TUTAR", T::Float64},      {"DURUM", T::String},
        {"KARGOADI", T::String},  {"VERENINNOTU", T::String}, {"ALANNOTU", T::String},
    };
    // The basket's columns, where IDNO is the order's number and KALAN its open balance.
    Columns orderLines = columnsOf(m_stores->basket.lines(1));
    // The basket answers IDNO with another type, so it is overridden to Int32 before the layout is
    // compared.
    for (auto &[name, type] : orderLines)
        if (name == "IDNO")
            type = T::Int32;
    orderLines.insert(orderLines.end(),
                      {{"TESLIM", T::String}, {"KARGO", T::String}, {"TESLIMEDILEN", T::Float64}});
    // Movements and balances share one layout: the order-line columns followed by five more.
    Columns movements = orderLines;
    movements.insert(movements.end(), {{"ILKFIYAT", T::Float64},
                                       {"STOKHAR_NO", T::Int32},
                                       {"ELDEKI", T::String},
                                       {"ALINANSIPARIS", T::Float64},
                                       {"VERILENSIPARIS", T::Float64}});

    const std::int32_t someOrder = static_cast<std::int32_t>(
        RawDb(m_path).integer("SELECT min(id) FROM orders WHERE customer_id = 1"));
    // Each case pairs a table with its expected layout and with whether it should have rows;
    // without a customer every query must still answer the full column set, with no rows.
    const struct {
        const char *name;
        DataTable table;
        const Columns &columns;
        bool rows;
    } cases[] = {
        {"previous orders", orders().previousOrders(1), previous, true},
        {"previous orders, no customer", orders().previousOrders(std::nullopt), previous, false},
        {"order lines", lines().lines(1, someOrder), orderLines, true},
        {"order lines, no customer", lines().lines(std::nullopt, someOrder), orderLines, false},
        {"movements", lines().movements(1, 0), movements, true},
        {"movements, no customer", lines().movements(std::nullopt, 0), movements, false},
        {"balances", lines().balances(1), movements, true},
        {"balances, no customer", lines().balances(std::nullopt), movements, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(columnsOf(c.table), c.columns);
        EXPECT_EQ(c.table.rowCount() > 0, c.rows);
    }
}

TEST_F(PreviousOrdersTest, AnOrdersRowLinesAndFooterAreWhatWasOrdered) {
    // Orders parts 1 and 2, so the new order has exactly two lines.
    const auto [id, basket] = order({1, 2});
    // Writes the two notes straight into the row, so the reads below must carry them back; the
    // salesperson note of three spaces is checked later to come back untrimmed.
    RawDb(m_path, true)
        .exec("UPDATE orders SET receiver_note = 'Kargoya verildi.', "
              "salesperson_note = '   ' WHERE id = " +
              std::to_string(id));

    const DataTable previous = orders().previousOrders(1);
    // More than one row is needed: the demo's orders plus the new one, which must sort to row 0.
    ASSERT_GT(previous.rowCount(), 1u);
    const auto text = [&](const char *name) {
        return previous.text(0, previous.requireColumn(name));
    };
    const auto number = [&](const char *name) {
        return previous.number(0, previous.requireColumn(name));
    };
    EXPECT_EQ(previous.integer(0, previous.requireColumn("IDNO")), id) << "newest first";
    EXPECT_EQ(previous.integer(0, previous.requireColumn("CARINO")), 1);
    EXPECT_EQ(previous.integer(0, previous.requireColumn("VERENIDNO")), m_dealer.FSirano);
    // TARIH is compared as a day count built from the clock's local ISO time, so the date goes
    // through the wire encoding.
    EXPECT_DOUBLE_EQ(number("TARIH"), wire::dayCountFromIso(localIsoTime(m_clock.now())));
    EXPECT_EQ(text("KUR"), "TL");
    EXPECT_EQ(number("KURTL"), 1);
    EXPECT_EQ(text("KARGO"), "Alıcı Ödemeli");
    EXPECT_EQ(text("TESLIM"), "Kargo ile");
    EXPECT_EQ(text("KARGOADI"), "ŞEHİR İÇİ KURYE");
    EXPECT_EQ(text("VEREN"), "BAYI");
    EXPECT_EQ(text("CARIKOD"), "120.01.0001");
    EXPECT_EQ(text("CARIADI"), "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.");
    EXPECT_EQ(text("DURUM"), "Beklemede");
    EXPECT_EQ(text("VERENINNOTU"), "Öğleden önce.");
    EXPECT_EQ(text("ALANNOTU"), "Kargoya verildi.");

    // Its lines carry the basket's values; the order's amounts are their sums.
    const DataTable ordered = lines().lines(1, id);
    ASSERT_EQ(ordered.rowCount(), basket.rowCount());
    // These columns are expected to differ between a basket line and its order line, so the
    // comparison below skips them and some are checked one by one afterwards.
    const std::set<std::string> differ{"SEC",   "SIPARISNO",     "IDNO", "KALAN",    "ACIKLAMA",
                                       "TARIH", "VERILISTARIHI", "SAAT", "TESLIMID", "KARGOID"};
    for (std::size_t c = 0; c < basket.columnCount(); ++c) {
        const std::string &name = basket.column(c).name;
        if (differ.count(name))
            continue;
        SCOPED_TRACE(name);
        const std::size_t o = ordered.requireColumn(name);
        for (std::size_t r = 0; r < basket.rowCount(); ++r) {
            // Null-ness must match before any value is compared, because reading a null cell as
            // text or number would hide the difference.
            ASSERT_EQ(ordered.isNull(r, o), basket.isNull(r, c));
            if (basket.column(c).type == ColumnType::String)
                EXPECT_EQ(ordered.text(r, o), basket.text(r, c));
            else
                EXPECT_EQ(ordered.number(r, o), basket.number(r, c));
        }
    }
    for (const char *column : {"SIPARISNO", "IDNO"})
        EXPECT_EQ(integers(ordered, column), (std::vector<std::int64_t>{id, id}));
    // Each line's open balance is its full quantity of 3, because nothing has been delivered yet.
    EXPECT_EQ(numbers(ordered, "KALAN"), (std::vector<double>{3, 3}));
    EXPECT_EQ(numbers(ordered, "TESLIMEDILEN"), (std::vector<double>{0, 0}));
    EXPECT_EQ(ordered.text(0, ordered.requireColumn("TESLIM")), "Kargo ile");
    EXPECT_EQ(ordered.text(0, ordered.requireColumn("KARGO")), "Alıcı Ödemeli");
    EXPECT_EQ(ordered.text(0, ordered.requireColumn("ACIKLAMA")),
              basket.text(0, basket.requireColumn("STOKADI")));
    double withTax = 0, net = 0, vat = 0;
    for (std::size_t r = 0; r < ordered.rowCount(); ++r) {
        withTax += ordered.number(r, ordered.requireColumn("KDVLITUTAR"));
        net += ordered.number(r, ordered.requireColumn("NETTUTAR"));
        vat += ordered.number(r, ordered.requireColumn("VERGITUTARI"));
    }
    // The tolerance absorbs rounding from adding doubles line by line.
    EXPECT_NEAR(number("TUTAR"), withTax, 1e-9);
    EXPECT_NEAR(number("NETTUTAR"), net, 1e-9);
    EXPECT_NEAR(number("VERGI"), vat, 1e-9);

    const auto footer = orders().footer(id);
    ASSERT_TRUE(footer.has_value());
    EXPECT_EQ(footer->customer, 1);
    TSiparisDipAyrinti expected;
    expected.FSizinMesaj = "Öğleden önce.";
    expected.FDurumu = "Beklemede";
    expected.FVeren = "BAYI";
    expected.FKargo = "ŞEHİR İÇİ KURYE";
    expected.FBizimMesaj = "Kargoya verildi.";
    expected.FTeslimCinsi = "Kargo ile";
    expected.FKargoCinsi = "Alıcı Ödemeli";
    expected.FSaticiNotu = "   ";
    EXPECT_EQ(footer->details, expected);
    // The footer of id 0, of a negative id and of an id 1000 past the new order is empty, not an
    // error.
    for (std::int32_t unknown : {0, -1, id + 1000})
        EXPECT_FALSE(orders().footer(unknown).has_value()) << unknown;
}

TEST_F(PreviousOrdersTest, EachCustomerSeesOnlyItsOwnOrdersNewestFirst) {
    for (std::int32_t customer : {1, 2}) {
        SCOPED_TRACE(customer);
        const DataTable t = orders().previousOrders(customer);
        const std::string of = " WHERE customer_id = " + std::to_string(customer);
        // The row count must equal the raw count of that customer's orders, so the list neither
        // drops nor adds rows.
        ASSERT_EQ(t.rowCount(), static_cast<std::size_t>(
                                    RawDb(m_path).integer("SELECT count(*) FROM orders" + of)));
        const std::vector<double> dates = numbers(t, "TARIH");
        // Checking sortedness through reverse iterators asserts that dates never increase, that is
        // newest first.
        EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));
        for (std::int64_t c : integers(t, "CARINO"))
            EXPECT_EQ(c, customer);

        // Another customer's order has no lines for this one.
        const std::int32_t foreign = static_cast<std::int32_t>(RawDb(m_path).integer(
            "SELECT min(id) FROM orders WHERE customer_id <> " + std::to_string(customer)));
        EXPECT_EQ(lines().lines(customer, foreign).rowCount(), 0u);
        // The newest order of the list must have lines, so the empty result above comes from the
        // customer filter and not from an order without lines.
        EXPECT_GT(
            lines().lines(customer, static_cast<std::int32_t>(integers(t, "IDNO")[0])).rowCount(),
            0u);
    }
    // An unknown customer yields an empty table.
    EXPECT_EQ(orders().previousOrders(99999).rowCount(), 0u);
}

TEST_F(PreviousOrdersTest, MovementsAreEveryLineOrOnePartsAndBalancesTheOpenOnes) {
    // Counts every order line of customer 1 across all of its orders, which movements(1, 0) must
    // match; part 0 means no part filter.
    const long long all = RawDb(m_path).integer(
        "SELECT count(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "WHERE o.customer_id = 1");
    const DataTable movements = lines().movements(1, 0);
    ASSERT_EQ(movements.rowCount(), static_cast<std::size_t>(all));
    const std::vector<double> dates = numbers(movements, "TARIH");
    EXPECT_TRUE(std::is_sorted(dates.rbegin(), dates.rend()));

    // Part 1 (42 on hand) is ordered often in the demo.
    const DataTable part = lines().movements(1, 1);
    ASSERT_GT(part.rowCount(), 0u);
    EXPECT_EQ(part.rowCount(),
              static_cast<std::size_t>(RawDb(m_path).integer(
                  "SELECT count(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                  "WHERE o.customer_id = 1 AND l.part_id = 1")));
    for (std::size_t r = 0; r < part.rowCount(); ++r) {
        EXPECT_EQ(part.integer(r, part.requireColumn("STOK_STOKNO")), 1);
        EXPECT_EQ(part.text(r, part.requireColumn("ELDEKI")), "42");
        // The first price is never below the current unit price for these demo lines.
        EXPECT_GE(part.number(r, part.requireColumn("ILKFIYAT")),
                  part.number(r, part.requireColumn("BIRIMFIYAT")));
    }
    // An unknown part gives no movements.
    EXPECT_EQ(lines().movements(1, 999999).rowCount(), 0u);

    const DataTable balances = lines().balances(1);
    // Balances are exactly the lines whose stored remaining_milli is above zero.
    EXPECT_EQ(balances.rowCount(), static_cast<std::size_t>(RawDb(m_path).integer(
                                       "SELECT count(*) FROM order_lines l JOIN orders o ON "
                                       "o.id = l.order_id WHERE o.customer_id = 1 AND "
                                       "l.remaining_milli > 0")));
    bool partly = false;
    for (std::size_t r = 0; r < balances.rowCount(); ++r) {
        const double left = balances.number(r, balances.requireColumn("KALAN"));
        const double delivered = balances.number(r, balances.requireColumn("TESLIMEDILEN"));
        EXPECT_GT(left, 0);
        // The open amount plus what was delivered never exceeds the ordered quantity.
        EXPECT_LE(left + delivered, balances.number(r, balances.requireColumn("MIKTAR")));
        partly = partly || delivered > 0;
        // Each balance names its order line, which names the balance.
        const auto line =
            static_cast<std::int32_t>(balances.integer(r, balances.requireColumn("STOKHAR_NO")));
        // lineCustomer resolves the STOKHAR_NO back to the owning customer, so a balance's line
        // number can be used for the changes below.
        EXPECT_EQ(lines().lineCustomer(line), 1);
    }
    EXPECT_TRUE(partly) << "the demo has partly delivered lines";
}

// The changes write only their own columns; everything else in both tables stays.
TEST_F(PreviousOrdersTest, EachChangeTouchesOnlyItsFields) {
    const std::int32_t line = openLine();
    const auto orderOf = RawDb(m_path).integer("SELECT order_id FROM order_lines WHERE id = " +
                                               std::to_string(line));
    const auto basketLineOf = RawDb(m_path).integer(
        "SELECT basket_line_id FROM order_lines WHERE id = " + std::to_string(line));
    const std::vector<std::string> columns = lineColumnNames();
    // Compares the first row of two snapshots column by column, by position, and names the columns
    // that differ.
    const auto changedColumns = [&](const Rows &before, const Rows &after) {
        std::set<std::string> changed;
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (before.at(0).at(c) != after.at(0).at(c))
                changed.insert(columns[c]);
        return changed;
    };
    // Keeps every row whose first column is not the given id, so the target row can be excluded
    // from a before-and-after comparison.
    const auto othersOf = [&](const Rows &rows, std::int64_t id) {
        Rows others;
        for (const auto &row : rows)
            if (row[0] != "i:" + std::to_string(id))
                others.push_back(row);
        return others;
    };

    const Rows lineBefore = orderLineRow(line), linesBefore = allLines(),
               ordersBefore = allOrders();
    // 99.99 is stored as 9999 cents and 12.5 as the first discount; the 1 is the number of lines
    // changed.
    ASSERT_EQ(lines().reprice(1, line, 99.99, 12.5), 1);
    EXPECT_EQ(changedColumns(lineBefore, orderLineRow(line)),
              (std::set<std::string>{"unit_price_cents", "disc1", "gross_cents", "discount_cents",
                                     "net_unit_cents", "net_cents", "vat_cents", "total_cents"}));
    EXPECT_EQ(othersOf(allLines(), line), othersOf(linesBefore, line));
    // The line's own order header may change, because its totals are rewritten, but every other
    // order must be byte for byte the same.
    EXPECT_EQ(othersOf(allOrders(), orderOf), othersOf(ordersBefore, orderOf));
    // The amounts are lineAmounts' and the order's totals its lines' sums.
    const OrderLine *repriced = nullptr;
    const auto stored = orders().orders(1);
    const Order *order = nullptr;
    for (const Order &o : stored)
        if (o.id == orderOf)
            order = &o;
    ASSERT_NE(order, nullptr);
    std::int64_t gross = 0, discount = 0, vat = 0, net = 0;
    for (const OrderLine &l : order->lines) {
        gross += l.gross;
        discount += l.discount;
        vat += l.vat;
        net += l.net;
        if (l.basketLine == basketLineOf)
            repriced = &l;
    }
    ASSERT_NE(repriced, nullptr);
    EXPECT_EQ(repriced->unitPrice, 9999);
    EXPECT_EQ(repriced->discounts[0], 12.5);
    // Recomputes the amounts from the new price, quantity, discounts and rate; the stored line
    // must match each one.
    const LineAmounts a =
        lineAmounts(9999, repriced->quantity, repriced->discounts, repriced->vatRate);
    EXPECT_EQ(std::vector<std::int64_t>({repriced->gross, repriced->discount, repriced->netUnit,
                                         repriced->net, repriced->vat, repriced->total}),
              std::vector<std::int64_t>({a.grossCents, a.discountCents, a.netUnitCents, a.netCents,
                                         a.vatCents, a.totalCents}));
    // The header's totals must be the sums of its lines after the reprice.
    EXPECT_EQ(std::vector<std::int64_t>({order->gross, order->discount, order->vat, order->net}),
              std::vector<std::int64_t>({gross, discount, vat, net}));

    // The balance is stored in thousandths: setting 7 yields 7000, and closing yields 0.
    const struct {
        const char *name;
        std::function<int()> change;
        double balance;
    } cases[] = {
        {"set the balance", [&] { return lines().setBalance(1, line, 7); }, 7000},
        {"close the balance", [&] { return lines().closeBalance(1, line); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Rows before = orderLineRow(line), all = allLines(), headers = allOrders();
        ASSERT_EQ(c.change(), 1);
        EXPECT_EQ(changedColumns(before, orderLineRow(line)),
                  std::set<std::string>{"remaining_milli"});
        EXPECT_EQ(RawDb(m_path).integer("SELECT remaining_milli FROM order_lines WHERE id = " +
                                        std::to_string(line)),
                  static_cast<long long>(c.balance));
        EXPECT_EQ(othersOf(allLines(), line), othersOf(all, line));
        EXPECT_EQ(allOrders(), headers);
    }
}

// Each refused change answers 0 and leaves both tables exactly as they were.
TEST_F(PreviousOrdersTest, RefusedChangesChangeNothing) {
    const std::int32_t line = openLine();
    const std::int32_t foreignLine = static_cast<std::int32_t>(RawDb(m_path).integer(
        "SELECT min(l.id) FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "WHERE o.customer_id = 2 AND l.remaining_milli > 0"));
    const std::int32_t closedLine = static_cast<std::int32_t>(RawDb(m_path).integer(
        "SELECT min(l.id) FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "WHERE o.customer_id = 1 AND l.remaining_milli = 0"));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The highest accepted price, converted from kMaxUnitPriceCents to lira.
    const double maxPrice = centsToLira(kMaxUnitPriceCents);
    const struct {
        const char *name;
        std::function<int()> change;
    } cases[] = {
        {"balance 0", [&] { return lines().setBalance(1, line, 0); }},
        {"negative balance", [&] { return lines().setBalance(1, line, -3); }},
        {"balance with a fraction", [&] { return lines().setBalance(1, line, 2.5); }},
        {"balance over 1000", [&] { return lines().setBalance(1, line, 1001); }},
        {"balance NaN", [&] { return lines().setBalance(1, line, nan); }},
        {"balance infinite", [&] { return lines().setBalance(1, line, inf); }},
        {"price 0", [&] { return lines().reprice(1, line, 0, 10); }},
        {"price under a kuruş", [&] { return lines().reprice(1, line, 0.004, 10); }},
        {"negative price", [&] { return lines().reprice(1, line, -5, 10); }},
        {"price NaN", [&] { return lines().reprice(1, line, nan, 10); }},
        {"price infinite", [&] { return lines().reprice(1, line, inf, 10); }},
        {"price over the highest", [&] { return lines().reprice(1, line, maxPrice + 1, 10); }},
        {"negative rate", [&] { return lines().reprice(1, line, 10, -0.5); }},
        {"rate over 100", [&] { return lines().reprice(1, line, 10, 100.5); }},
        {"rate NaN", [&] { return lines().reprice(1, line, 10, nan); }},
        {"another customer's line: close", [&] { return lines().closeBalance(1, foreignLine); }},
        {"another customer's line: set", [&] { return lines().setBalance(1, foreignLine, 2); }},
        {"another customer's line: price", [&] { return lines().reprice(1, foreignLine, 5, 0); }},
        {"unknown line", [&] { return lines().closeBalance(1, 99999999); }},
        {"closed line: close", [&] { return lines().closeBalance(1, closedLine); }},
        {"closed line: set", [&] { return lines().setBalance(1, closedLine, 1); }},
        {"closed line: price", [&] { return lines().reprice(1, closedLine, 5, 0); }},
    };
    const Rows linesBefore = allLines(), ordersBefore = allOrders();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(), 0);
    }
    // Both whole tables are compared after all the refusals, so a partial write by any case would
    // show here.
    EXPECT_EQ(allLines(), linesBefore);
    EXPECT_EQ(allOrders(), ordersBefore);
    // The bounds themselves are taken.
    EXPECT_EQ(lines().setBalance(1, line, 1000), 1);
    EXPECT_EQ(lines().reprice(1, line, maxPrice, 100), 1);
    EXPECT_EQ(lines().reprice(1, line, 0.01, 0), 1);
}

TEST_F(PreviousOrdersTest, LinesOfOneOrderRepricedAtOnceKeepItsTotalsTheirSums) {
    // Four lines give two threads on each of the two store instances.
    const auto [id, basket] = order({1, 2, 3, 4});
    const DataTable ordered = lines().lines(1, id);
    ASSERT_EQ(ordered.rowCount(), 4u);
    // The order lines' own numbers, from the movements (lines() does not carry them).
    std::vector<std::int32_t> own;
    const DataTable movements = lines().movements(1, 0);
    for (std::size_t r = 0; r < movements.rowCount(); ++r)
        if (movements.integer(r, movements.requireColumn("IDNO")) == id)
            own.push_back(static_cast<std::int32_t>(
                movements.integer(r, movements.requireColumn("STOKHAR_NO"))));
    ASSERT_EQ(own.size(), 4u);

    auto second = openStores(m_path, m_clock); // another server on the same store
    // Ten rounds of four simultaneous reprices, each with its own price, raise the odds that
    // header totals are recomputed concurrently.
    for (int round = 0; round < 10; ++round) {
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < own.size(); ++t)
            threads.emplace_back([&, t] {
                // Odd threads go through the second store and even threads through the first, so
                // the writes come from two separate connections.
                OrderLineStore &store = t % 2 ? second->orderLines : lines();
                // Every thread spins until go is set, so all four reprices start together.
                while (!go)
                    std::this_thread::yield();
                // Thread t in a given round sets 10 + round + t lira, for example 12.00 for round
                // 1 and thread 1.
                EXPECT_EQ(store.reprice(1, own[t], 10.0 + round + static_cast<double>(t), 5), 1);
            });
        go = true;
        for (std::thread &thread : threads)
            thread.join();
    }
    for (const Order &o : orders().orders(1)) {
        if (o.id != id)
            continue;
        std::int64_t gross = 0, discount = 0, vat = 0, net = 0;
        for (const OrderLine &l : o.lines) {
            gross += l.gross;
            discount += l.discount;
            vat += l.vat;
            net += l.net;
        }
        // A lost update between two concurrent line writes would leave the header totals different
        // from these sums.
        EXPECT_EQ(std::vector<std::int64_t>({o.gross, o.discount, o.vat, o.net}),
                  std::vector<std::int64_t>({gross, discount, vat, net}));
        // Expects the first line to hold the last round's price for thread 0: 10 + 9 + 0 = 19.00
        // lira, stored as 1900 cents.
        EXPECT_EQ(o.lines.at(0).unitPrice, 1900);
    }
}

TEST(OrderMigration, AVersionFourStoreKeepsItsOrdersFirstPrices) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "v4.db");
    // Captures the unit prices before the downgrade, since after migration each line's first price
    // must equal them.
    const Rows lines = RawDb(path).rows("SELECT id, unit_price_cents FROM order_lines ORDER BY id");
    ASSERT_FALSE(lines.empty());
    {
        RawDb db(path, true);
        // The schema 5 changes are removed and the version is set to 4, so opening the stores must
        // migrate the file.
        withoutSchemaFive(db);
        db.exec("PRAGMA user_version = 4");
    }
    auto stores = openStores(path);
    // Opening the stores raises the schema to the current version.
    EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(RawDb(path).rows("SELECT id, first_price_cents FROM order_lines ORDER BY id"), lines);
    // Migrated orders have an empty salesperson note, and the footer returns it as an empty
    // string.
    EXPECT_EQ(RawDb(path).integer("SELECT count(*) FROM orders WHERE salesperson_note <> ''"), 0);
    const std::int32_t order = static_cast<std::int32_t>(
        RawDb(path).integer("SELECT min(id) FROM orders WHERE customer_id = 1"));
    EXPECT_EQ(stores->orders.footer(order).value().details.FSaticiNotu, "");
}

} // namespace
} // namespace varnel::store
