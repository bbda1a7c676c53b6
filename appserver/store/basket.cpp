/*
 * Keeps each customer's basket lines in the database and shows them as the client's basket table.
 * lines selects the stored inputs through kBasketColumns. It works out every computed money column
 * through LineRow and lineAmounts and fills the table in line id order. add, update, mark, remove
 * and clear each run in one transaction on a pooled connection. add and update first pass the
 * client's values through check. remove and clear write each deleted line to basket_deletions from
 * the rows their DELETE returned.
 */
#include "basket.h"

#include "columns.h"
#include "server/money.h"
#include "server/wirecodec.h"

#include <algorithm>
#include <cmath>

namespace varnel::store {

namespace {

// What the computed columns of one basket line are worked out from.
struct LineRow {
    // The whole days of placedAt give VERILISTARIHI; the fraction keeps the time of day for TARIH.
    double placedAt = 0; // day count
    std::string time;    // "HH:MM:SS"
    // Quantity is in thousandths of a unit and price in cents, as stored; a quantity of 2500 shows
    // as MIKTAR 2.5.
    std::int64_t quantity = 0;
    std::int64_t price = 0;
    DiscountChain rates{};
    double vat = 0;
    // These are filled once from the fields above, so every money column reads the same results.
    LineAmounts amounts;
};

using LineColumn = ResultColumn<LineRow>;
using T = ColumnType;

double lira(std::int64_t cents) { return centsToLira(cents); }

// The basket grid's columns in its order, then what the stock detail dialog and the mobile
// basket line add.
constexpr auto kBasketColumns = std::to_array<LineColumn>({
    {"SEC", T::Int32, "l.selected"},
    {"VERILISTARIHI", T::Date, {}, [](const LineRow &r) -> Cell { return std::floor(r.placedAt); }},
    {"SIRANO", T::Int32, "l.id"},
    {"SIPARISNO", T::Int32, "0"}, // not ordered yet
    {"CARINO", T::Int32, "l.customer_id"},
    {"TARIH", T::DateTime, {}, [](const LineRow &r) -> Cell { return r.placedAt; }},
    {"AKTAR", T::Int32, "0"},
    {"STOKNO", T::Int32, "l.part_id"},
    {"BARKOD", T::String, "l.barcode"},
    {"FINISHKOD", T::String, "p.finish_code"},
    {"OEMNO", T::String, "p.oem_no"},
    {"STOKADI", T::String, "l.part_name"},
    {"MIKTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return static_cast<double>(r.quantity) / 1000.0; }},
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
    {"TESLIMID", T::Int32, "0"},
    {"KARGOID", T::Int32, "0"},
    {"ACIKLAMA", T::String, "''"},
    {"IDNO", T::Float64, "0.0"},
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
    {"KALAN", T::Float64, "p.on_hand"},
    {"INDIRIMORANI4", T::Float64, "l.disc4"},
    {"KDVLITUTAR", T::Float64, {}, [](const LineRow &r) -> Cell { return lira(r.amounts.totalCents); }},
    {"K", T::Int32, "l.campaign"},
    {"RESIM", T::Int32, "p.has_picture"},
    {"BIRIM", T::String, "p.unit"},
});

// These inputs are read after the table's own columns. The fill callback in lines takes them from
// index in onward in this order, so the two must change together.
constexpr std::string_view kLineInputs =
    "l.placed_at, l.quantity_milli, l.unit_price_cents, l.disc1, l.disc2, l.disc3, l.disc4, "
    "l.vat_rate";

// ?1 is the customer. Lines come in id order, which clear's deletion records follow too.
constexpr std::string_view kBasketFrom = R"sql(FROM basket_lines l
JOIN customers c ON c.id = l.customer_id
JOIN parts p ON p.id = l.part_id
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
LEFT JOIN users u ON u.id = l.placed_by
WHERE l.customer_id = ?1
ORDER BY l.id)sql";

const std::string &basketSql() {
    // The statement text is built on first use and kept, since the columns never change.
    static const std::string sql = selectSql(kBasketColumns, kLineInputs, kBasketFrom);
    return sql;
}

// A quantity must be above 0 and at most this many thousandths.
constexpr std::int64_t kMaxQuantityThousandths = 100'000'000; // 100,000
// This is the longest barcode or part name add accepts, in bytes; remove's explanation may be
// twice as long.
constexpr std::size_t kMaxTextBytes = 200;

// Holds values that passed check, converted to stored units.
struct CheckedValues {
    std::int64_t quantityThousandths = 0;
    std::int64_t priceCents = 0;
    double vat = 0;
    DiscountChain rates{};
};

bool isRate(double r) {
    // Rates are percents from 0 to 100 inclusive.
    return std::isfinite(r) && r >= 0 && r <= 100;
}

std::optional<CheckedValues> check(const BasketLineValues &v) {
    CheckedValues c;
    // quantityThousandthsOf and priceCentsOf give nullopt when a value cannot be converted. Any of
    // these rejects the whole line: that, a quantity of zero or less or above the cap, a negative
    // or too large price, or a VAT or discount rate outside 0-100.
    const auto quantity = quantityThousandthsOf(v.quantity);
    const auto price = priceCentsOf(v.unitPrice);
    if (!quantity || *quantity <= 0 || *quantity > kMaxQuantityThousandths || !price ||
        *price < 0 || *price > kMaxUnitPriceCents || !isRate(v.vatRate))
        return std::nullopt;
    for (double r : v.discounts)
        if (!isRate(r))
            return std::nullopt;
    c.quantityThousandths = *quantity;
    c.priceCents = *price;
    c.vat = v.vatRate;
    c.rates = v.discounts;
    return c;
}

// Returns true when the query yields a row; used with id-only queries such as kCustomerExists and
// kUserExists.
bool exists(Pool::Lease &conn, std::string_view sql, std::int64_t id) {
    Statement &st = conn->prepared(sql);
    StatementUse use(st);
    st.bind(1, id);
    return st.step();
}

constexpr std::string_view kCustomerExists = "SELECT 1 FROM customers WHERE id = ?1";
constexpr std::string_view kUserExists = "SELECT 1 FROM users WHERE id = ?1";

// At most `bytes` bytes of UTF-8 text, never cutting a character in two.
std::string_view clipUtf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    // text[bytes] exists because text is longer than bytes. The loop steps back over continuation
    // bytes (10xxxxxx) so the cut falls before a character's first byte: with a 3-byte limit and a
    // two-byte letter at bytes 2-3, the cut moves to 2.
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

} // namespace

DataTable BasketStore::lines(std::optional<std::int32_t> customer) {
    // An empty table still carries every column, so a caller with no customer gets the table's
    // shape without a query.
    DataTable table = emptyTable(kBasketColumns);
    if (!customer)
        return table;
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(basketSql());
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(*customer));
    fillTable(table, st, kBasketColumns, [](Statement &s, int in) {
        LineRow row;
        // placed_at is the ISO text that localIsoTime wrote; its day count fills placedAt.
        const std::string placedAt(s.text(in));
        row.placedAt = wire::dayCountFromIso(placedAt);
        // Characters 11-18 of a full date-time are HH:MM:SS; a shorter text gives an empty time.
        row.time = placedAt.size() >= 19 ? placedAt.substr(11, 8) : std::string();
        row.quantity = s.integer(in + 1);
        row.price = s.integer(in + 2);
        row.rates = {s.number(in + 3), s.number(in + 4), s.number(in + 5), s.number(in + 6)};
        row.vat = s.number(in + 7);
        // lineAmounts works from the cents, the thousandths, the four rates and VAT, so every
        // shown amount comes from the stored inputs rather than stored totals.
        row.amounts = lineAmounts(row.price, row.quantity, row.rates, row.vat);
        return row;
    });
    return table;
}

