/*
 * Reads one customer's order lines into the grids of the order windows: the lines of one order,
 * each part's movements, and the lines whose balance is still open. Each column either names an
 * SQL expression or computes its cell from a LineRow, which readLine fills from the kLineInputs
 * values selected after those columns. The three write methods work only on a line of the given
 * customer whose remaining quantity is above zero, and each runs in a Transaction, so the request
 * key is committed with the change. reprice recomputes a line's amounts and then recomputes its
 * order's totals as the sums over its lines.
 */
#include "orderlines.h"

#include "columns.h"
#include "server/money.h"
#include "server/wirecodec.h"

#include <charconv>
#include <cmath>

namespace varnel::store {

namespace {

// What the computed columns of one order line are worked out from.
struct LineRow {
    // This is the day count of o.placed_at, with the fraction holding the time of day;
    // VERILISTARIHI floors it to the day, while TARIH keeps it whole.
    double placedAt = 0; // day count of the order
    std::string time;    // "HH:MM:SS"
    // These are whole thousandths of a unit, so 2.5 units are stored as 2500 and units() divides
    // by 1000.
    std::int64_t quantity = 0, delivered = 0, remaining = 0; // thousandths
    std::int64_t price = 0, firstPrice = 0;                  // kuruş
    DiscountChain rates{};
    // These amounts are shown exactly as the line holds them; only reprice recomputes them.
    LineAmounts amounts; // as stored with the order
    double onHand = 0;
};

using LineColumn = ResultColumn<LineRow>;
using T = ColumnType;

double lira(std::int64_t cents) { return centsToLira(cents); }
double units(std::int64_t thousandths) { return static_cast<double>(thousandths) / 1000.0; }

// The basket's columns (basket.cpp) in its order, read from the order, then what the order
// windows add.
constexpr auto kLineColumns = std::to_array<LineColumn>({
    {"SEC", T::Int32, "0"},
    {"VERILISTARIHI", T::Date, {}, [](const LineRow &r) -> Cell { return std::floor(r.placedAt); }},
    {"SIRANO", T::Int32, "l.basket_line_id"},
    {"SIPARISNO", T::Int32, "o.id"},
    {"CARINO", T::Int32, "o.customer_id"},
    {"TARIH", T::DateTime, {}, [](const LineRow &r) -> Cell { return r.placedAt; }},
    {"AKTAR", T::Int32, "0"},
    {"STOKNO", T::Int32, "l.part_id"},
    {"BARKOD", T::String, "l.barcode"},
    {"FINISHKOD", T::String, "p.finish_code"},
    {"OEMNO", T::String, "p.oem_no"},
    {"STOKADI", T::String, "l.part_name"},
    {"MIKTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return units(r.quantity); }},
    {"BIRIMFIYAT", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.price); }},
    {"TUTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.grossCents); }},
    {"INDIRIMYAZI", T::String, {}, [](const LineRow &r) -> Cell { return discountText(r.rates); }},
    {"INDIRIMORANI1", T::Float64, "l.disc1"},
    {"INDIRIMORANI2", T::Float64, "l.disc2"},
    {"INDIRIMORANI3", T::Float64, "l.disc3"},
    {"INDIRIMTUTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.discountCents); }},
    {"NETBIRIMFIYAT", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.netUnitCents); }},
    {"KDV", T::Float64, "l.vat_rate"},
    {"VERGITUTARI", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.vatCents); }},
    {"NETTUTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.netCents); }},
    {"KUR", T::String, "'TL'"},
    {"KURTL", T::Float64, "1.0"},
    {"VERENIDNO", T::Int32, "l.placed_by"},
    {"SAAT", T::String, {}, [](const LineRow &r) -> Cell { return r.time; }},
    {"TESLIMID", T::Int32, "o.delivery_kind_id"},
    {"KARGOID", T::Int32, "o.cargo_kind_id"},
    {"ACIKLAMA", T::String, "l.part_name"}, // the balance dialog's "Açıklama:"
    {"IDNO", T::Int32, "o.id"},
    {"VERENSIRANO", T::Int32, "l.placed_by"},
    {"VEREN", T::String, "coalesce(u.name, '')"},
    {"CARIKOD", T::String, "c.code"},
    {"CARIADI", T::String, "c.name"},
    {"OEM1", T::String, "p.oem1"},
    {"OEM2", T::String, "p.oem2"},
    {"OEM3", T::String, "p.oem3"},
    {"OEM4", T::String, "p.oem4"},
    {"STOK_STOKNO", T::Int32, "l.part_id"},
    {"URETICIKODU", T::String, "p.maker_code"},
    {"DIGERADI", T::String, "p.other_name"},
    {"DPKOD", T::String, "p.dp_code"},
    {"MARKA", T::String, "b.name"},
    {"MODEL", T::String, "p.model"},
    {"ANAGRUP", T::String, "g.name"},
    {"OZELKOD", T::String, "p.custom_code"},
    {"PKOD", T::String, "p.p_code"},
    {"DURUM", T::Int32, "p.status"}, // null as in the stock list
    {"KALAN", T::Float64, {}, [](const LineRow &r) -> Cell { return units(r.remaining); }},
    {"INDIRIMORANI4", T::Float64, "l.disc4"},
    {"KDVLITUTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.totalCents); }},
    {"K", T::Int32, "l.campaign"},
    {"RESIM", T::Int32, "p.has_picture"},
    {"BIRIM", T::String, "p.unit"},
    {"TESLIM", T::String, "dk.name"},
    {"KARGO", T::String, "ck.name"},
    {"TESLIMEDILEN", T::Float64, {}, [](const LineRow &r) -> Cell { return units(r.delivered); }},
});

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so 3.0 becomes "3" and 2.5 becomes "2.5"; 32 chars is enough for any double.
std::string shortestText(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The order-line columns come first, in the same order, followed by five columns that the movement
// and balance grids add.
constexpr auto kMovementColumns = joined(kLineColumns, std::to_array<LineColumn>({
    {"ILKFIYAT", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.firstPrice); }},
    {"STOKHAR_NO", T::Int32, "l.id"},
    {"ELDEKI", T::String, {}, [](const LineRow &r) -> Cell { return shortestText(r.onHand); }},
    {"ALINANSIPARIS", T::Float64, "p.ordered_in"},
    {"VERILENSIPARIS", T::Float64, "p.ordered_out"},
}));

