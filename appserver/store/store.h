#pragma once

// What the subject stores (accounts, catalogue, basket, orders) share: their errors and the
// values they take and give. stores.h opens them all over one connection pool.

#include "server/datatable.h"
#include "server/transferobjects.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

// The database cannot be opened or used: missing file, foreign or newer schema, failed query.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// No database connection could be had within the pool's bound: the database is down,
// restarting or out of connections. The call may succeed a little later.
class StoreUnavailable : public StoreError {
  public:
    using StoreError::StoreError;
};

// The connection to the database broke during a statement. mayHaveWritten() tells whether
// something may have been written all the same: false when the statement was a read, or ran
// inside a transaction that then certainly did not commit (a transaction ends with its
// connection unless its COMMIT went through, and a COMMIT whose answer was lost is looked up).
class ConnectionLost : public StoreError {
  public:
    ConnectionLost(const std::string &message, bool mayHaveWritten)
        : StoreError(message), m_mayHaveWritten(mayHaveWritten) {}
    bool mayHaveWritten() const { return m_mayHaveWritten; }

  private:
    bool m_mayHaveWritten;
};

// A request the store will not carry out, with a message for the user (in Turkish, as the
// client shows it): a search text or note too long, a full basket, totals too large.
class Refused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// User kinds: 1 and 2 are the wholesaler's salespeople, 3 and 4 are dealers (customer staff).
struct UserSummary {
    std::string name;
    int kind = 0;
    bool active = false;
    std::string customerCode; // empty for salespeople
    std::string customerName; // salespeople: their own name
};

// The highest unit price a line takes, in kuruş (100,000,000 lira).
inline constexpr std::int64_t kMaxUnitPriceCents = 10'000'000'000;

// What SepetEkle2 and SepetGuncelle2 send for a basket line: amounts in lira, rates in percent.
// The store accepts a quantity above 0 and up to 100,000 (kept to thousandths), a unit price
// from 0 to 100,000,000 (kept to the kuruş), VAT and discount rates from 0 to 100, and a user
// that exists as `placedBy`.
struct BasketLineValues {
    double quantity = 0;
    double vatRate = 0;
    double unitPrice = 0;
    std::array<double, 4> discounts{};
    std::int32_t placedBy = 0; // the placing user (users.id, the session object's FSirano)
};

// A picture as the web site serves it; the bytes are a JPEG picture unless the content type
// says otherwise.
struct Picture {
    std::string bytes;
    std::string contentType;
};

// What the user confirmed of an order: the basket lines (SIRANO) and the grand total in kuruş
// (gross − discount + VAT of those lines, as the client's totals box sums them).
struct ConfirmedOrder {
    std::vector<std::int32_t> lines;
    std::int64_t grandTotal = 0;
};

// The refusal of an order whose marked lines are no longer those the user confirmed.
inline constexpr std::string_view kBasketChanged =
    "Sepetiniz değişti, lütfen kontrol ederek tekrar gönderiniz.";

// What SiparisKaydet asks for: an order for `customer` from the marked lines of its basket.
// The customer and the placing user are the ones the server resolved for the caller. With
// `confirmed`, the order is placed only if the marked lines and their total are exactly those.
struct OrderRequest {
    std::int32_t customer = 0;
    std::int32_t deliveryKind = 0; // an ID of deliveryKinds()
    std::int32_t cargoKind = 0;    // an ID of cargoKinds()
    std::int32_t cargoCompany = 0; // a SIRANO of cargoCompanies(cargoKind)
    std::string note;              // the placer's note, kept whole
    std::int32_t placedBy = 0;     // the placing user's serial
    std::optional<ConfirmedOrder> confirmed;
};

// One line of a saved order: the basket line's values and amounts as SepetVer2 showed them
// when the order was saved. Prices and amounts in kuruş, quantities in thousandths.
struct OrderLine {
    std::int32_t basketLine = 0; // the SIRANO the line had in the basket
    std::int32_t part = 0;
    std::string barcode;
    std::string name;
    std::int64_t quantity = 0;
    std::int64_t unitPrice = 0;
    std::array<double, 4> discounts{};
    double vatRate = 0;
    std::int32_t placedBy = 0;
    std::int32_t campaign = 0;
    std::int64_t gross = 0;    // TUTAR
    std::int64_t discount = 0; // INDIRIMTUTAR
    std::int64_t netUnit = 0;  // NETBIRIMFIYAT
    std::int64_t net = 0;      // NETTUTAR
    std::int64_t vat = 0;      // VERGITUTARI
    std::int64_t total = 0;    // KDVLITUTAR
    std::int64_t delivered = 0; // TESLIMEDILEN
    std::int64_t remaining = 0; // KALAN, the open balance
    std::int64_t firstPrice = 0; // ILKFIYAT: the unit price when ordered
};

// A saved order with its lines in basket line order. The totals are the sums of the lines'.
struct Order {
    std::int32_t id = 0;             // IDNO
    std::int32_t customer = 0;
    std::string placedAt;            // local time, "YYYY-MM-DDTHH:MM:SS"
    std::int32_t deliveryKind = 0;
    std::int32_t cargoKind = 0;
    std::int32_t cargoCompany = 0;
    std::int32_t placedBy = 0;
    std::string note;                // VERENINNOTU
    std::string receiverNote;        // ALANNOTU, empty until the wholesaler answers
    std::string status;              // DURUM, "Beklemede" when saved
    std::int64_t gross = 0;          // TUTAR
    std::int64_t discount = 0;       // INDIRIMTUTAR
    std::int64_t vat = 0;            // VERGI
    std::int64_t net = 0;            // NETTUTAR
    std::vector<OrderLine> lines;
};

