/*
 * Reads the order dialog's lists, previous orders, an order's footer and the overdue warning, and
 * saves a basket's marked lines as an order. Each public method takes its own pooled connection.
 * Reads go through prepared statements whose SQL is built once and kept in a function-local
 * static. place() runs in one transaction: it locks the customer, checks the referenced rows,
 * reads and locks the marked basket lines, sums them with overflow checks, and matches them to
 * what the user confirmed. It then writes the order header and one order line per basket line, and
 * deletes exactly those basket lines before committing.
 */
#include "orders.h"

#include "columns.h"
#include "server/money.h"
#include "server/wirecodec.h"
#include "textfold.h"

#include <algorithm>
#include <initializer_list>

namespace varnel::store {

namespace {

using T = ColumnType;

constexpr auto kKindColumns = std::to_array<ResultColumn<NoRow>>({
    {"ID", T::Int32, "id"},
    {"ADI", T::String, "name"},
});

constexpr auto kCompanyColumns = std::to_array<ResultColumn<NoRow>>({
    {"SIRANO", T::Int32, "id"},
    {"ADI", T::String, "name"},
    {"UYARI", T::String, "warning"},
});

// What an order row's computed columns are worked out from.
struct OrderRow {
    // Set from the stored ISO text by wire::dayCountFromIso, so TARIH is produced as a day count
    // rather than as the raw column.
    double placedAt = 0; // day count
    // Cents, turned into lira only as the VERGI, NETTUTAR and TUTAR cells are built.
    std::int64_t net = 0, vat = 0;
};

// Columns carrying an SQL expression are selected directly; the three with a lambda are computed
// from an OrderRow. KUR and KURTL are constants, so every row reports lira at rate 1.
constexpr auto kPreviousOrderColumns = std::to_array<ResultColumn<OrderRow>>({
    {"CARINO", T::Int32, "o.customer_id"},
    {"IDNO", T::Int32, "o.id"},
    {"TARIH", T::DateTime, {}, [](const OrderRow &r) -> Cell { return r.placedAt; }},
    {"KUR", T::String, "'TL'"},
    {"KURTL", T::Float64, "1.0"},
    {"VERENIDNO", T::Int32, "o.placed_by"},
    {"KARGO", T::String, "ck.name"},
    {"TESLIM", T::String, "dk.name"},
    {"VEREN", T::String, "coalesce(u.name, '')"},
    {"CARIKOD", T::String, "c.code"},
    {"CARIADI", T::String, "c.name"},
    {"VERGI", T::Float64, {}, [](const OrderRow &r) -> Cell { return centsToLira(r.vat); }},
    {"NETTUTAR", T::Float64, {}, [](const OrderRow &r) -> Cell { return centsToLira(r.net); }},
    // What the order comes to with its tax, as the received-orders report sums it.
    {"TUTAR", T::Float64, {}, [](const OrderRow &r) -> Cell { return centsToLira(r.net + r.vat); }},
    {"DURUM", T::String, "o.status"},
    {"KARGOADI", T::String, "cc.name"},
    {"VERENINNOTU", T::String, "o.placer_note"},
    {"ALANNOTU", T::String, "o.receiver_note"},
});

// The inner joins list an order only while its delivery kind, cargo kind and cargo company rows
// exist. The LEFT JOIN keeps an order whose placing user is gone, and VEREN then shows ''.
constexpr std::string_view kOrderFrom = R"sql(FROM orders o
JOIN customers c ON c.id = o.customer_id
JOIN delivery_kinds dk ON dk.id = o.delivery_kind_id
JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id
JOIN cargo_companies cc ON cc.id = o.cargo_company_id
LEFT JOIN users u ON u.id = o.placed_by
)sql";

// Shared by the list readers. `parameter`, when present, is bound to ?1, which is how
// cargoCompanies passes its cargo kind.
template <std::size_t N>
DataTable selectTable(Pool &pool, const std::array<ResultColumn<NoRow>, N> &columns,
                      const std::string &sql, std::optional<std::int64_t> parameter = {}) {
    DataTable table = emptyTable(columns);
    auto conn = pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    if (parameter)
        st.bind(1, *parameter);
    fillTable(table, st, columns);
    return table;
}

// Binds `values` to ?1, ?2, … in list order and answers whether the query returns at least one
// row. In place() the PostgreSQL form also takes the row lock.
bool exists(Database &db, std::string_view sql, std::initializer_list<std::int64_t> values) {
    const auto st = db.prepare(sql);
    int index = 0;
    for (const std::int64_t v : values)
        st->bind(++index, v);
    return st->step();
}

// The marked lines, locked on PostgreSQL until the order commits: a change or an unmark of one
// of them waits and then finds it ordered. A line marked meanwhile is not among them.
bool isConfirmed(const std::vector<OrderLine> &lines, std::int64_t grandTotal,
                 const ConfirmedOrder &confirmed) {
    // Both id lists are sorted before comparing, so the order in which lines were read does not
    // matter. For example, marked {7, 3} matches confirmed {3, 7}.
    std::vector<std::int32_t> marked;
    for (const OrderLine &l : lines)
        marked.push_back(l.basketLine);
    std::vector<std::int32_t> expected = confirmed.lines;
    std::ranges::sort(marked);
    std::ranges::sort(expected);
    // An empty read never counts as confirmed. The total compared is gross − discount + VAT: gross
    // 10000, discount 1000 and VAT 1800 must meet a confirmed grandTotal of 10800.
    return !marked.empty() && marked == expected && grandTotal == confirmed.grandTotal;
}

std::vector<OrderLine> markedLines(Database &db, std::int32_t customer) {
    static constexpr std::string_view kSql = R"sql(
SELECT id, part_id, barcode, part_name, quantity_milli, unit_price_cents, disc1, disc2, disc3,
       disc4, vat_rate, placed_by, campaign
FROM basket_lines
WHERE customer_id = ?1 AND selected = 1
ORDER BY id
)sql";
    // FOR UPDATE is appended only on PostgreSQL. On SQLite the write lock already taken by
    // place()'s transaction keeps other writers out.
    const auto lines = db.prepare(db.engine() == Engine::PostgreSQL
                                      ? std::string(kSql) + " FOR UPDATE"
                                      : std::string(kSql));
    Statement &st = *lines;
    st.bind(1, static_cast<std::int64_t>(customer));
    std::vector<OrderLine> marked;
    while (st.step()) {
        OrderLine &l = marked.emplace_back();
        l.basketLine = static_cast<std::int32_t>(st.integer(0));
        l.part = static_cast<std::int32_t>(st.integer(1));
        l.barcode = std::string(st.text(2));
        l.name = std::string(st.text(3));
        l.quantity = st.integer(4);
        l.unitPrice = st.integer(5);
        l.discounts = {st.number(6), st.number(7), st.number(8), st.number(9)};
        l.vatRate = st.number(10);
        l.placedBy = static_cast<std::int32_t>(st.integer(11));
        l.campaign = static_cast<std::int32_t>(st.integer(12));
        // The same arithmetic as readBasket, so the order keeps what the basket showed.
        const LineAmounts a = lineAmounts(l.unitPrice, l.quantity, l.discounts, l.vatRate);
        l.gross = a.grossCents;
        l.discount = a.discountCents;
        l.netUnit = a.netUnitCents;
        l.net = a.netCents;
        l.vat = a.vatCents;
        l.total = a.totalCents;
        // A new order line has nothing delivered, so its whole quantity is the open balance.
        l.delivered = 0;
        l.remaining = l.quantity;
    }
    return marked;
}

} // namespace

