/*
 * Exercises DocumentStore, reached as the documents member of what openStores returns. The store
 * turns account documents, invoices, collections, card payments and orders into statements, detail
 * tables and period reports. DocumentTest gives each test a private copy of the demo store with
 * all documents deleted, then writes straight through RawDb only the rows the test reads, with
 * amounts worked out by the same lineAmounts the store's figures are compared with. Orders go
 * through the basket and order stores under a FixedClock, so their times are chosen. Results are
 * checked as DataTable shapes and cells, money as lira from cents and dates as day counts from
 * wire::dayCountFromIso, with ranges built by dayRange.
 */
#include "appserver/store/stores.h"
#include "demo_database.h"
#include "server/money.h"
#include "server/wirecodec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace varnel::store {
namespace {

using testing::copyOfDemoDatabase;
using testing::localTime;
using testing::RawDb;
using testing::TempDir;
using T = ColumnType;

// A column's name and type with defaulted equality, so whole table shapes compare with EXPECT_EQ.
struct Column {
    std::string name;
    ColumnType type;
    bool operator==(const Column &) const = default;
};

std::vector<Column> shape(const DataTable &t) {
    std::vector<Column> out;
    for (const TableColumn &c : t.columns())
        out.push_back({c.name, c.type});
    return out;
}

// The day count that a Date cell holds for an ISO date, compared with number() of such cells.
double day(const char *iso) {
    return wire::dayCountFromIso(iso);
}

// One invoice line's inputs, fed both to lineAmounts and to the inserted row so that the two
// agree.
struct LineSpec {
    std::int64_t part;
    std::int64_t quantity; // thousandths
    std::int64_t price;    // kuruş
    // Four discount rates in percent, e.g. {40, 10, 5, 0}; the VAT rate below is in percent too.
    DiscountChain rates;
    double vat;
};

// Each test writes the documents it reads, on a copy of the demo store without any.
class DocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a store of its own, so its writes never reach the shared demo store.
        m_path = copyOfDemoDatabase(m_dir, "documents.db");
        // Children are deleted before the documents they refer to, so the deletes succeed with
        // foreign keys on.
        raw().exec("DELETE FROM card_payments; DELETE FROM collection_items; "
                   "DELETE FROM invoice_lines; DELETE FROM invoices; "
                   "DELETE FROM account_documents");
        // The stores are opened on the emptied store and take their times from m_clock.
        m_stores = openStores(m_path, m_clock);
    }

    // A new writable connection on each call; every helper statement opens and closes its own.
    RawDb raw() const { return RawDb(m_path, true); }
    DocumentStore &documents() { return m_stores->documents; }

    std::int32_t document(std::int32_t customer, const std::string &kind, const std::string &no,
                          const std::string &at, std::int64_t debit, std::int64_t credit,
                          const std::string &note = "") {
        // RETURNING id hands back the new row's id as an "i:" cell, parsed below; the salesperson
        // is always 1.
        const auto rows = raw().rows(
            "INSERT INTO account_documents (customer_id, kind, document_no, dated_at, "
            "debit_cents, credit_cents, note, salesperson_id) VALUES (" +
            std::to_string(customer) + ", '" + kind + "', '" + no + "', '" + at + "', " +
            std::to_string(debit) + ", " + std::to_string(credit) + ", '" + note +
            "', 1) RETURNING id");
        return static_cast<std::int32_t>(std::stoll(rows.at(0).at(0).substr(2)));
    }

    // An invoice whose document amount is the sum of its lines, as the accounting books it.
    std::int32_t invoice(std::int32_t customer, const std::string &kind, const std::string &at,
                         const std::vector<LineSpec> &lines, int dueDays = 30) {
        // The total is worked out from the lines first, so the document's amount equals their sum.
        std::int64_t total = 0;
        for (const LineSpec &l : lines)
            total += lineAmounts(l.price, l.quantity, l.rates, l.vat).totalCents;
        // Only a sale is booked as a debit; any other kind, such as a return invoice, books the
        // total as credit.
        const bool sale = kind == "Satış Faturası";
        // Document numbers run SF1, SF2 and on from m_numbers, whatever the kind.
        const std::int32_t id = document(customer, kind, "SF" + std::to_string(m_numbers++), at,
                                         sale ? total : 0, sale ? 0 : total);
        // The invoice row carries the due days and a waybill dated with the document.
        raw().exec("INSERT INTO invoices (document_id, due_days, waybill_no, waybill_at) VALUES (" +
                   std::to_string(id) + ", " + std::to_string(dueDays) + ", 'İRS1', '" + at + "')");
        for (const LineSpec &l : lines) {
            // Each line's amounts are worked out again and stored in the line's money columns.
            const LineAmounts a = lineAmounts(l.price, l.quantity, l.rates, l.vat);
            raw().exec(
                "INSERT INTO invoice_lines (document_id, part_id, part_name, quantity_milli, "
                "unit_price_cents, disc1, disc2, disc3, disc4, vat_rate, gross_cents, "
                "discount_cents, net_unit_cents, net_cents, vat_cents, total_cents) VALUES (" +
                std::to_string(id) + ", " + std::to_string(l.part) + ", 'PARÇA', " +
                std::to_string(l.quantity) + ", " + std::to_string(l.price) + ", " +
                std::to_string(l.rates[0]) + ", " + std::to_string(l.rates[1]) + ", " +
                std::to_string(l.rates[2]) + ", " + std::to_string(l.rates[3]) + ", " +
                std::to_string(l.vat) + ", " + std::to_string(a.grossCents) + ", " +
                std::to_string(a.discountCents) + ", " + std::to_string(a.netUnitCents) + ", " +
                std::to_string(a.netCents) + ", " + std::to_string(a.vatCents) + ", " +
                std::to_string(a.totalCents) + ")");
        }
        return id;
    }

    void item(std::int32_t doc, const std::string &means, const std::string &due,
              std::int64_t cents, const std::string &reference = "") {
        // Every item gets the same note; means, due date, amount and reference vary.
        raw().exec("INSERT INTO collection_items (document_id, means, due_at, amount_cents, note, "
                   "reference) VALUES (" +
                   std::to_string(doc) + ", '" + means + "', '" + due + "', " +
                   std::to_string(cents) + ", 'açıklama', '" + reference + "')");
    }

    void card(std::int32_t serial, std::int32_t doc, std::int64_t cents) {
        // The serial is written as the row id, which cardSerial and cardReceipt report; the time,
        // holder, number, approval code and three installments are fixed.
        raw().exec("INSERT INTO card_payments (id, document_id, paid_at, amount_cents, "
                   "card_holder, masked_number, approval_code, installments) VALUES (" +
                   std::to_string(serial) + ", " + std::to_string(doc) +
                   ", '2026-03-02T11:15:00', " + std::to_string(cents) +
                   ", 'GÜLŞEN KAYA', '4543 60** **** 1234', '123456', 3)");
    }

    // An order of customer 1 placed at `at`, of one part.
    std::int32_t order(std::chrono::system_clock::time_point at, std::int32_t part,
                       double quantity) {
        // Setting the clock first makes the basket line and the order carry at as their time.
        m_clock.set(at);
        BasketLineValues v;
        v.quantity = quantity;
        // A price of 100 with 20 % VAT makes an order of quantity 2 total 240 in the reports.
        v.unitPrice = 100;
        v.vatRate = 20;
        v.placedBy = 3; // BAYI
        // The part goes into customer 1's basket, and place turns that basket into an order whose
        // id value() yields.
        EXPECT_TRUE(m_stores->basket.add(1, part, "", "", v, 0));
        OrderRequest r;
        r.customer = 1;
        r.deliveryKind = 1;
        r.cargoKind = 1;
        r.cargoCompany = 1;
        r.placedBy = 3;
        return m_stores->orders.place(r).value();
    }

    TempDir m_dir;
    std::string m_path;
    // Tests start at 9:00 local time on March 1st, 2026, until order() moves the clock.
    FixedClock m_clock{localTime(2026, 3, 1, 9, 0, 0)};
    std::unique_ptr<Stores> m_stores;
    // Counter for the SF numbers that invoice() gives out.
    int m_numbers = 1;
};

