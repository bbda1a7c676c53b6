/*
 * Answers the client's account queries: a customer's statement, an invoice's lines and totals, a
 * collection's items, card receipts, and reports of received orders, sold parts, summaries, due
 * balances and purchases and sales. Grid queries are described by column arrays whose entries give
 * a wire name, a type and either an SQL expression or a function over Times. selectSql turns such
 * an array into one query, kept in a function-local static, and readTimed or fillTable run it on a
 * pooled connection into a DataTable. Per-document queries match the caller's customer as well as
 * the document id and return an empty table when there is no customer; reports are bounded by a
 * CustomerScope and a half-open DayRange.
 */
#include "documents.h"

#include "accounts.h"
#include "columns.h"
#include "server/wirecodec.h"

#include <cmath>
#include <deque>

namespace varnel::store {

namespace {

using T = ColumnType;

// Money and quantities as the wire has them; the cast keeps PostgreSQL from answering numeric.
#define LIRA(cents) "CAST(" cents " AS DOUBLE PRECISION) / 100"
// Both macros splice SQL text at compile time: LIRA("d.debit_cents") becomes CAST(d.debit_cents AS
// DOUBLE PRECISION) / 100, so 12345 cents read as 123.45; UNITS turns 2500 thousandths into 2.5.
#define UNITS(milli) "CAST(" milli " AS DOUBLE PRECISION) / 1000"

// Stored local times ("YYYY-MM-DDTHH:MM:SS") as the wire's Date columns: the day only.
Cell dayOf(const std::string &time) {
    // A missing time gives a null cell rather than a day.
    if (time.empty())
        return {};
    // The day count carries the time of day as a fraction; floor drops it.
    return std::floor(wire::dayCountFromIso(time));
}

std::string clockOf(const std::string &time) {
    // Characters 11 to 15 of the stored form are HH:MM; a shorter or empty time gives an empty
    // string.
    return time.size() >= 16 ? time.substr(11, 5) : std::string();
}

// The stored times a row's date columns are worked out from.
struct Times {
    // Up to three stored times per row, in the order of the extra select list; a NULL time stays
    // empty, which dayOf turns into a null cell.
    std::string main;
    std::string second;
    std::string third;
};

Times readTimes(Statement &st, int first, int count) {
    Times t;
    // count may be at most 3, the number of slots.
    std::string *slots[] = {&t.main, &t.second, &t.third};
    for (int i = 0; i < count; ++i)
        if (!st.isNull(first + i))
            *slots[i] = std::string(st.text(first + i));
    return t;
}

using TimedColumn = ResultColumn<Times>;

// Columns with no expression and a function, such as TARIH, are worked out from the row's Times
// instead of being selected.
constexpr auto kStatementColumns = std::to_array<TimedColumn>({
    {"CARINO", T::Int32, "d.customer_id"},
    {"TARIH", T::Date, {}, [](const Times &t) { return dayOf(t.main); }},
    {"TURADI", T::String, "d.kind"},
    {"EVRAK", T::String, "d.document_no"},
    {"BORC", T::Float64, LIRA("d.debit_cents")},
    {"ALACAK", T::Float64, LIRA("d.credit_cents")},
    {"KUR", T::String, "'TL'"},
    {"BAKIYE", T::Float64, "0.0"},
    {"D", T::String, "' '"},
    {"IDNO", T::Int32, "d.id"},
    {"ACIKLAMA", T::String, "d.note"},
});

// The invoice lines grid's columns in its order. Money in lira, no foreign currency, no costs.
constexpr auto kInvoiceLineColumns = std::to_array<TimedColumn>({
    {"OEMNO", T::String, "p.oem_no"},
    {"STOKADI", T::String, "l.part_name"},
    {"FINISHKOD", T::String, "p.finish_code"},
    {"MARKA", T::String, "b.name"},
    {"MODEL", T::String, "p.model"},
    {"ANAGRUP", T::String, "g.name"},
    {"OZELKOD", T::String, "p.custom_code"},
    {"BIRIM", T::String, "p.unit"},
    {"BARKOD", T::String, "p.barcode_no"},
    {"STOKHAR_HAREKETTARIHI", T::Date, {}, [](const Times &t) { return dayOf(t.main); }},
    {"STOKHAR_HAREKETTIPI2", T::String, "d.kind"},
    {"EVRAKNO", T::String, "d.document_no"},
    {"STOKHAR_MIKTAR", T::Float64, UNITS("l.quantity_milli")},
    {"STOKHAR_TLBIRIMFIYATI", T::Float64, LIRA("l.unit_price_cents")},
    {"STOKHAR_TLVERGI", T::Float64, LIRA("l.vat_cents")},
    {"STOKHAR_TLTUTAR", T::Float64, LIRA("l.gross_cents")},
    {"STOKHAR_INDIRIM1", T::Float64, "l.disc1"},
    {"STOKHAR_INDIRIM2", T::Float64, "l.disc2"},
    {"STOKHAR_INDIRIM3", T::Float64, "l.disc3"},
    {"STOKHAR_INDIRIM4", T::Float64, "l.disc4"},
    {"STOKHAR_INDIRIM5", T::Float64, "0.0"},
    {"STOKHAR_INDIRIM6", T::Float64, "0.0"},
    {"STOKHAR_INDIRIM7", T::Float64, "0.0"},
    {"STOKHAR_INDIRIM8", T::Float64, "0.0"},
    {"STOKHAR_DOVIZBIRIMFIYATI", T::Float64, "0.0"},
    {"STOKHAR_DOVIZVERGI", T::Float64, "0.0"},
    {"STOKHAR_DOVIZTUTAR", T::Float64, "0.0"},
    {"IRSALIYEEVRAKNO", T::String, "i.waybill_no"},
    {"STOKHAR_IRSTARIHI", T::Date, {}, [](const Times &t) { return dayOf(t.second); }},
    {"KDV", T::Float64, "l.vat_rate"},
    {"STOKHAR_PARTI", T::String, "''"},
    {"STOKHAR_BEDEN", T::String, "''"},
    {"STOKHAR_RENK", T::String, "''"},
    {"SATIRACIKLMASI", T::String, "l.note"},
    {"STOKHAR_TOPLAMINDIRIM", T::Float64, LIRA("l.discount_cents")},
    {"STOKHAR_MASRAF1", T::Float64, "0.0"},
    {"STOKHAR_MASRAF2", T::Float64, "0.0"},
    {"STOKHAR_TOPLAMMASRAF", T::Float64, "0.0"},
    {"STOKHAR_DOVIZTOPLAMINDIRIM", T::Float64, "0.0"},
    {"STOKHAR_DOVIZTOPLAMMASRAF", T::Float64, "0.0"},
    {"STOKHAR_SAAT", T::String, {}, [](const Times &t) -> Cell { return clockOf(t.main); }},
    {"STOKHAR_NETTLBIRIMFIYATI", T::Float64, LIRA("l.net_unit_cents")},
    {"STOKHAR_NETDOVIZBIRIMFIYATI", T::Float64, "0.0"},
    {"STOKHAR_NETTLTUTAR", T::Float64, LIRA("l.net_cents")},
    {"STOKHAR_NETDOVIZTUTAR", T::Float64, "0.0"},
    {"STOKHAR_KURTL", T::Float64, "1.0"},
    {"STOKHAR_VADE", T::Int32, "i.due_days"},
    {"SIPARISTIPI", T::Int32, "0"},
    {"SIPARISEVRAKNO", T::String, "i.order_no"},
    {"SIPARISTARIHI", T::Date, {}, [](const Times &t) { return dayOf(t.third); }},
    {"IRSALIYETIPINO", T::Int32, "0"},
    {"IRSALIYETIP2", T::String, "''"},
    {"STOKCARIKOD", T::String, "p.part_no"},
    {"SUBE_NO", T::Int32, "0"},
    {"STOKHAR_CARINO", T::Int32, "d.customer_id"},
    {"KUR_KURSIMGE", T::String, "'TL'"},
    {"SATICIADI", T::String, "coalesce(s.name, '')"},
    {"URETICIKODU", T::String, "p.maker_code"},
    {"DPKOD", T::String, "p.dp_code"},
    {"ENADI", T::String, "p.other_name"},
    {"PKOD", T::String, "p.p_code"},
    {"BELGENO", T::String, "d.document_no"},
    {"IDNO", T::Int32, "d.id"},
});

// Each sum is taken in cents and converted once, so the lira totals come from exact integer sums.
constexpr auto kInvoiceFooterColumns = std::to_array<ResultColumn<NoRow>>({
    {"TOPLAM", T::Float64, LIRA("sum(l.gross_cents)")},
    {"TOPLAMINDIRIM", T::Float64, LIRA("sum(l.discount_cents)")},
    {"MATRAH", T::Float64, LIRA("sum(l.net_cents)")},
    {"KDVTUTAR", T::Float64, LIRA("sum(l.vat_cents)")},
    {"KDVDAHIL", T::Float64, LIRA("sum(l.total_cents)")},
});

// The collection window's columns; the captions are the field names.
constexpr auto kCollectionColumns = std::to_array<TimedColumn>({
    {"Tarih", T::Date, {}, [](const Times &t) { return dayOf(t.main); }},
    {"Türü", T::String, "d.kind"},
    {"Cins", T::String, "ci.means"},
    {"Vade", T::Date, {}, [](const Times &t) { return dayOf(t.second); }},
    {"Tutar", T::Float64, LIRA("ci.amount_cents")},
    {"Açıklama", T::String, "ci.note"},
    {"EvrakNo", T::String, "d.document_no"},
    {"Ref", T::String, "ci.reference"},
    {"Saat", T::String, {}, [](const Times &t) -> Cell { return clockOf(t.main); }},
    {"Kur", T::String, "'TL'"},
    {"KurTL", T::Float64, "1.0"},
    {"Döviz Tutar", T::Float64, "0.0"},
});

// The reports window's tables. TUTAR is what the customer owes for it: net plus VAT.
constexpr auto kReceivedOrderColumns = std::to_array<TimedColumn>({
    {"SATICIADI", T::String, "coalesce(s.name, '')"},
    {"IDNO", T::Float64, "CAST(o.id AS DOUBLE PRECISION)"},
    {"CARINO", T::Int32, "o.customer_id"},
    {"TARIH", T::Date, {}, [](const Times &t) { return dayOf(t.main); }},
    {"KUR", T::String, "'TL'"},
    {"KURTL", T::Float64, "1.0"},
    {"VERENIDNO", T::Int32, "o.placed_by"},
    {"KARGO", T::String, "ck.name"},
    {"TESLIM", T::String, "dk.name"},
    {"VEREN", T::String, "coalesce(u.name, '')"},
    {"CARIKOD", T::String, "c.code"},
    {"CARIADI", T::String, "c.name"},
    {"DURUM", T::String, "o.status"},
    {"KARGOADI", T::String, "cc.name"},
    {"VERGI", T::Float64, LIRA("o.vat_cents")},
    {"NETTUTAR", T::Float64, LIRA("o.net_cents")},
    {"TUTAR", T::Float64, LIRA("(o.net_cents + o.vat_cents)")},
});

// One row per part, with quantities and money summed over every matching order line.
constexpr auto kSoldPartColumns = std::to_array<ResultColumn<NoRow>>({
    {"BARKOD", T::String, "p.barcode_no"},
    {"KOD", T::String, "p.part_no"},
    {"ADI", T::String, "p.name"},
    {"DEPARTMAN", T::String, "g.name"},
    {"MIKTAR", T::Float64, UNITS("sum(l.quantity_milli)")},
    {"NETTUTAR", T::Float64, LIRA("sum(l.net_cents)")},
    {"TLVERGI", T::Float64, LIRA("sum(l.vat_cents)")},
    {"TUTAR", T::Float64, LIRA("sum(l.total_cents)")},
});

// A customer the scope covers: c.id = ?1 for a dealer, c.salesperson_id = ?2 for a
// salesperson; the other is 0, which matches no customer.
constexpr std::string_view kInScope = "(c.id = ?1 OR c.salesperson_id = ?2)";

// Parameters 1 and 2 feed kInScope; CustomerScope::of fills only one of them.
void bindScope(Statement &st, const CustomerScope &scope) {
    st.bind(1, static_cast<std::int64_t>(scope.customer))
        .bind(2, static_cast<std::int64_t>(scope.salesperson));
}

// times is how many stored times the query selects after the column expressions and must match the
// extra list given to selectSql, e.g. 3 for invoiceLines' d.dated_at, i.waybill_at, i.order_at.
template <std::size_t N, class Bind>
DataTable readTimed(Pool &pool, const std::array<TimedColumn, N> &columns, const std::string &sql,
                    int times, Bind bind) {
    DataTable table = emptyTable(columns);
    auto conn = pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    bind(st);
    fillTable(table, st, columns,
              [times](Statement &s, int first) { return readTimes(s, first, times); });
    return table;
}

// ?1 is the caller's customer and ?2 the document, so another customer's document matches no row.
void bindCustomerDocument(Statement &st, std::int32_t customer, std::int32_t document) {
    st.bind(1, static_cast<std::int64_t>(customer)).bind(2, static_cast<std::int64_t>(document));
}

// For every report query using kInScope, ?3 is the inclusive start, ?4 the exclusive end and ?5
// the row limit.
void bindScopeRange(Statement &st, const CustomerScope &scope, const DayRange &range) {
    bindScope(st, scope);
    st.bind(3, std::string_view(range.from))
        .bind(4, std::string_view(range.until))
        .bind(5, kMaxReportRows);
}

// Matches any kind containing Fatura, so sales and return invoices alike.
constexpr std::string_view kInvoiceKinds = "d.kind LIKE '%Fatura%'";

} // namespace

// A salesperson caller sees the customers of its salesperson; any other caller only its own
// customer.
CustomerScope CustomerScope::of(const Caller &caller) {
    CustomerScope scope;
    if (caller.isSalesperson())
        scope.salesperson = caller.salesperson;
    else
        scope.customer = caller.customer;
    return scope;
}

std::optional<DayRange> dayRange(double firstDay, double lastDay) {
    // 2 is 1900-01-01, 2958465 is 9999-12-31 (kept free as the end of the last day).
    const auto valid = [](double d) { return std::isfinite(d) && d >= 2 && d < 2958465; };
    if (!valid(firstDay) || !valid(lastDay))
        return std::nullopt;
    // Whole days: fractions are dropped and until is the start of the day after last, so the range
    // is half-open; e.g. 45000.7 to 45001.2 covers days 45000 and 45001 and ends at the start of
    // 45002.
    const double first = std::floor(firstDay), last = std::floor(lastDay);
    // A span of more than kMaxReportDays between the first and last day is refused.
    if (last - first > kMaxReportDays)
        return std::nullopt;
    DayRange range;
    range.from = wire::isoDate(first) + "T00:00:00";
    range.until = wire::isoDate(last + 1) + "T00:00:00";
    return range;
}

DataTable DocumentStore::statement(std::optional<std::int32_t> customer) {
    // No customer gives an empty grid with the right columns rather than an error.
    if (!customer)
        return emptyTable(kStatementColumns);
    // d.id breaks ties between documents of the same time, so the order is fixed.
    static const std::string sql = selectSql(kStatementColumns, "d.dated_at", R"sql(
FROM account_documents d
WHERE d.customer_id = ?1
ORDER BY d.dated_at, d.id)sql");
    return readTimed(m_pool, kStatementColumns, sql, 1, [&](Statement &st) {
        st.bind(1, static_cast<std::int64_t>(*customer));
    });
}

// Returns nullopt when no document has that id.
std::optional<std::int32_t> DocumentStore::customerOf(std::int32_t document) {
    static constexpr std::string_view kSql =
        "SELECT customer_id FROM account_documents WHERE id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(document));
    if (!st.step())
        return std::nullopt;
    return static_cast<std::int32_t>(st.integer(0));
}

DataTable DocumentStore::invoiceLines(std::optional<std::int32_t> customer,
                                      std::int32_t document) {
    if (!customer)
        return emptyTable(kInvoiceLineColumns);
    // Built on the first call; later calls reuse the joined text.
    static const std::string sql =
        selectSql(kInvoiceLineColumns, "d.dated_at, i.waybill_at, i.order_at",
                  std::string(R"sql(
FROM invoice_lines l
JOIN account_documents d ON d.id = l.document_id
JOIN invoices i ON i.document_id = d.id
JOIN parts p ON p.id = l.part_id
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
LEFT JOIN salespeople s ON s.id = d.salesperson_id
WHERE d.customer_id = ?1 AND d.id = ?2 AND )sql") +
                      std::string(kInvoiceKinds) + "\nORDER BY l.id");
    return readTimed(m_pool, kInvoiceLineColumns, sql, 3,
                     [&](Statement &st) { bindCustomerDocument(st, *customer, document); });
}

DataTable DocumentStore::invoiceFooter(std::optional<std::int32_t> customer,
                                       std::int32_t document) {
    DataTable table = emptyTable(kInvoiceFooterColumns);
    if (!customer)
        return table;
    // HAVING turns the aggregate's always-present row into no row when nothing matched, so a
    // document that is not this customer's invoice leaves the footer empty rather than a row of
    // NULL sums.
    static const std::string sql = selectSql(kInvoiceFooterColumns, {},
                                             std::string(R"sql(
FROM invoice_lines l
JOIN account_documents d ON d.id = l.document_id
WHERE d.customer_id = ?1 AND d.id = ?2 AND )sql") +
                                                 std::string(kInvoiceKinds) +
                                                 "\nHAVING count(*) > 0");
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    bindCustomerDocument(st, *customer, document);
    fillTable(table, st, kInvoiceFooterColumns);
    return table;
}

DataTable DocumentStore::collectionItems(std::optional<std::int32_t> customer,
                                         std::int32_t document) {
    if (!customer)
        return emptyTable(kCollectionColumns);
    // The document's time gives Tarih and Saat, each item's due time gives Vade.
    static const std::string sql = selectSql(kCollectionColumns, "d.dated_at, ci.due_at", R"sql(
FROM collection_items ci
JOIN account_documents d ON d.id = ci.document_id
WHERE d.customer_id = ?1 AND d.id = ?2
ORDER BY ci.id)sql");
    return readTimed(m_pool, kCollectionColumns, sql, 2,
                     [&](Statement &st) { bindCustomerDocument(st, *customer, document); });
}

std::int32_t DocumentStore::cardSerial(std::optional<std::int32_t> customer,
                                       std::int32_t document) {
    // 0 means no card payment: no customer, another customer's document, or a document paid some
    // other way.
    if (!customer)
        return 0;
    static constexpr std::string_view kSql = R"sql(
SELECT k.id FROM card_payments k
JOIN account_documents d ON d.id = k.document_id
WHERE d.customer_id = ?1 AND d.id = ?2)sql";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    bindCustomerDocument(st, *customer, document);
    return st.step() ? static_cast<std::int32_t>(st.integer(0)) : 0;
}