DataTable OrderStore::deliveryKinds() {
    // Built on the first call and reused afterwards; C++ makes that first initialization happen
    // once even with concurrent callers.
    static const std::string sql =
        selectSql(kKindColumns, {}, "FROM delivery_kinds ORDER BY position, id");
    return selectTable(m_pool, kKindColumns, sql);
}

DataTable OrderStore::cargoKinds() {
    static const std::string sql =
        selectSql(kKindColumns, {}, "FROM cargo_kinds ORDER BY position, id");
    return selectTable(m_pool, kKindColumns, sql);
}

DataTable OrderStore::cargoCompanies(std::int32_t cargoKind) {
    static const std::string sql = selectSql(
        kCompanyColumns, {}, "FROM cargo_companies WHERE cargo_kind_id = ?1 ORDER BY position, id");
    return selectTable(m_pool, kCompanyColumns, sql, cargoKind);
}

// The extra columns o.placed_at, o.net_cents and o.vat_cents follow the table's own columns. The
// row reader receives the index of the first of them as `in` and reads them at in, in+1 and in+2.
DataTable OrderStore::previousOrders(std::optional<std::int32_t> customer) {
    static const std::string sql =
        selectSql(kPreviousOrderColumns, "o.placed_at, o.net_cents, o.vat_cents",
                  std::string(kOrderFrom) +
                      "WHERE o.customer_id = ?1 ORDER BY o.placed_at DESC, o.id DESC");
    DataTable table = emptyTable(kPreviousOrderColumns);
    // With no customer the table keeps its columns but has no rows, and no connection is taken.
    if (!customer)
        return table;
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(*customer));
    fillTable(table, st, kPreviousOrderColumns, [](Statement &s, int in) {
        return OrderRow{wire::dayCountFromIso(std::string(s.text(in))), s.integer(in + 1),
                        s.integer(in + 2)};
    });
    return table;
}