TEST_F(DocumentTest, StatementIsTheCustomersDocumentsByDateThenNumber) {
    // Documents are inserted out of date order, and TH1 and VR1 share a time.
    const auto late = document(1, "Tahsilat", "TH1", "2026-03-05T10:00:00", 0, 5000);
    const auto early = document(1, "Satış Faturası", "SF9", "2026-02-01T16:30:00", 12345, 0,
                                "Şubat faturası");
    const auto sameTimeFirst = document(1, "Virman", "VR1", "2026-03-05T10:00:00", 100, 0);
    // Another customer's document must not appear in customer 1's statement.
    document(2, "Satış Faturası", "SF8", "2026-02-02T10:00:00", 999, 0); // another customer

    const DataTable t = documents().statement(1);
    EXPECT_EQ(shape(t), (std::vector<Column>{{"CARINO", T::Int32},
                                             {"TARIH", T::Date},
                                             {"TURADI", T::String},
                                             {"EVRAK", T::String},
                                             {"BORC", T::Float64},
                                             {"ALACAK", T::Float64},
                                             {"KUR", T::String},
                                             {"BAKIYE", T::Float64},
                                             {"D", T::String},
                                             {"IDNO", T::Int32},
                                             {"ACIKLAMA", T::String}}));
    ASSERT_EQ(t.rowCount(), 3u);
    const auto col = [&](const char *name) { return t.requireColumn(name); };
    // Rows come by date: the February invoice first, then the two of March 5th, TH1 before VR1.
    EXPECT_EQ(t.integer(0, col("IDNO")), early);
    EXPECT_EQ(t.integer(1, col("IDNO")), late);
    EXPECT_EQ(t.integer(2, col("IDNO")), sameTimeFirst) << "same time: by number";
    // The date cell drops the time of day, 16:30 here.
    EXPECT_EQ(t.number(0, col("TARIH")), day("2026-02-01")) << "the day, without the time";
    EXPECT_EQ(t.text(0, col("TURADI")), "Satış Faturası");
    EXPECT_EQ(t.text(0, col("EVRAK")), "SF9");
    // Cents become lira: 12345 gives 123.45 and 5000 gives 50.
    EXPECT_EQ(t.number(0, col("BORC")), 123.45);
    EXPECT_EQ(t.number(1, col("ALACAK")), 50);
    EXPECT_EQ(t.text(0, col("ACIKLAMA")), "Şubat faturası");
    // Every row carries customer 1, "TL", a zero BAKIYE and " " in D.
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        EXPECT_EQ(t.integer(r, col("CARINO")), 1);
        EXPECT_EQ(t.text(r, col("KUR")), "TL");
        EXPECT_EQ(t.number(r, col("BAKIYE")), 0);
        EXPECT_EQ(t.text(r, col("D")), " ");
    }
    // No customer gives no rows, but the same columns.
    const DataTable none = documents().statement(std::nullopt);
    EXPECT_EQ(none.rowCount(), 0u);
    EXPECT_EQ(shape(none), shape(t));
    EXPECT_EQ(documents().customerOf(early), 1);
    // An unknown document id has no customer.
    EXPECT_EQ(documents().customerOf(999999), std::nullopt);
}

