#include "basket.h"

#include "money.h"
#include "server/wirecodec.h"

#include <array>
#include <cmath>

namespace varnel::store {

namespace {

constexpr std::string_view kBasketSql = R"sql(
SELECT l.id, l.selected, l.customer_id, l.placed_at, l.part_id, l.barcode, l.part_name,
       l.quantity_milli, l.unit_price_cents, l.disc1, l.disc2, l.disc3, l.disc4, l.vat_rate,
       l.placed_by, coalesce(u.name, ''), c.code, c.name, l.campaign,
       p.finish_code, p.oem_no, p.oem1, p.oem2, p.oem3, p.oem4, p.maker_code, p.other_name,
       p.dp_code, b.name, p.model, g.name, p.custom_code, p.p_code, p.status, p.on_hand,
       p.has_picture, p.unit
FROM basket_lines l
JOIN customers c ON c.id = l.customer_id
JOIN parts p ON p.id = l.part_id
JOIN brands b ON b.id = p.brand_id
JOIN part_groups g ON g.id = p.group_id
LEFT JOIN users u ON u.id = l.placed_by
WHERE l.customer_id = ?1
ORDER BY l.id
)sql";

struct ColumnDef {
    std::string_view name;
    ColumnType type;
};

using T = ColumnType;

// The basket grid's columns in its order, then what the stock detail dialog and the mobile
// basket line add. readBasket fills them in exactly this order.
constexpr std::array<ColumnDef, 56> kBasketColumns{{
    {"SEC", T::Int32},           {"VERILISTARIHI", T::Date},  {"SIRANO", T::Int32},
    {"SIPARISNO", T::Int32},     {"CARINO", T::Int32},        {"TARIH", T::DateTime},
    {"AKTAR", T::Int32},         {"STOKNO", T::Int32},        {"BARKOD", T::String},
    {"FINISHKOD", T::String},    {"OEMNO", T::String},        {"STOKADI", T::String},
    {"MIKTAR", T::Float64},      {"BIRIMFIYAT", T::Float64},  {"TUTAR", T::Float64},
    {"INDIRIMYAZI", T::String},  {"INDIRIMORANI1", T::Float64}, {"INDIRIMORANI2", T::Float64},
    {"INDIRIMORANI3", T::Float64}, {"INDIRIMTUTAR", T::Float64}, {"NETBIRIMFIYAT", T::Float64},
    {"KDV", T::Float64},         {"VERGITUTARI", T::Float64}, {"NETTUTAR", T::Float64},
    {"KUR", T::String},          {"KURTL", T::Float64},       {"VERENIDNO", T::Int32},
    {"SAAT", T::String},         {"TESLIMID", T::Int32},      {"KARGOID", T::Int32},
    {"ACIKLAMA", T::String},     {"IDNO", T::Float64},        {"VERENSIRANO", T::Int32},
    {"VEREN", T::String},        {"CARIKOD", T::String},      {"CARIADI", T::String},
    {"OEM1", T::String},         {"OEM2", T::String},         {"OEM3", T::String},
    {"OEM4", T::String},         {"STOK_STOKNO", T::Int32},   {"URETICIKODU", T::String},
    {"DIGERADI", T::String},     {"DPKOD", T::String},        {"MARKA", T::String},
    {"MODEL", T::String},        {"ANAGRUP", T::String},      {"OZELKOD", T::String},
    {"PKOD", T::String},         {"DURUM", T::Int32},         {"KALAN", T::Float64},
    {"INDIRIMORANI4", T::Float64}, {"KDVLITUTAR", T::Float64}, {"K", T::Int32},
    {"RESIM", T::Int32},         {"BIRIM", T::String},
}};

constexpr std::int64_t kMaxQuantityThousandths = 100'000'000; // 100,000
constexpr std::int64_t kMaxPriceCents = 10'000'000'000;       // 100,000,000 lira
constexpr std::size_t kMaxTextBytes = 200;

struct CheckedValues {
    std::int64_t quantityThousandths = 0;
    std::int64_t priceCents = 0;
    double vat = 0;
    DiscountChain rates{};
};

bool isRate(double r) {
    return std::isfinite(r) && r >= 0 && r <= 100;
}

std::optional<CheckedValues> check(const BasketLineValues &v) {
    CheckedValues c;
    const auto quantity = decimalUnits(v.quantity, 3);
    const auto price = decimalUnits(v.unitPrice, 2);
    if (!quantity || *quantity <= 0 || *quantity > kMaxQuantityThousandths || !price ||
        *price < 0 || *price > kMaxPriceCents || !isRate(v.vatRate))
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

bool exists(Database &db, std::string_view sql, std::int64_t id) {
    Statement st(db.handle(), sql);
    st.bind(1, id);
    return st.step();
}

// At most `bytes` bytes of UTF-8 text, never cutting a character in two.
std::string_view clipUtf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
        --bytes;
    return text.substr(0, bytes);
}

double thousandthsToNumber(std::int64_t thousandths) {
    return static_cast<double>(thousandths) / 1000.0;
}

} // namespace