bool BasketStore::add(std::int32_t customer, std::int32_t part, std::string_view barcode,
                      std::string_view name, const BasketLineValues &values,
                      std::int32_t campaign) {
    static constexpr std::string_view kPart = "SELECT part_no, name FROM parts WHERE id = ?1";
    static constexpr std::string_view kCount = R"sql(
SELECT count(*), coalesce(sum(CASE WHEN part_id = ?2 THEN 1 ELSE 0 END), 0)
FROM basket_lines WHERE customer_id = ?1
)sql";
    // A second add of the same part for a customer replaces the line's values. selected and
    // placed_at are not in the SET list, so they keep what the first add wrote.
    static constexpr std::string_view kUpsert = R"sql(
INSERT INTO basket_lines (customer_id, part_id, barcode, part_name, quantity_milli, vat_rate,
                          unit_price_cents, disc1, disc2, disc3, disc4, placed_by, campaign,
                          selected, placed_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 1, ?14)
ON CONFLICT (customer_id, part_id) DO UPDATE
SET barcode = excluded.barcode, part_name = excluded.part_name,
    quantity_milli = excluded.quantity_milli, vat_rate = excluded.vat_rate,
    unit_price_cents = excluded.unit_price_cents, disc1 = excluded.disc1,
    disc2 = excluded.disc2, disc3 = excluded.disc3, disc4 = excluded.disc4,
    placed_by = excluded.placed_by, campaign = excluded.campaign
)sql";
    const auto checked = check(values);
    // Bad values, a negative campaign or over-long texts are refused before any connection is
    // taken.
    if (!checked || campaign < 0 || barcode.size() > kMaxTextBytes ||
        name.size() > kMaxTextBytes)
        return false;

    auto conn = m_pool.acquire();
    // Everything below runs in one transaction, and each early return leaves before commit.
    Transaction tx(conn.db());
    // The customer and the user recorded as placing the line must both exist.
    if (!exists(conn, kCustomerExists, customer) || !exists(conn, kUserExists, values.placedBy))
        return false;
    std::string lineBarcode(barcode), lineName(name);
    {
        Statement &st = conn->prepared(kPart);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(part));
        if (!st.step())
            return false;
        // An empty barcode or name from the client takes the part's own part_no or name.
        if (lineBarcode.empty())
            lineBarcode = st.text(0);
        if (lineName.empty())
            lineName = st.text(1);
    }
    {
        Statement &st = conn->prepared(kCount);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(customer)).bind(2, static_cast<std::int64_t>(part));
        // An aggregate query always yields one row, so step's result needs no check.
        st.step();
        // The limit holds back only new parts. With kMaxBasketLines lines, a part already present
        // still passes (its count is 1) and the upsert updates it, while any other part is
        // refused.
        if (st.integer(0) >= kMaxBasketLines && st.integer(1) == 0)
            throw Refused("Sepette en fazla " + std::to_string(kMaxBasketLines) +
                          " satır olabilir.");
    }
    Statement &upsert = conn->prepared(kUpsert);
    upsert.bind(1, static_cast<std::int64_t>(customer))
        .bind(2, static_cast<std::int64_t>(part))
        .bind(3, std::string_view(lineBarcode))
        .bind(4, std::string_view(lineName))
        .bind(5, checked->quantityThousandths)
        .bind(6, checked->vat)
        .bind(7, checked->priceCents);
    // Parameters 8-11 take the four discount rates in order.
    for (int i = 0; i < 4; ++i)
        upsert.bind(8 + i, checked->rates[static_cast<std::size_t>(i)]);
    upsert.bind(12, static_cast<std::int64_t>(values.placedBy))
        .bind(13, static_cast<std::int64_t>(campaign))
        .bind(14, localIsoTime(m_clock.now()));
    upsert.run();
    tx.commit();
    return true;
}