TEST_F(DocumentTest, InvoiceLinesAndFooterAgreeWithTheDocument) {
    // Quantities are in thousandths, so 2000 is 2 and 3500 is 3.5; prices are in kuruş, so 123450
    // is 1234.50.
    const std::vector<LineSpec> lines{{1, 2000, 123450, {40, 10, 5, 0}, 20},
                                      {6, 3500, 469, {50, 0, 0, 0}, 20},
                                      {2, 1000, 18575, {25, 0, 0, 0}, 10}};
    // Customer 2's sale invoice, due in 45 days.
    const auto id = invoice(2, "Satış Faturası", "2026-04-10T14:05:00", lines, 45);
    // A collection, which the invoice queries must not take for an invoice.
    const auto collection = document(2, "Tahsilat", "TH2", "2026-04-11T09:00:00", 0, 100);

    const DataTable t = documents().invoiceLines(2, id);
    ASSERT_EQ(t.rowCount(), 3u);
    const auto col = [&](const char *name) { return t.requireColumn(name); };
    // Some of the 63 columns are checked for their type.
    for (const auto &[name, type] : std::vector<Column>{{"STOKHAR_MIKTAR", T::Float64},
                                                        {"STOKHAR_HAREKETTARIHI", T::Date},
                                                        {"STOKHAR_IRSTARIHI", T::Date},
                                                        {"SIPARISTARIHI", T::Date},
                                                        {"STOKHAR_VADE", T::Int32},
                                                        {"IDNO", T::Int32},
                                                        {"EVRAKNO", T::String},
                                                        {"STOKHAR_SAAT", T::String},
                                                        {"KDV", T::Float64}})
        EXPECT_EQ(t.column(col(name.c_str())).type, type) << name;
    EXPECT_EQ(t.columnCount(), 63u);
    EXPECT_EQ(t.text(0, col("STOKHAR_HAREKETTIPI2")), "Satış Faturası");
    EXPECT_EQ(t.number(0, col("STOKHAR_HAREKETTARIHI")), day("2026-04-10"));
    EXPECT_EQ(t.text(0, col("STOKHAR_SAAT")), "14:05");
    EXPECT_EQ(t.integer(0, col("STOKHAR_VADE")), 45);
    // The invoice comes from no order, so its order date is NULL.
    EXPECT_TRUE(t.isNull(0, col("SIPARISTARIHI")));
    EXPECT_EQ(t.text(0, col("SATICIADI")), "AHMET YILMAZ");
    EXPECT_EQ(t.text(0, col("OEMNO")), "");
    EXPECT_EQ(t.text(0, col("MARKA")), "KORVANA");
    EXPECT_EQ(t.number(1, col("STOKHAR_MIKTAR")), 3.5);
    EXPECT_EQ(t.number(0, col("STOKHAR_TLBIRIMFIYATI")), 1234.50);
    EXPECT_EQ(t.number(0, col("STOKHAR_INDIRIM1")), 40);
    EXPECT_EQ(t.number(2, col("KDV")), 10);

    // Line sums are collected to check the footer against.
    std::int64_t gross = 0, discount = 0, net = 0, vat = 0, total = 0;
    for (std::size_t r = 0; r < lines.size(); ++r) {
        const LineSpec &l = lines[r];
        const LineAmounts a = lineAmounts(l.price, l.quantity, l.rates, l.vat);
        // Each line's money columns show lineAmounts' cents as lira.
        EXPECT_EQ(t.number(r, col("STOKHAR_TLTUTAR")), centsToLira(a.grossCents));
        EXPECT_EQ(t.number(r, col("STOKHAR_TOPLAMINDIRIM")), centsToLira(a.discountCents));
        EXPECT_EQ(t.number(r, col("STOKHAR_NETTLTUTAR")), centsToLira(a.netCents));
        EXPECT_EQ(t.number(r, col("STOKHAR_TLVERGI")), centsToLira(a.vatCents));
        EXPECT_EQ(t.number(r, col("STOKHAR_NETTLBIRIMFIYATI")), centsToLira(a.netUnitCents));
        gross += a.grossCents, discount += a.discountCents, net += a.netCents;
        vat += a.vatCents, total += a.totalCents;
    }
    const DataTable f = documents().invoiceFooter(2, id);
    EXPECT_EQ(shape(f), (std::vector<Column>{{"TOPLAM", T::Float64},
                                             {"TOPLAMINDIRIM", T::Float64},
                                             {"MATRAH", T::Float64},
                                             {"KDVTUTAR", T::Float64},
                                             {"KDVDAHIL", T::Float64}}));
    ASSERT_EQ(f.rowCount(), 1u);
    // Footer cells in order: gross, discount, net, VAT and total.
    EXPECT_EQ(f.number(0, 0), centsToLira(gross));
    EXPECT_EQ(f.number(0, 1), centsToLira(discount));
    EXPECT_EQ(f.number(0, 2), centsToLira(net));
    EXPECT_EQ(f.number(0, 3), centsToLira(vat));
    EXPECT_EQ(f.number(0, 4), centsToLira(total));
    // The invoice, dated before the collection, is the statement's first row, and its debit equals
    // the total of the lines.
    const DataTable s = documents().statement(2);
    EXPECT_EQ(s.number(0, s.requireColumn("BORC")), centsToLira(total))
        << "the statement books what the lines add up to";

    // Nothing for another customer, for a document that is no invoice, or for none.
    const struct {
        // Each case pairs a customer with a document id that must yield nothing.
        const char *what;
        std::optional<std::int32_t> customer;
        std::int32_t document;
    } refused[] = {{"other customer", 1, id},
                   {"a collection", 2, collection},
                   {"unknown", 2, 987654},
                   {"no customer", std::nullopt, id}};
    // Each case must give an empty line table and an empty footer.
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(documents().invoiceLines(r.customer, r.document).rowCount(), 0u);
        EXPECT_EQ(documents().invoiceFooter(r.customer, r.document).rowCount(), 0u);
    }
}