// One customer's statement made `movements` documents long instead of its demo year's 40 to
// 80 (the customer must have a user), for tests and benchmarks of long statements.
struct DemoStatement {
    std::int32_t customer = 0;
    std::size_t movements = 0;
};

// Writes a new store database filled with generated demo data: the same `parts` and `seed` give
// the same file. Refuses to overwrite an existing file; `parts` must be at least 6. A
// postgresql:// location gets the same data, generated into an SQLite file and copied (see
// copyStore); the PostgreSQL database must be empty.
// Fixed content other code and the documentation rely on:
//   users, password 1234   BAYI kind 3, BAYI4 kind 4, SATICI kind 1, SATICI2 kind 2,
//                          PASIF kind 3 inactive; the generated users have no password
//   workstations           DEMO-BAYI, DEMO-BAYI4, DEMO-SATICI, DEMO-SATICI2, DEMO-PASIF,
//                          each registered to the user it is named after
//   customers              120.01.0001 ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ. (BAYI; extra discount
//                          5 %), 120.01.0002 KAYA KARDEŞLER OTO YEDEK PARÇA (BAYI4; none),
//                          120.01.0003 (PASIF)
//   salespeople            1 AHMET YILMAZ (SATICI, serves BAYI), 2 MEHMET KAYA (SATICI2)
//   STOK_STOKNO 1  FREN BALATASI ÖN ALVERA 1.4 16V  "0 986 494 123", OEM "1J0-698-151-G" and
//                  "7701 208 174", maker code "KRV 20331"; list 1,234.50, discounts 40+10+5,
//                  VAT 20 (net 633.30, with VAT 759.96)
//   STOK_STOKNO 2  YAĞ FİLTRESİ KEMRA 1.6 16V  "13-0460-7106", OEM "04157-KQZB3"; 185.75 less 25
//   STOK_STOKNO 3  ŞANZIMAN KULAĞI LOVAN 1.5 DİZEL  "A.123.456", maker code "ZKV-7781";
//                  749.00 less 30+10+5+3 (a fourth rate of its own)
//   STOK_STOKNO 4  DEBRİYAJ SETİ BORENA 1.9 DİZEL  "KX/45821", unit TAKIM, new item
//   STOK_STOKNO 5  AMORTİSÖR ARKA SOL VENDA 1.3  "FB4512", campaign 899.90 instead of 1,050.00
//   STOK_STOKNO 6  BUJİ ALVERA 1.4 16V  "BJ 4471", campaign 4.69 instead of 5.20, less 50
//                  (net 2.35, with VAT 2.82)
//   delivery kinds (TeslimVer)  1 Gel Al, 2 Adrese Teslim, 3 Kargo ile
//   cargo kinds (KargoVer)      1 Alıcı Ödemeli, 2 Gönderici Ödemeli, 3 Anlaşmalı Kargo
//   cargo companies (KargolarVer), SIRANO ADI (UYARI) in their order:
//                  kind 1: 1 ARAS KARGO (Cumartesi teslimat yapılmaz.), 2 YURTİÇİ KARGO,
//                          3 MNG KARGO, 4 ŞEHİR İÇİ KURYE (Yalnız Avrupa yakası, aynı gün
//                          teslim.), 5 ŞEHİR İÇİ KURYE (Yalnız Anadolu yakası, ertesi gün
//                          teslim.): two companies of one name, told apart by SIRANO
//                  kind 2: 6 ARAS KARGO (Cumartesi teslimat yapılmaz.), 7 YURTİÇİ KARGO,
//                          8 SÜRAT KARGO (Saat 15:00'ten sonraki siparişler ertesi gün çıkar.)
//                  kind 3: 9 MNG KARGO (Anlaşmalı fiyat: desi başı 45,00 TL.), 10 PTT KARGO
//                  these lists also come with the migration to schema 3
//   overdue        customer 1: "Vadesi geçmiş 12.450,75 TL borcunuz bulunmaktadır. (45 gün)";
//                  customer 2: nothing overdue (empty text)
//   baskets       empty
//   orders        every customer 3 to 20 orders (customers 1 and 2: 10 to 18) over the 120
//                 days before the day the database is made, numbered in time order, each of 1
//                 to 8 lines priced as a dealer's basket would price them; recent ones waiting
//                 (Beklemede, Alındı, Görüldü, Onaylandı, Hazırlandı), older ones
//                 Parçalı Hazırlandı or Sevk Edildi with their lines fully, partly or not
//                 delivered (the partly and not delivered ones are the open balances, a few
//                 repriced below their first price); some with the placer's, the receiver's or
//                 a salesperson's note, some salesperson's notes only blanks. The same parts,
//                 seed and day give the same file.
//   account documents      for every customer with a user, 40 to 80 dated 2025-12-01 to
//                          2026-11-30: sales invoices (the fifth document a return invoice),
//                          collections (about a third by card, virtual-POS serials from
//                          10001), payments and transfers
//   pictures       320×240 JPEG pictures, one per part group, shared by the group's parts that
//                  have one (RESIM 1); for the picture rules of the client:
//                  STOK_STOKNO 1, 4 and 6: a JPEG picture of more than 1200 bytes
//                  STOK_STOKNO 2: no picture (RESIM 0)
//                  STOK_STOKNO 3: a JPEG picture of fewer than 1200 bytes (too short for the web)
//                  STOK_STOKNO 5: 1200 bytes or more that are no picture: an HTML error page,
//                                 served on the web site as text/html
void createDemoDatabase(const std::string &path, std::size_t parts = 50000, std::uint64_t seed = 1,
                        const DemoStatement &statement = {});

} // namespace varnel::store