// readLine reads these by their position from `in`, from in+0 for placed_at to in+16 for on_hand.
// Adding, dropping or moving an input means shifting every index there.
constexpr std::string_view kLineInputs =
    "o.placed_at, l.quantity_milli, l.delivered_milli, l.remaining_milli, l.unit_price_cents, "
    "l.first_price_cents, l.disc1, l.disc2, l.disc3, l.disc4, l.gross_cents, l.discount_cents, "
    "l.net_unit_cents, l.net_cents, l.vat_cents, l.total_cents, p.on_hand";

// `in` is the index of the first kLineInputs value in the row.
LineRow readLine(Statement &s, int in) {
    LineRow r;
    const std::string placedAt(s.text(in));
    r.placedAt = wire::dayCountFromIso(placedAt);
    // Characters 11 to 18 of "YYYY-MM-DDTHH:MM:SS" are the time. Any shorter text leaves the time
    // empty instead of reading past the end.
    r.time = placedAt.size() >= 19 ? placedAt.substr(11, 8) : std::string();
    r.quantity = s.integer(in + 1);
    r.delivered = s.integer(in + 2);
    r.remaining = s.integer(in + 3);
    r.price = s.integer(in + 4);
    r.firstPrice = s.integer(in + 5);
    // These are disc1 to disc4, in chain order, which is the order discountText writes them in.
    r.rates = {s.number(in + 6), s.number(in + 7), s.number(in + 8), s.number(in + 9)};
    r.amounts.grossCents = s.integer(in + 10);
    r.amounts.discountCents = s.integer(in + 11);
    r.amounts.netUnitCents = s.integer(in + 12);
    r.amounts.netCents = s.integer(in + 13);
    r.amounts.vatCents = s.integer(in + 14);
    r.amounts.totalCents = s.integer(in + 15);
    r.onHand = s.number(in + 16);
    return r;
}

// This ends with "?1 " and a trailing space so that callers can append "AND …". The joins are
// inner ones, so a line whose part, brand, group, delivery kind or cargo kind row is missing is
// not listed. Only the placing user is a left join, which is why VEREN falls back to ''.
constexpr std::string_view kLineFrom = R"sql(FROM order_lines l
JOIN orders o ON o.id = l.order_id
JOIN customers c ON c.id = o.customer_id
JOIN parts p ON p.id = l.part_id
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
JOIN delivery_kinds dk ON dk.id = o.delivery_kind_id
JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id
LEFT JOIN users u ON u.id = l.placed_by
WHERE o.customer_id = ?1 )sql";

// Newest orders come first, ties are broken by the higher order id, and the lines within one order
// keep their id order.
constexpr std::string_view kNewestFirst = " ORDER BY o.placed_at DESC, o.id DESC, l.id";