TEST_F(DocumentTest, CollectionsListTheirItemsAndCardPaymentsTheirSerial) {
    // Two cheques that add up to the 300000 credit.
    const auto cheques = document(1, "Tahsilat", "TH7", "2026-03-02T11:15:00", 0, 300000);
    item(cheques, "Çek", "2026-05-30T00:00:00", 100000, "ÇEK-1");
    item(cheques, "Çek", "2026-06-30T00:00:00", 200000, "ÇEK-2");
    // A card collection of 250075 with serial 10042.
    const auto byCard = document(1, "Tahsilat", "TH8", "2026-03-02T11:15:00", 0, 250075);
    item(byCard, "Kredi Kartı", "2026-03-02T11:15:00", 250075);
    card(10042, byCard, 250075);
    // A 'Tediye' of customer 2, paid in cash.
    const auto payment = document(2, "Tediye", "TD1", "2026-03-03T08:00:00", 5000, 0);
    item(payment, "Nakit", "2026-03-03T08:00:00", 5000);

    const DataTable t = documents().collectionItems(1, cheques);
    EXPECT_EQ(shape(t), (std::vector<Column>{{"Tarih", T::Date},
                                             {"Türü", T::String},
                                             {"Cins", T::String},
                                             {"Vade", T::Date},
                                             {"Tutar", T::Float64},
                                             {"Açıklama", T::String},
                                             {"EvrakNo", T::String},
                                             {"Ref", T::String},
                                             {"Saat", T::String},
                                             {"Kur", T::String},
                                             {"KurTL", T::Float64},
                                             {"Döviz Tutar", T::Float64}}));
    ASSERT_EQ(t.rowCount(), 2u);
    // The date column is the document's day, while its time 11:15 shows in the Saat column.
    EXPECT_EQ(t.number(0, 0), day("2026-03-02"));
    EXPECT_EQ(t.text(0, 1), "Tahsilat");
    EXPECT_EQ(t.text(0, 2), "Çek");
    EXPECT_EQ(t.number(1, 3), day("2026-06-30"));
    // 200000 kuruş shows as 2000.
    EXPECT_EQ(t.number(1, 4), 2000);
    EXPECT_EQ(t.text(1, 7), "ÇEK-2");
    EXPECT_EQ(t.text(0, 8), "11:15");
    // The Türü column shows the document's kind.
    EXPECT_EQ(documents().collectionItems(2, payment).text(0, 1), "Tediye");
    // Another customer or no customer gets nothing for the cheques.
    EXPECT_EQ(documents().collectionItems(2, cheques).rowCount(), 0u);
    EXPECT_EQ(documents().collectionItems(std::nullopt, cheques).rowCount(), 0u);

    // cardSerial gives the serial only for the customer's own card collection, and 0 otherwise.
    EXPECT_EQ(documents().cardSerial(1, byCard), 10042);
    EXPECT_EQ(documents().cardSerial(1, cheques), 0) << "no card payment";
    EXPECT_EQ(documents().cardSerial(2, byCard), 0) << "another customer's";
    EXPECT_EQ(documents().cardSerial(std::nullopt, byCard), 0);

    // The receipt joins the payment with its customer and document.
    const auto receipt = documents().cardReceipt(10042);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->customer, 1);
    EXPECT_EQ(receipt->customerName, "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.");
    EXPECT_EQ(receipt->amountCents, 250075);
    EXPECT_EQ(receipt->maskedNumber, "4543 60** **** 1234");
    EXPECT_EQ(receipt->documentNo, "TH8");
    EXPECT_EQ(receipt->installments, 3);
    // No payment has serial 10043.
    EXPECT_FALSE(documents().cardReceipt(10043));
}