bool mayWriteBasket(const TSonucBilgisi &session, std::int32_t customer) {
    switch (session.FMusteriTipi) {
    case 1:
    case 2: return true;
    case 3:
    case 4: return session.FCARINO == customer;
    default: return false;
    }
}

DataTable readBasket(Database &db, std::int32_t customer) {
    DataTable table;
    for (const auto &[name, type] : kBasketColumns)
        table.addColumn(std::string(name), type);
    Statement st(db.handle(), kBasketSql);
    st.bind(1, static_cast<std::int64_t>(customer));
    while (st.step()) {
        const std::size_t row = table.appendRow();
        std::size_t c = 0;
        const auto integer = [&](std::int64_t v) { table.setInteger(row, c++, v); };
        const auto number = [&](double v) { table.setNumber(row, c++, v); };
        const auto text = [&](std::string_view v) { table.setText(row, c++, std::string(v)); };
        const auto column = [&](int sql) { text(st.text(sql)); };

        std::string placedAt(st.text(3));
        const double when = wire::dayCountFromIso(placedAt);
        const std::int64_t quantity = st.integer(7);
        const std::int64_t price = st.integer(8);
        const DiscountChain rates{st.number(9), st.number(10), st.number(11), st.number(12)};
        const double vat = st.number(13);
        const LineAmounts a = lineAmounts(price, quantity, rates, vat);

        integer(st.integer(1));                 // SEC
        number(std::floor(when));               // VERILISTARIHI
        integer(st.integer(0));                 // SIRANO
        integer(0);                             // SIPARISNO: not ordered yet
        integer(st.integer(2));                 // CARINO
        number(when);                           // TARIH
        integer(0);                             // AKTAR
        integer(st.integer(4));                 // STOKNO
        column(5);                              // BARKOD
        column(19);                             // FINISHKOD
        column(20);                             // OEMNO
        column(6);                              // STOKADI
        number(thousandthsToNumber(quantity));  // MIKTAR
        number(centsToLira(price));             // BIRIMFIYAT
        number(centsToLira(a.grossCents));      // TUTAR
        text(discountText(rates));              // INDIRIMYAZI
        number(rates[0]);                       // INDIRIMORANI1
        number(rates[1]);
        number(rates[2]);
        number(centsToLira(a.discountCents));   // INDIRIMTUTAR
        number(centsToLira(a.netUnitCents));    // NETBIRIMFIYAT
        number(vat);                            // KDV
        number(centsToLira(a.vatCents));        // VERGITUTARI
        number(centsToLira(a.netCents));        // NETTUTAR
        text("TL");                             // KUR
        number(1);                              // KURTL
        integer(st.integer(14));                // VERENIDNO
        text(placedAt.substr(11, 8));           // SAAT
        integer(0);                             // TESLIMID
        integer(0);                             // KARGOID
        text("");                               // ACIKLAMA
        number(0);                              // IDNO
        integer(st.integer(14));                // VERENSIRANO
        column(15);                             // VEREN
        column(16);                             // CARIKOD
        column(17);                             // CARIADI
        for (int oem = 21; oem <= 24; ++oem)
            column(oem);                        // OEM1…OEM4
        integer(st.integer(4));                 // STOK_STOKNO
        for (int sql = 25; sql <= 32; ++sql)
            column(sql); // URETICIKODU DIGERADI DPKOD MARKA MODEL ANAGRUP OZELKOD PKOD
        if (st.isNull(33))
            ++c;                                // DURUM stays null, as in the stock list
        else
            integer(st.integer(33));
        number(st.number(34));                  // KALAN
        number(rates[3]);                       // INDIRIMORANI4
        number(centsToLira(a.totalCents));      // KDVLITUTAR
        integer(st.integer(18));                // K
        integer(st.integer(35));                // RESIM
        column(36);                             // BIRIM
    }
    return table;
}