std::optional<OrderFooter> OrderStore::footer(std::int32_t order) {
    static const std::string sql =
        "SELECT o.customer_id, o.placer_note, o.status, coalesce(u.name, ''), cc.name, "
        "o.receiver_note, dk.name, ck.name, o.salesperson_note\n" +
        std::string(kOrderFrom) + "WHERE o.id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(order));
    // An unknown order id, or an order missing one of the inner-joined rows, gives nullopt.
    if (!st.step())
        return std::nullopt;
    OrderFooter f;
    // The owning customer is returned alongside the details so the caller can decide whether to
    // show them.
    f.customer = static_cast<std::int32_t>(st.integer(0));
    // Filled from the selected columns in query order, from placer_note through salesperson_note.
    TSiparisDipAyrinti &d = f.details;
    d.FSizinMesaj = st.text(1);
    d.FDurumu = st.text(2);
    d.FVeren = st.text(3);
    d.FKargo = st.text(4);
    d.FBizimMesaj = st.text(5);
    d.FTeslimCinsi = st.text(6);
    d.FKargoCinsi = st.text(7);
    d.FSaticiNotu = st.text(8);
    return f;
}

std::string OrderStore::overdueWarning(std::int32_t customer) {
    static constexpr std::string_view kSql =
        "SELECT amount_cents, days FROM overdue_balances WHERE customer_id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(customer));
    // No overdue row, or an amount of zero or less, gives the empty string. Otherwise the amount
    // in cents and the day count are formatted into the message.
    if (!st.step() || st.integer(0) <= 0)
        return {};
    return "Vadesi geçmiş " + turkishAmount(st.integer(0)) + " TL borcunuz bulunmaktadır. (" +
           std::to_string(st.integer(1)) + " gün)";
}