TEST(DayRange, CoversTheLastDayWholeAndIsBounded) {
    const double first = day("2026-03-01"), last = day("2026-03-31");
    // Fractions of a day are dropped: first + 0.75 starts at midnight of March 1st, and last +
    // 0.25 ends at the midnight after March 31st, which is an exclusive bound.
    const auto r = dayRange(first + 0.75, last + 0.25); // times of day do not matter
    ASSERT_TRUE(r);
    EXPECT_EQ(r->from, "2026-03-01T00:00:00");
    EXPECT_EQ(r->until, "2026-04-01T00:00:00");
    // Reversed days still give a range, but one whose from lies after until.
    const auto reversed = dayRange(last, first);
    ASSERT_TRUE(reversed);
    EXPECT_GT(reversed->from, reversed->until) << "a range that holds nothing";
    // Refused: a span longer than kMaxReportDays, NaN, infinity, a negative day and a day count of
    // 3e6.
    for (const auto &[a, b] : std::vector<std::pair<double, double>>{
             {first, first + kMaxReportDays + 1}, {NAN, last}, {first, INFINITY},
             {-5, last}, {first, 3e6}})
        EXPECT_FALSE(dayRange(a, b)) << a << " " << b;
}

TEST_F(DocumentTest, ReportsCoverTheLastDayUpToItsLastSecondOnly) {
    // Orders at the last second of March 31st, at midnight of March 1st and at midnight of April
    // 1st; only the first two fall in March.
    const auto in = order(localTime(2026, 3, 31, 23, 59, 59), 1, 2);
    const auto firstDay = order(localTime(2026, 3, 1, 0, 0, 0), 2, 1);
    const auto out = order(localTime(2026, 4, 1, 0, 0, 0), 1, 5);
    const auto range = dayRange(day("2026-03-01"), day("2026-03-31")).value();
    // Customer 1's orders are in the satici and bayi scopes; satici2 and bayi4 must see none of
    // them.
    const CustomerScope satici{0, 1}, satici2{0, 2}, bayi{1, 0}, bayi4{2, 0};

    const DataTable orders = documents().receivedOrders(satici, range);
    ASSERT_EQ(orders.rowCount(), 2u);
    // Orders come by time, March 1st's first; IDNO comes back as Float64.
    EXPECT_EQ(orders.number(0, orders.requireColumn("IDNO")), firstDay);
    EXPECT_EQ(orders.number(1, orders.requireColumn("IDNO")), in);
    EXPECT_EQ(orders.column(orders.requireColumn("IDNO")).type, T::Float64);
    EXPECT_EQ(orders.column(orders.requireColumn("TARIH")).type, T::Date);
    EXPECT_EQ(orders.number(1, orders.requireColumn("TARIH")), day("2026-03-31"));
    EXPECT_EQ(orders.text(1, orders.requireColumn("SATICIADI")), "AHMET YILMAZ");
    EXPECT_EQ(orders.text(1, orders.requireColumn("KARGOADI")), "ARAS KARGO");
    EXPECT_EQ(orders.text(1, orders.requireColumn("VEREN")), "BAYI");
    EXPECT_EQ(orders.number(1, orders.requireColumn("TUTAR")), 240) << "2 × 100 with 20 % VAT";
    (void)out;

    // Part 1 sold 2 in March and leads; the 5 of April 1st are not counted.
    const DataTable sold = documents().soldParts(satici, range);
    ASSERT_EQ(sold.rowCount(), 2u);
    EXPECT_EQ(sold.text(0, sold.requireColumn("ADI")), "FREN BALATASI ÖN ALVERA 1.4 16V")
        << "most sold first, the order of April 1st left out";
    // 2 × 100 net, and 20 % of it as VAT.
    EXPECT_EQ(sold.number(0, sold.requireColumn("MIKTAR")), 2);
    EXPECT_EQ(sold.number(0, sold.requireColumn("NETTUTAR")), 200);
    EXPECT_EQ(sold.number(0, sold.requireColumn("TLVERGI")), 40);
    EXPECT_EQ(sold.text(1, sold.requireColumn("DEPARTMAN")), "FİLTRE");

    // Scope: only the customers served, or the dealer's own; a reversed range holds nothing.
    EXPECT_EQ(documents().receivedOrders(satici2, range).rowCount(), 0u);
    EXPECT_EQ(documents().receivedOrders(bayi, range).rowCount(), 2u);
    EXPECT_EQ(documents().soldParts(bayi4, range).rowCount(), 0u);
    // An empty scope sees nothing.
    EXPECT_EQ(documents().receivedOrders(CustomerScope{}, range).rowCount(), 0u);
    const auto reversed = dayRange(day("2026-03-31"), day("2026-03-01")).value();
    // The reversed range gives no rows in either report.
    EXPECT_EQ(documents().receivedOrders(satici, reversed).rowCount(), 0u);
    EXPECT_EQ(documents().soldParts(satici, reversed).rowCount(), 0u);
}