bool addBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                   std::int32_t part, std::string_view barcode, std::string_view name,
                   const BasketLineValues &values, std::int32_t campaign) {
    const auto checked = check(values);
    if (!checked || campaign < 0 || barcode.size() > kMaxTextBytes ||
        name.size() > kMaxTextBytes || !mayWriteBasket(session, customer))
        return false;

    Transaction tx(db);
    if (!exists(db, "SELECT 1 FROM customers WHERE id = ?1", customer) ||
        !exists(db, "SELECT 1 FROM users WHERE id = ?1", values.placedBy))
        return false;
    Statement partRow(db.handle(), "SELECT part_no, name FROM parts WHERE id = ?1");
    partRow.bind(1, static_cast<std::int64_t>(part));
    if (!partRow.step())
        return false;
    const std::string lineBarcode(barcode.empty() ? partRow.text(0) : barcode);
    const std::string lineName(name.empty() ? partRow.text(1) : name);
    partRow.reset();

    Statement upsert(db.handle(), R"sql(
INSERT INTO basket_lines (customer_id, part_id, barcode, part_name, quantity_milli, vat_rate,
                          unit_price_cents, disc1, disc2, disc3, disc4, placed_by, campaign,
                          selected, placed_at)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, 1,
        strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))
ON CONFLICT (customer_id, part_id) DO UPDATE
SET barcode = excluded.barcode, part_name = excluded.part_name,
    quantity_milli = excluded.quantity_milli, vat_rate = excluded.vat_rate,
    unit_price_cents = excluded.unit_price_cents, disc1 = excluded.disc1,
    disc2 = excluded.disc2, disc3 = excluded.disc3, disc4 = excluded.disc4,
    placed_by = excluded.placed_by, campaign = excluded.campaign
)sql");
    upsert.bind(1, static_cast<std::int64_t>(customer))
        .bind(2, static_cast<std::int64_t>(part))
        .bind(3, std::string_view(lineBarcode))
        .bind(4, std::string_view(lineName))
        .bind(5, checked->quantityThousandths)
        .bind(6, checked->vat)
        .bind(7, checked->priceCents);
    for (int i = 0; i < 4; ++i)
        upsert.bind(8 + i, checked->rates[static_cast<std::size_t>(i)]);
    upsert.bind(12, static_cast<std::int64_t>(values.placedBy))
        .bind(13, static_cast<std::int64_t>(campaign));
    upsert.run();
    tx.commit();
    return true;
}