std::optional<std::int32_t> OrderStore::place(const OrderRequest &r) {
    // Both counts are checked: at most kMaxOrderNoteCharacters code points, and at most four bytes
    // each. A 1000-character note of 4-byte characters is 4000 bytes, the most that is accepted.
    if (utf8Length(r.note) > kMaxOrderNoteCharacters || r.note.size() > kMaxOrderNoteCharacters * 4)
        throw Refused("Sipariş notu en fazla " + std::to_string(kMaxOrderNoteCharacters) +
                      " karakter olabilir.");
    auto conn = m_pool.acquire();
    Database &db = conn.db();

    // A second order for the same basket, from this server or another, waits here and then
    // finds the lines gone, so no line is ordered twice: SQLite's transaction takes the write
    // lock at once; on PostgreSQL the customer's row is locked (NO KEY: adds to the basket,
    // which only check that the customer exists, do not wait for it).
    Transaction tx(db);
    // Each check runs inside the transaction, so a customer deleted meanwhile is not ordered for.
    const bool customerLocked =
        db.engine() == Engine::PostgreSQL
            ? exists(db, "SELECT 1 FROM customers WHERE id = ?1 FOR NO KEY UPDATE", {r.customer})
            : exists(db, "SELECT 1 FROM customers WHERE id = ?1", {r.customer});
    // Each referenced row must exist, and the cargo company must belong to the requested cargo
    // kind. A failure returns before anything is inserted, and the transaction is never committed.
    if (!customerLocked ||
        !exists(db, "SELECT 1 FROM users WHERE id = ?1", {r.placedBy}) ||
        !exists(db, "SELECT 1 FROM delivery_kinds WHERE id = ?1", {r.deliveryKind}) ||
        !exists(db, "SELECT 1 FROM cargo_companies WHERE id = ?1 AND cargo_kind_id = ?2",
                {r.cargoCompany, r.cargoKind}))
        return std::nullopt;
    const std::vector<OrderLine> lines = markedLines(db, r.customer);
    // With a confirmation present, an empty read is not returned here; it goes on to isConfirmed,
    // which refuses it because an empty basket never matches.
    if (lines.empty() && !r.confirmed)
        return std::nullopt;

    // Checked sums: totals that do not fit are refused, never stored wrapped around.
    std::int64_t gross = 0, discount = 0, vat = 0, net = 0;
    for (const OrderLine &l : lines) {
        // __builtin_add_overflow returns true when the sum does not fit in int64_t. The refusal is
        // thrown before any wrapped value can be bound.
        if (__builtin_add_overflow(gross, l.gross, &gross) ||
            __builtin_add_overflow(discount, l.discount, &discount) ||
            __builtin_add_overflow(vat, l.vat, &vat) || __builtin_add_overflow(net, l.net, &net))
            throw Refused("Sipariş tutarı çok büyük; lütfen siparişi bölünüz.");
    }
    // A mark that arrived after the user confirmed (a late request, another window) must not
    // change the order: anything but the confirmed lines at the confirmed total orders nothing.
    if (r.confirmed && !isConfirmed(lines, gross - discount + vat, *r.confirmed))
        throw Refused(std::string(kBasketChanged));

    // RETURNING id gives the new order number in the same statement. placed_at takes parameter
    // ?11, the local time from the injected clock.
    const auto header = db.prepare(R"sql(
INSERT INTO orders (customer_id, placed_at, delivery_kind_id, cargo_kind_id, cargo_company_id,
                    placed_by, placer_note, gross_cents, discount_cents, vat_cents, net_cents)
VALUES (?1, ?11, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)
RETURNING id
)sql");
    header->bind(1, static_cast<std::int64_t>(r.customer))
        .bind(2, static_cast<std::int64_t>(r.deliveryKind))
        .bind(3, static_cast<std::int64_t>(r.cargoKind))
        .bind(4, static_cast<std::int64_t>(r.cargoCompany))
        .bind(5, static_cast<std::int64_t>(r.placedBy))
        .bind(6, std::string_view(r.note))
        .bind(7, gross)
        .bind(8, discount)
        .bind(9, vat)
        .bind(10, net)
        .bind(11, localIsoTime(m_clock.now()));
    // Without a returned id the error is thrown before commit.
    if (!header->step())
        throw StoreError("the order was not numbered");
    const std::int64_t order = header->integer(0);
    // Reset once the id has been read, so the statement is finished before the line inserts run on
    // the same connection.
    header->reset();

    // first_price_cents reuses ?7, so each line records its unit price at ordering time as its
    // first price, separate from later repricing.
    const auto insertLine = db.prepare(R"sql(
INSERT INTO order_lines (order_id, basket_line_id, part_id, barcode, part_name, quantity_milli,
                         unit_price_cents, disc1, disc2, disc3, disc4, vat_rate, placed_by,
                         campaign, gross_cents, discount_cents, net_unit_cents, net_cents,
                         vat_cents, total_cents, delivered_milli, remaining_milli,
                         first_price_cents)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,
        ?20, ?21, ?22, ?7)
)sql");
    Statement &insert = *insertLine;
    for (const OrderLine &l : lines) {
        insert.bind(1, order)
            .bind(2, static_cast<std::int64_t>(l.basketLine))
            .bind(3, static_cast<std::int64_t>(l.part))
            .bind(4, std::string_view(l.barcode))
            .bind(5, std::string_view(l.name))
            .bind(6, l.quantity)
            .bind(7, l.unitPrice);
        // The four discount rates go to ?8 to ?11, in the order they were read from the basket.
        for (int i = 0; i < 4; ++i)
            insert.bind(8 + i, l.discounts[static_cast<std::size_t>(i)]);
        insert.bind(12, l.vatRate)
            .bind(13, static_cast<std::int64_t>(l.placedBy))
            .bind(14, static_cast<std::int64_t>(l.campaign))
            .bind(15, l.gross)
            .bind(16, l.discount)
            .bind(17, l.netUnit)
            .bind(18, l.net)
            .bind(19, l.vat)
            .bind(20, l.total)
            .bind(21, l.delivered)
            .bind(22, l.remaining);
        insert.run();
    }

    // Exactly the lines read above leave the basket; one marked since stays there.
    const auto deleteLine = db.prepare("DELETE FROM basket_lines WHERE id = ?1");
    // Deletes by the ids read under lock, not by the selected flag, so a line marked after the
    // read stays in the basket.
    for (const OrderLine &l : lines) {
        deleteLine->bind(1, static_cast<std::int64_t>(l.basketLine));
        deleteLine->run();
    }
    // Commit happens only here; every earlier return or throw leaves the transaction uncommitted.
    tx.commit();
    return static_cast<std::int32_t>(order);
}