TEST_F(DocumentTest, PurchasesAndSalesSumTheRangesDocumentsByKind) {
    // SF1 in the last minute of March is in; SF2 at midnight of April 1st is out.
    document(1, "Satış Faturası", "SF1", "2026-03-31T23:59:00", 100000, 0);
    document(1, "Satış Faturası", "SF2", "2026-04-01T00:00:00", 7000000, 0); // out
    // One document of each kind for customer 1, summed into one column each.
    document(1, "İade Faturası", "İF1", "2026-03-10T10:00:00", 0, 20000);
    document(1, "Tahsilat", "TH1", "2026-03-11T10:00:00", 0, 50000);
    document(1, "Tediye", "TD1", "2026-03-12T10:00:00", 3000, 0);
    document(2, "Satış Faturası", "SF3", "2026-03-12T10:00:00", 40000, 0);
    const auto range = dayRange(day("2026-03-01"), day("2026-03-31")).value();

    // With an empty name no row is dropped by name; customer 2 is outside the scope.
    const auto rows = documents().purchasesAndSales(CustomerScope{0, 1}, "", range);
    ASSERT_EQ(rows.size(), 1u) << "customer 2 is not AHMET YILMAZ's";
    EXPECT_EQ(rows[0].salesperson, "AHMET YILMAZ");
    EXPECT_EQ(rows[0].code, "120.01.0001");
    EXPECT_EQ(rows[0].salesCents, 100000);
    EXPECT_EQ(rows[0].returnsCents, 20000);
    EXPECT_EQ(rows[0].collectionsCents, 50000);
    EXPECT_EQ(rows[0].paymentsCents, 3000);
    // A salesperson name that is not customer 1's leaves no rows.
    EXPECT_EQ(documents().purchasesAndSales(CustomerScope{0, 1}, "MEHMET KAYA", range).size(), 0u);
    // Scope {2, 0} reaches customer 2 and sums its 40000.
    EXPECT_EQ(documents().purchasesAndSales(CustomerScope{2, 0}, "", range).at(0).salesCents,
              40000);
}