bool updateBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                      std::int32_t line, const BasketLineValues &values) {
    const auto checked = check(values);
    if (!checked || !mayWriteBasket(session, customer))
        return false;

    Transaction tx(db);
    if (!exists(db, "SELECT 1 FROM users WHERE id = ?1", values.placedBy))
        return false;
    Statement update(db.handle(), R"sql(
UPDATE basket_lines
SET quantity_milli = ?3, vat_rate = ?4, unit_price_cents = ?5, disc1 = ?6, disc2 = ?7,
    disc3 = ?8, disc4 = ?9, placed_by = ?10
WHERE id = ?1 AND customer_id = ?2
)sql");
    update.bind(1, static_cast<std::int64_t>(line))
        .bind(2, static_cast<std::int64_t>(customer))
        .bind(3, checked->quantityThousandths)
        .bind(4, checked->vat)
        .bind(5, checked->priceCents);
    for (int i = 0; i < 4; ++i)
        update.bind(6 + i, checked->rates[static_cast<std::size_t>(i)]);
    update.bind(10, static_cast<std::int64_t>(values.placedBy));
    update.run();
    if (sqlite3_changes(db.handle()) != 1)
        return false;
    tx.commit();
    return true;
}

bool markBasketLine(Database &db, std::int32_t line, bool marked) {
    Statement update(db.handle(), "UPDATE basket_lines SET selected = ?2 WHERE id = ?1");
    update.bind(1, static_cast<std::int64_t>(line)).bind(2, marked ? 1 : 0).run();
    return sqlite3_changes(db.handle()) == 1;
}

bool deleteBasketLine(Database &db, const TSonucBilgisi &session, std::int32_t customer,
                      std::int32_t line, std::string_view explanation) {
    if (!mayWriteBasket(session, customer))
        return false;
    Transaction tx(db);
    Statement record(db.handle(), R"sql(
INSERT INTO basket_deletions (deleted_at, user_id, customer_id, line_id, part_id, line_text)
SELECT strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), ?3, customer_id, id, part_id, ?4
FROM basket_lines WHERE id = ?1 AND customer_id = ?2
)sql");
    record.bind(1, static_cast<std::int64_t>(line))
        .bind(2, static_cast<std::int64_t>(customer))
        .bind(3, static_cast<std::int64_t>(session.FSirano))
        .bind(4, clipUtf8(explanation, kMaxTextBytes * 2));
    record.run();
    if (sqlite3_changes(db.handle()) != 1)
        return false;
    Statement remove(db.handle(), "DELETE FROM basket_lines WHERE id = ?1");
    remove.bind(1, static_cast<std::int64_t>(line)).run();
    tx.commit();
    return true;
}

bool clearBasket(Database &db, const TSonucBilgisi &session, std::int32_t customer) {
    if (!mayWriteBasket(session, customer))
        return false;
    Transaction tx(db);
    if (!exists(db, "SELECT 1 FROM customers WHERE id = ?1", customer))
        return false;
    // Whole-basket deletions carry no text from the client: the line is described as the
    // client describes a single one, barcode and name.
    Statement record(db.handle(), R"sql(
INSERT INTO basket_deletions (deleted_at, user_id, customer_id, line_id, part_id, line_text)
SELECT strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'), ?2, customer_id, id, part_id,
       barcode || '-' || part_name
FROM basket_lines WHERE customer_id = ?1 ORDER BY id
)sql");
    record.bind(1, static_cast<std::int64_t>(customer))
        .bind(2, static_cast<std::int64_t>(session.FSirano));
    record.run();
    Statement remove(db.handle(), "DELETE FROM basket_lines WHERE customer_id = ?1");
    remove.bind(1, static_cast<std::int64_t>(customer)).run();
    tx.commit();
    return true;
}

std::optional<Picture> readPicture(Database &db, std::int32_t part) {
    Statement st(db.handle(), "SELECT pic.bytes, pic.content_type FROM parts p "
                              "JOIN pictures pic ON pic.id = p.picture_id WHERE p.id = ?1");
    st.bind(1, static_cast<std::int64_t>(part));
    if (!st.step())
        return std::nullopt;
    return Picture{std::string(st.blob(0)), std::string(st.text(1))};
}

} // namespace varnel::store