// ?1 is always the customer, and ?2 is bound only when `second` is given, so SQL that uses ?2 must
// be called with one.
template <std::size_t N>
DataTable selectLines(Pool &pool, const std::array<LineColumn, N> &columns, const std::string &sql,
                      std::optional<std::int32_t> customer, std::optional<std::int64_t> second) {
    DataTable table = emptyTable(columns);
    // With no customer, the result is the columns without rows, and no connection is taken.
    if (!customer)
        return table;
    auto conn = pool.acquire();
    Statement &st = conn->prepared(sql);
    // The statement is reset when this scope ends, including by an exception thrown from
    // fillTable, so it keeps no run open.
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(*customer));
    if (second)
        st.bind(2, *second);
    fillTable(table, st, columns, readLine);
    return table;
}

// Only a line of the customer's whose balance is still open is changed.
constexpr std::string_view kOpenLineOfCustomer =
    "id = ?1 AND remaining_milli > 0 AND order_id IN (SELECT id FROM orders WHERE customer_id = ?2)";

} // namespace

// The SQL is built once, on the first call. Because ?1 filters by customer, another customer's
// order id yields no rows rather than that customer's lines.
DataTable OrderLineStore::lines(std::optional<std::int32_t> customer, std::int32_t order) {
    static const std::string sql = selectSql(kLineColumns, kLineInputs,
                                             std::string(kLineFrom) + "AND o.id = ?2 ORDER BY l.id");
    return selectLines(m_pool, kLineColumns, sql, customer, order);
}

// A part of 0 matches every line through "?2 = 0", so the customer's whole movement list is
// returned.
DataTable OrderLineStore::movements(std::optional<std::int32_t> customer, std::int32_t part) {
    static const std::string sql =
        selectSql(kMovementColumns, kLineInputs,
                  std::string(kLineFrom) + "AND (?2 = 0 OR l.part_id = ?2)" + std::string(kNewestFirst));
    return selectLines(m_pool, kMovementColumns, sql, customer, part);
}

// Only lines with something still to deliver are listed; closeBalance and setBalance change what
// this returns.
DataTable OrderLineStore::balances(std::optional<std::int32_t> customer) {
    static const std::string sql =
        selectSql(kMovementColumns, kLineInputs,
                  std::string(kLineFrom) + "AND l.remaining_milli > 0" + std::string(kNewestFirst));
    return selectLines(m_pool, kMovementColumns, sql, customer, std::nullopt);
}

// Returns nullopt when the line id is unknown; the customer comes from the line's order, not from
// the line.
std::optional<std::int32_t> OrderLineStore::lineCustomer(std::int32_t line) {
    static constexpr std::string_view kSql =
        "SELECT o.customer_id FROM order_lines l JOIN orders o ON o.id = l.order_id WHERE l.id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(line));
    if (!st.step())
        return std::nullopt;
    return static_cast<std::int32_t>(st.integer(0));
}

// Returns the number of lines changed: 1, or 0 when the line is unknown, belongs to another
// customer or is already closed.
int OrderLineStore::closeBalance(std::int32_t customer, std::int32_t line) {
    static const std::string sql =
        "UPDATE order_lines SET remaining_milli = 0 WHERE " + std::string(kOpenLineOfCustomer);
    auto conn = m_pool.acquire();
    Transaction tx(conn.db()); // commits the request's key with the change
    const auto changed = conn->prepared(sql)
                             .bind(1, static_cast<std::int64_t>(line))
                             .bind(2, static_cast<std::int64_t>(customer))
                             .run();
    tx.commit();
    return static_cast<int>(changed);
}

// Takes the new open balance in whole units and returns 1 or 0 like closeBalance.
int OrderLineStore::setBalance(std::int32_t customer, std::int32_t line, double units) {
    static const std::string sql =
        "UPDATE order_lines SET remaining_milli = ?3 WHERE " + std::string(kOpenLineOfCustomer);
    // NaN, infinities, fractions, zero and counts above kMaxBalanceUnits are refused with 0 before
    // any connection is taken. For example, 2.5 is refused, while 3 is stored as 3000 thousandths.
    if (!std::isfinite(units) || units != std::floor(units) || units < 1 || units > kMaxBalanceUnits)
        return 0;
    auto conn = m_pool.acquire();
    Transaction tx(conn.db()); // commits the request's key with the change
    const auto changed = conn->prepared(sql)
                             .bind(1, static_cast<std::int64_t>(line))
                             .bind(2, static_cast<std::int64_t>(customer))
                             .bind(3, static_cast<std::int64_t>(units) * 1000)
                             .run();
    tx.commit();
    return static_cast<int>(changed);
}