// Looks up by serial alone, with no customer condition; the receipt carries the document's
// customer id.
std::optional<CardReceipt> DocumentStore::cardReceipt(std::int32_t serial) {
    static constexpr std::string_view kSql = R"sql(
SELECT k.id, d.customer_id, c.code, c.name, d.document_no, k.paid_at, k.amount_cents,
       k.card_holder, k.masked_number, k.approval_code, k.installments
FROM card_payments k
JOIN account_documents d ON d.id = k.document_id
JOIN customers c ON c.id = d.customer_id
WHERE k.id = ?1)sql";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(serial));
    if (!st.step())
        return std::nullopt;
    CardReceipt r;
    r.serial = static_cast<std::int32_t>(st.integer(0));
    r.customer = static_cast<std::int32_t>(st.integer(1));
    r.customerCode = st.text(2);
    r.customerName = st.text(3);
    r.documentNo = st.text(4);
    r.paidAt = st.text(5);
    r.amountCents = st.integer(6);
    r.cardHolder = st.text(7);
    r.maskedNumber = st.text(8);
    r.approvalCode = st.text(9);
    r.installments = static_cast<std::int32_t>(st.integer(10));
    return r;
}

// Rows are grouped by salesperson name, customers with none first under the empty name, then by
// time and id; LIMIT ?5 cuts the result at kMaxReportRows.
DataTable DocumentStore::receivedOrders(const CustomerScope &scope, const DayRange &range) {
    static const std::string sql = selectSql(kReceivedOrderColumns, "o.placed_at",
                                             std::string(R"sql(
FROM orders o
JOIN customers c ON c.id = o.customer_id
LEFT JOIN salespeople s ON s.id = c.salesperson_id
JOIN delivery_kinds dk ON dk.id = o.delivery_kind_id
JOIN cargo_kinds ck ON ck.id = o.cargo_kind_id
JOIN cargo_companies cc ON cc.id = o.cargo_company_id
LEFT JOIN users u ON u.id = o.placed_by
WHERE )sql") + std::string(kInScope) + R"sql( AND o.placed_at >= ?3 AND o.placed_at < ?4
ORDER BY coalesce(s.name, ''), o.placed_at, o.id
LIMIT ?5)sql");
    return readTimed(m_pool, kReceivedOrderColumns, sql, 1,
                     [&](Statement &st) { bindScopeRange(st, scope, range); });
}

DataTable DocumentStore::soldParts(const CustomerScope &scope, const DayRange &range) {
    // Grouped per part; ordering by summed quantity, then part number and id, fixes the order of
    // ties before the limit cuts.
    static const std::string sql = selectSql(kSoldPartColumns, {}, std::string(R"sql(
FROM order_lines l
JOIN orders o ON o.id = l.order_id
JOIN customers c ON c.id = o.customer_id
JOIN parts p ON p.id = l.part_id
JOIN part_groups g ON g.id = p.group_id
WHERE )sql") + std::string(kInScope) + R"sql( AND o.placed_at >= ?3 AND o.placed_at < ?4
GROUP BY p.id, p.barcode_no, p.part_no, p.name, g.name
ORDER BY sum(l.quantity_milli) DESC, p.part_no, p.id
LIMIT ?5)sql");
    DataTable table = emptyTable(kSoldPartColumns);
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    bindScopeRange(st, scope, range);
    fillTable(table, st, kSoldPartColumns);
    return table;
}

// until is an exclusive bound: documents and orders from that time on are left out of every part
// of the summary.
std::optional<CustomerSummary> DocumentStore::summary(std::int32_t customer,
                                                      const std::string &until) {
    static constexpr std::string_view kCustomer = R"sql(
SELECT c.code, c.name, coalesce(s.name, ''),
       (SELECT coalesce(sum(d.debit_cents), 0) FROM account_documents d
        WHERE d.customer_id = c.id AND d.dated_at < ?2),
       (SELECT coalesce(sum(d.credit_cents), 0) FROM account_documents d
        WHERE d.customer_id = c.id AND d.dated_at < ?2)
FROM customers c LEFT JOIN salespeople s ON s.id = c.salesperson_id
WHERE c.id = ?1)sql";
    static constexpr std::string_view kOpenOrders = R"sql(
SELECT o.id, o.placed_at, o.status, o.net_cents + o.vat_cents,
       (SELECT count(*) FROM order_lines l WHERE l.order_id = o.id AND l.remaining_milli > 0)
FROM orders o
WHERE o.customer_id = ?1 AND o.placed_at < ?2
  AND EXISTS (SELECT 1 FROM order_lines l WHERE l.order_id = o.id AND l.remaining_milli > 0)
ORDER BY o.placed_at, o.id
LIMIT ?3)sql";
    static constexpr std::string_view kRecent = R"sql(
SELECT d.dated_at, d.kind, d.document_no, d.debit_cents, d.credit_cents, d.note
FROM account_documents d
WHERE d.customer_id = ?1 AND d.dated_at < ?2
ORDER BY d.dated_at DESC, d.id DESC
LIMIT ?3)sql";
    // One connection serves all three queries; each statement's use ends with its block before the
    // next one is prepared.
    auto conn = m_pool.acquire();
    CustomerSummary s;
    {
        Statement &st = conn->prepared(kCustomer);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(customer)).bind(2, std::string_view(until));
        if (!st.step())
            return std::nullopt;
        s.code = st.text(0);
        s.name = st.text(1);
        s.salesperson = st.text(2);
        s.debitCents = st.integer(3);
        s.creditCents = st.integer(4);
        // Debit minus credit, e.g. 50000 debit and 20000 credit give a balance of 30000 cents
        // owed.
        s.balanceCents = s.debitCents - s.creditCents;
    }
    {
        Statement &st = conn->prepared(kOpenOrders);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(customer))
            .bind(2, std::string_view(until))
            .bind(3, kMaxReportRows);
        // Only orders with a line still remaining, each with its count of such lines and its total
        // including VAT.
        while (st.step())
            s.openOrders.push_back({static_cast<std::int32_t>(st.integer(0)),
                                    std::string(st.text(1)), std::string(st.text(2)),
                                    st.integer(3), st.integer(4)});
    }
    {
        Statement &st = conn->prepared(kRecent);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(customer))
            .bind(2, std::string_view(until))
            .bind(3, kSummaryMovements);
        while (st.step())
            s.recent.push_back({std::string(st.text(0)), std::string(st.text(1)),
                                std::string(st.text(2)), st.integer(3), st.integer(4),
                                std::string(st.text(5))});
        // The query takes the newest kSummaryMovements documents; reversing puts them back oldest
        // first.
        std::reverse(s.recent.begin(), s.recent.end());
    }
    return s;
}