// All headers are read before any lines, and lines are then fetched per order with one reused
// statement. Orders come back in ascending id order.
std::vector<Order> OrderStore::orders(std::int32_t customer) {
    auto conn = m_pool.acquire();
    Database &db = conn.db();
    std::vector<Order> orders;
    const auto headers = db.prepare(R"sql(
SELECT id, customer_id, placed_at, delivery_kind_id, cargo_kind_id, cargo_company_id, placed_by,
       placer_note, receiver_note, status, gross_cents, discount_cents, vat_cents, net_cents
FROM orders WHERE customer_id = ?1 ORDER BY id
)sql");
    Statement &header = *headers;
    header.bind(1, static_cast<std::int64_t>(customer));
    const auto int32 = [](const Statement &st, int col) {
        return static_cast<std::int32_t>(st.integer(col));
    };
    while (header.step()) {
        Order &o = orders.emplace_back();
        o.id = int32(header, 0);
        o.customer = int32(header, 1);
        o.placedAt = std::string(header.text(2));
        o.deliveryKind = int32(header, 3);
        o.cargoKind = int32(header, 4);
        o.cargoCompany = int32(header, 5);
        o.placedBy = int32(header, 6);
        o.note = std::string(header.text(7));
        o.receiverNote = std::string(header.text(8));
        o.status = std::string(header.text(9));
        o.gross = header.integer(10);
        o.discount = header.integer(11);
        o.vat = header.integer(12);
        o.net = header.integer(13);
    }
    // The header statement is reset before the second statement is prepared on the same
    // connection.
    header.reset();

    const auto lines = db.prepare(R"sql(
SELECT basket_line_id, part_id, barcode, part_name, quantity_milli, unit_price_cents, disc1,
       disc2, disc3, disc4, vat_rate, placed_by, campaign, gross_cents, discount_cents,
       net_unit_cents, net_cents, vat_cents, total_cents, delivered_milli, remaining_milli,
       first_price_cents
FROM order_lines WHERE order_id = ?1 ORDER BY id
)sql");
    Statement &line = *lines;
    // `orders` is not resized in this loop, so the reference to each Order stays valid while its
    // lines are appended.
    for (Order &o : orders) {
        line.bind(1, static_cast<std::int64_t>(o.id));
        while (line.step()) {
            OrderLine &l = o.lines.emplace_back();
            l.basketLine = int32(line, 0);
            l.part = int32(line, 1);
            l.barcode = std::string(line.text(2));
            l.name = std::string(line.text(3));
            l.quantity = line.integer(4);
            l.unitPrice = line.integer(5);
            l.discounts = {line.number(6), line.number(7), line.number(8), line.number(9)};
            l.vatRate = line.number(10);
            l.placedBy = int32(line, 11);
            l.campaign = int32(line, 12);
            l.gross = line.integer(13);
            l.discount = line.integer(14);
            l.netUnit = line.integer(15);
            l.net = line.integer(16);
            l.vat = line.integer(17);
            l.total = line.integer(18);
            l.delivered = line.integer(19);
            l.remaining = line.integer(20);
            l.firstPrice = line.integer(21);
        }
        // Reset after each order so the statement can be bound again for the next order's id.
        line.reset();
    }
    return orders;
}

} // namespace varnel::store