bool BasketStore::update(std::int32_t customer, std::int32_t line, const BasketLineValues &values) {
    static constexpr std::string_view kUpdate = R"sql(
UPDATE basket_lines
SET quantity_milli = ?3, vat_rate = ?4, unit_price_cents = ?5, disc1 = ?6, disc2 = ?7,
    disc3 = ?8, disc4 = ?9, placed_by = ?10
WHERE id = ?1 AND customer_id = ?2
)sql";
    const auto checked = check(values);
    if (!checked)
        return false;
    auto conn = m_pool.acquire();
    Transaction tx(conn.db());
    // Unlike add, only the placing user is checked here; the WHERE clause matches the customer.
    if (!exists(conn, kUserExists, values.placedBy))
        return false;
    Statement &update = conn->prepared(kUpdate);
    update.bind(1, static_cast<std::int64_t>(line))
        .bind(2, static_cast<std::int64_t>(customer))
        .bind(3, checked->quantityThousandths)
        .bind(4, checked->vat)
        .bind(5, checked->priceCents);
    for (int i = 0; i < 4; ++i)
        update.bind(6 + i, checked->rates[static_cast<std::size_t>(i)]);
    update.bind(10, static_cast<std::int64_t>(values.placedBy));
    // No row changes when the line does not exist or belongs to another customer, so the call
    // answers false without commit.
    if (update.run() != 1)
        return false;
    tx.commit();
    return true;
}