std::vector<DueBalance> DocumentStore::dueBalances(const CustomerScope &scope,
                                                   std::string_view salesperson,
                                                   const std::string &until) {
    // Rows come grouped by customer in date order, which the oldest-first allocation below needs;
    // an empty salesperson string lets every salesperson through.
    static const std::string sql = std::string(R"sql(
SELECT c.id, c.code, c.name, coalesce(s.name, ''), d.dated_at, d.debit_cents, d.credit_cents,
       coalesce(i.due_days, 0)
FROM account_documents d
JOIN customers c ON c.id = d.customer_id
LEFT JOIN salespeople s ON s.id = c.salesperson_id
LEFT JOIN invoices i ON i.document_id = d.id
WHERE )sql") + std::string(kInScope) + R"sql( AND d.dated_at < ?3
  AND (CAST(?4 AS TEXT) = '' OR s.name = ?4)
ORDER BY c.code, c.id, d.dated_at, d.id)sql";
    // The day the amounts fall due against: the last day of the range.
    const double day = std::floor(wire::dayCountFromIso(until)) - 1;
    std::vector<DueBalance> out;
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    bindScope(st, scope);
    st.bind(3, std::string_view(until)).bind(4, salesperson);

    // The unpaid rest of one debit and the day it falls due: its document's day plus the invoice's
    // due days, or the document's day when it has no invoice.
    struct Open {
        std::int64_t cents;
        double due;
    };
    std::deque<Open> open;
    std::int64_t credit = 0; // paid beyond every open debit so far
    // -1 marks that no customer has been read yet, so the first finish() does nothing.
    std::int64_t current = -1;
    DueBalance row;
    // Sorts each open debit into a bucket by its days until due, counted from day, which is one
    // less than until's day because until starts the following day; leftover credit lowers the
    // balance, and rows owing nothing or beyond kMaxReportRows are dropped.
    const auto finish = [&] {
        if (current < 0)
            return;
        for (const Open &o : open) {
            row.balanceCents += o.cents;
            const double days = o.due - day;
            (days < 0 ? row.overdueCents
             : days <= 30 ? row.within30Cents
             : days <= 60 ? row.within60Cents
                          : row.laterCents) += o.cents;
        }
        row.balanceCents -= credit;
        if (row.balanceCents > 0 && static_cast<std::int64_t>(out.size()) < kMaxReportRows)
            out.push_back(row);
    };
    while (st.step()) {
        // A new customer id closes the previous customer's row and starts a fresh queue and
        // credit.
        if (st.integer(0) != current) {
            finish();
            current = st.integer(0);
            open.clear();
            credit = 0;
            row = DueBalance{std::string(st.text(1)), std::string(st.text(2)),
                             std::string(st.text(3))};
        }
        // E.g. with day 120: a debit of 1000 due on day 100 opens 1000, a payment of 300 cuts it
        // to 700, and a debit of 500 due on day 130 opens beside it; finish gives a balance of
        // 1200, with 700 overdue and 500 within 30 days.
        std::int64_t debit = st.integer(5);
        credit += st.integer(6);
        // Credits pay the oldest debits first; a credit left over waits for the next debit.
        while (credit > 0 && !open.empty()) {
            const std::int64_t paid = std::min(credit, open.front().cents);
            open.front().cents -= paid;
            credit -= paid;
            if (open.front().cents == 0)
                open.pop_front();
        }
        // Credit left once the queue is empty pays this row's own debit, so a document with both
        // sides nets out; only the rest stays open.
        const std::int64_t paidNow = std::min(credit, debit);
        debit -= paidNow;
        credit -= paidNow;
        if (debit > 0)
            open.push_back({debit, std::floor(wire::dayCountFromIso(st.text(4))) +
                                       static_cast<double>(st.integer(7))});
    }
    // Closes the last customer's row, which no following id would trigger.
    finish();
    return out;
}