// Sets a line's unit price and first discount rate, recomputes its amounts and its order's totals,
// and returns 1, or 0 when the input is refused or the line is not an open line of the customer.
int OrderLineStore::reprice(std::int32_t customer, std::int32_t line, double unitPrice,
                            double firstRate) {
    static const std::string lockSql =
        "SELECT order_id FROM order_lines WHERE " + std::string(kOpenLineOfCustomer);
    static constexpr std::string_view kLockOrder = "SELECT 1 FROM orders WHERE id = ?1 FOR UPDATE";
    static constexpr std::string_view kReadLine = R"sql(
SELECT quantity_milli, disc2, disc3, disc4, vat_rate FROM order_lines
WHERE id = ?1 AND remaining_milli > 0
)sql";
    static constexpr std::string_view kUpdateLine = R"sql(
UPDATE order_lines
SET unit_price_cents = ?2, disc1 = ?3, gross_cents = ?4, discount_cents = ?5,
    net_unit_cents = ?6, net_cents = ?7, vat_cents = ?8, total_cents = ?9
WHERE id = ?1
)sql";
    // The order's totals stay the sums of its lines'.
    static constexpr std::string_view kUpdateOrder = R"sql(
UPDATE orders
SET gross_cents = (SELECT sum(gross_cents) FROM order_lines WHERE order_id = ?1),
    discount_cents = (SELECT sum(discount_cents) FROM order_lines WHERE order_id = ?1),
    vat_cents = (SELECT sum(vat_cents) FROM order_lines WHERE order_id = ?1),
    net_cents = (SELECT sum(net_cents) FROM order_lines WHERE order_id = ?1)
WHERE id = ?1
)sql";
    // The price must convert to a positive number of kuruş no larger than kMaxUnitPriceCents, and
    // the rate must be a finite percentage from 0 to 100.
    const auto price = priceCentsOf(unitPrice);
    if (!price || *price <= 0 || *price > kMaxUnitPriceCents || !std::isfinite(firstRate) ||
        firstRate < 0 || firstRate > 100)
        return 0;

    auto conn = m_pool.acquire();
    Database &db = conn.db();
    Transaction tx(db);
    std::int64_t order = 0;
    {
        // This query only finds the order of the customer's open line. Returning here leaves `tx`
        // uncommitted, so its destructor rolls it back.
        Statement &st = conn->prepared(lockSql);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(line)).bind(2, static_cast<std::int64_t>(customer));
        if (!st.step())
            return 0;
        order = st.integer(0);
    }
    // On PostgreSQL two lines of one order repriced at once would each sum the other's old
    // amounts into the order; the order's row lock puts them one after the other, and the
    // line is read again after it. SQLite's write transaction already does.
    if (db.engine() == Engine::PostgreSQL) {
        Statement &st = conn->prepared(kLockOrder);
        StatementUse use(st);
        st.bind(1, order);
        // The step is run only to take the order's row lock; the row it returns is not read.
        st.step();
    }
    std::int64_t quantity = 0;
    // The first rate comes from the caller, and the other three are kept from the line as it is
    // read below.
    DiscountChain rates{firstRate, 0, 0, 0};
    double vat = 0;
    {
        // The customer was checked by lockSql, so this query only reads the line again under the
        // lock and checks that it is still open.
        Statement &st = conn->prepared(kReadLine);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(line));
        if (!st.step())
            return 0; // closed meanwhile
        quantity = st.integer(0);
        rates[1] = st.number(1);
        rates[2] = st.number(2);
        rates[3] = st.number(3);
        vat = st.number(4);
    }
    // The amounts are worked out from the stored quantity, the new price and the chain, rather
    // than from the old amounts.
    const LineAmounts a = lineAmounts(*price, quantity, rates, vat);
    // disc1 is written together with the amounts, so INDIRIMORANI1 and INDIRIMYAZI agree with
    // TUTAR and the other amounts.
    conn->prepared(kUpdateLine)
        .bind(1, static_cast<std::int64_t>(line))
        .bind(2, *price)
        .bind(3, firstRate)
        .bind(4, a.grossCents)
        .bind(5, a.discountCents)
        .bind(6, a.netUnitCents)
        .bind(7, a.netCents)
        .bind(8, a.vatCents)
        .bind(9, a.totalCents)
        .run();
    // This must run after kUpdateLine and in the same transaction; otherwise the sums would
    // include this line's old amounts.
    conn->prepared(kUpdateOrder).bind(1, order).run();
    tx.commit();
    // By the time this returns 1, exactly one line and its order have been updated and committed.
    return 1;
}

} // namespace varnel::store