std::optional<BasketLineOwner> BasketStore::owner(std::int32_t line) {
    static constexpr std::string_view kSql =
        "SELECT customer_id, part_id FROM basket_lines WHERE id = ?1";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(line));
    if (!st.step())
        return std::nullopt;
    // Gives the line's customer and part; an unknown line id gives nullopt.
    return BasketLineOwner{static_cast<std::int32_t>(st.integer(0)),
                           static_cast<std::int32_t>(st.integer(1))};
}

bool BasketStore::mark(std::int32_t line, bool marked) {
    static constexpr std::string_view kSql = "UPDATE basket_lines SET selected = ?2 WHERE id = ?1";
    auto conn = m_pool.acquire();
    Transaction tx(conn.db()); // commits the request's key with the change
    // Returns true only when the line exists; no customer is matched here.
    const bool changed = conn->prepared(kSql)
                             .bind(1, static_cast<std::int64_t>(line))
                             .bind(2, marked ? 1 : 0)
                             .run() == 1;
    tx.commit();
    return changed;
}

// Deletions are recorded from what the DELETE itself removed: of two callers deleting one line
// at once, only the one whose DELETE took the row records it and answers true. (Reading the
// line first would let both see it on PostgreSQL, where the second DELETE waits for the first
// and then finds nothing.)
namespace {

constexpr std::string_view kRecordDeletion = R"sql(
INSERT INTO basket_deletions (deleted_at, user_id, customer_id, line_id, part_id, line_text)
VALUES (?1, ?2, ?3, ?4, ?5, ?6)
)sql";

struct DeletedLine {
    std::int64_t id = 0;
    std::int64_t part = 0;
    std::string text;
};

void recordDeletions(Pool::Lease &conn, const std::vector<DeletedLine> &lines,
                     std::int32_t customer, std::int32_t user, const std::string &when) {
    // One prepared statement runs once per deleted line, every run with the same time, user and
    // customer.
    Statement &record = conn->prepared(kRecordDeletion);
    for (const DeletedLine &l : lines)
        record.bind(1, std::string_view(when))
            .bind(2, static_cast<std::int64_t>(user))
            .bind(3, static_cast<std::int64_t>(customer))
            .bind(4, l.id)
            .bind(5, l.part)
            .bind(6, std::string_view(l.text))
            .run();
}

} // namespace

bool BasketStore::remove(std::int32_t customer, std::int32_t line, std::string_view explanation,
                         std::int32_t user) {
    static constexpr std::string_view kDelete =
        "DELETE FROM basket_lines WHERE id = ?1 AND customer_id = ?2 RETURNING part_id";
    auto conn = m_pool.acquire();
    Transaction tx(conn.db());
    // The explanation is clipped to 400 bytes on a character boundary before it is stored as the
    // line's text.
    DeletedLine deleted{line, 0, std::string(clipUtf8(explanation, kMaxTextBytes * 2))};
    {
        Statement &st = conn->prepared(kDelete);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(line)).bind(2, static_cast<std::int64_t>(customer));
        // No returned row means the line was already gone or belongs to another customer; the call
        // answers false and records nothing.
        if (!st.step())
            return false;
        deleted.part = st.integer(0);
    }
    recordDeletions(conn, {deleted}, customer, user, localIsoTime(m_clock.now()));
    tx.commit();
    return true;
}

bool BasketStore::clear(std::int32_t customer, std::int32_t user) {
    // Whole-basket deletions carry no text from the client: the line is described as the
    // client describes a single one, barcode and name.
    static constexpr std::string_view kDelete = R"sql(
DELETE FROM basket_lines WHERE customer_id = ?1
RETURNING id, part_id, barcode || '-' || part_name
)sql";
    auto conn = m_pool.acquire();
    Transaction tx(conn.db());
    // An unknown customer answers false; an empty basket of a known customer answers true and
    // records nothing.
    if (!exists(conn, kCustomerExists, customer))
        return false;
    std::vector<DeletedLine> deleted;
    {
        Statement &st = conn->prepared(kDelete);
        StatementUse use(st);
        st.bind(1, static_cast<std::int64_t>(customer));
        while (st.step())
            deleted.push_back({st.integer(0), st.integer(1), std::string(st.text(2))});
    }
    // The records are sorted by id so they follow the lines' order in the basket listing.
    std::sort(deleted.begin(), deleted.end(),
              [](const DeletedLine &a, const DeletedLine &b) { return a.id < b.id; });
    // The deletion records are written in the same transaction as the DELETE.
    recordDeletions(conn, deleted, customer, user, localIsoTime(m_clock.now()));
    tx.commit();
    return true;
}

} // namespace varnel::store