TEST_F(DocumentTest, DueBalancesPayTheOldestDebtsFirst) {
    // As of March 31st: 1,000 due Jan 31, 500 due Apr 20 and 300 due Jun 9; the collection
    // of 600 pays the oldest, so 400 of it is overdue.
    invoice(1, "Satış Faturası", "2026-01-01T10:00:00", {{2, 1000, 100000, {}, 0}}, 30);
    // Due dates: January 1st + 30 days is January 31st, March 21st + 30 is April 20th, March 31st
    // + 70 is June 9th.
    invoice(1, "Satış Faturası", "2026-03-21T10:00:00", {{2, 1000, 50000, {}, 0}}, 30);
    document(1, "Tahsilat", "TH1", "2026-03-25T10:00:00", 0, 60000);
    invoice(1, "Satış Faturası", "2026-03-31T23:59:59", {{2, 1000, 30000, {}, 0}}, 70);
    // Dated exactly at until, so it is left out.
    invoice(1, "Satış Faturası", "2026-04-01T00:00:00", {{2, 1000, 999900, {}, 0}}, 0); // later
    // Customer 2 has only a credit.
    document(2, "Tahsilat", "TH2", "2026-03-01T10:00:00", 0, 5000); // owes nothing
    // until is 2026-04-01T00:00:00, the exclusive end of March 31st.
    const std::string until = dayRange(day("2026-03-31"), day("2026-03-31"))->until;

    const auto rows = documents().dueBalances(CustomerScope{0, 1}, "", until);
    ASSERT_EQ(rows.size(), 1u);
    // 1000 + 500 − 600 + 300 = 1200 lira.
    EXPECT_EQ(rows[0].balanceCents, 100000 + 50000 - 60000 + 30000);
    // The collection of 600 pays the January debt first, leaving 400 of it overdue.
    EXPECT_EQ(rows[0].overdueCents, 40000);
    // April 20th is 20 days after March 31st, so its 500 falls within 30 days; June 9th is 70 days
    // away and counts as later.
    EXPECT_EQ(rows[0].within30Cents, 50000);
    EXPECT_EQ(rows[0].within60Cents, 0);
    EXPECT_EQ(rows[0].laterCents, 30000);
    // Customer 2 owes nothing and gets no row, and the salesperson filter drops customer 1.
    EXPECT_TRUE(documents().dueBalances(CustomerScope{2, 0}, "", until).empty());
    EXPECT_TRUE(documents().dueBalances(CustomerScope{0, 1}, "AYŞE DEMİR", until).empty());

    const auto summary = documents().summary(1, until);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->balanceCents, rows[0].balanceCents);
    // The three invoices and the collection up to until; the April invoice is not among them.
    EXPECT_EQ(summary->recent.size(), 4u);
    EXPECT_EQ(summary->recent.back().datedAt, "2026-03-31T23:59:59") << "oldest first";
    // An unknown customer has no summary.
    EXPECT_FALSE(documents().summary(999999, until));
}

} // namespace
} // namespace varnel::store