std::vector<PurchaseSale> DocumentStore::purchasesAndSales(const CustomerScope &scope,
                                                           std::string_view salesperson,
                                                           const DayRange &range) {
    // Each column sums one document kind's own side: sales and payments on debit, returns and
    // collections on credit; other kinds add nothing.
    static const std::string sql = std::string(R"sql(
SELECT coalesce(s.name, ''), c.code, c.name,
       sum(CASE WHEN d.kind = 'Satış Faturası' THEN d.debit_cents ELSE 0 END),
       sum(CASE WHEN d.kind = 'İade Faturası' THEN d.credit_cents ELSE 0 END),
       sum(CASE WHEN d.kind = 'Tahsilat' THEN d.credit_cents ELSE 0 END),
       sum(CASE WHEN d.kind = 'Tediye' THEN d.debit_cents ELSE 0 END)
FROM account_documents d
JOIN customers c ON c.id = d.customer_id
LEFT JOIN salespeople s ON s.id = c.salesperson_id
WHERE )sql") + std::string(kInScope) + R"sql( AND d.dated_at >= ?3 AND d.dated_at < ?4
  AND (CAST(?6 AS TEXT) = '' OR s.name = ?6)
GROUP BY s.name, c.id, c.code, c.name
ORDER BY coalesce(s.name, ''), c.code, c.id
LIMIT ?5)sql";
    std::vector<PurchaseSale> out;
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    bindScopeRange(st, scope, range);
    // ?6 filters by salesperson name; an empty name lets every salesperson through.
    st.bind(6, salesperson);
    while (st.step())
        out.push_back({std::string(st.text(0)), std::string(st.text(1)), std::string(st.text(2)),
                       st.integer(3), st.integer(4), st.integer(5), st.integer(6)});
    return out;
}

} // namespace varnel::store
