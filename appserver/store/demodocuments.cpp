/*
 * Fills the demo database with a year of account documents for every customer that has a user:
 * sales and return invoices with their lines, collections with their payment items and card
 * records, payments and transfers. writeDemoDocuments loads those customers and hands each to one
 * DocumentWriter, which keeps prepared statements and reuses them through bind and run. Document,
 * invoice, collection and card counters carry on from one customer to the next, while the running
 * balance is reset for each customer. That balance steers which kind of document comes next. The
 * same seed always gives the same documents.
 */
#include "demodocuments.h"

#include "demorandom.h"

#include "server/money.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace varnel::store {

namespace {

using namespace std::chrono;

// The demo year: documents from this day on, for 365 days.
constexpr sys_days kYearStart = sys_days{2025y / December / 1};
constexpr int kYearDays = 365;
constexpr std::int64_t kFirstCardSerial = 10001;

constexpr auto kDueDays = std::to_array<std::int64_t>({0, 30, 30, 45, 60, 90});
constexpr auto kCardHolders = std::to_array<std::string_view>({
    "AHMET ÖZTÜRK", "GÜLŞEN KAYA", "İSMAİL ÇELİK", "ŞÜKRÜ DOĞAN", "AYŞEGÜL YILDIZ", "ÖMER KOÇ",
});
constexpr auto kCardPrefixes = std::to_array<std::string_view>({"4543 60", "5400 61", "4921 18"});
constexpr auto kInstallments = std::to_array<std::int64_t>({1, 1, 1, 3, 6});

// Formats the instant as year-month-dayThh:mm:ss straight from the system clock value, with no
// time zone conversion or suffix.
std::string localTime(sys_seconds at) {
    const sys_days day = floor<days>(at);
    const year_month_day ymd{day};
    // The time of day is the distance from midnight of the same day, so hours stay within 0 to 23.
    const hh_mm_ss clock{at - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ld", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(clock.hours().count()),
                  long(clock.minutes().count()), long(clock.seconds().count()));
    return text;
}

// Pads the number to at least six digits after the prefix, e.g. ("SF", 42) gives "SF000042";
// larger numbers just get longer.
std::string numbered(std::string_view prefix, std::int64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(n));
    return std::string(prefix) + text;
}

struct Customer {
    std::int64_t id = 0;
    std::int64_t salesperson = 0; // 0: none
};

class DocumentWriter {
  public:
    // The seed is mixed with a constant so this stream differs from the one writeDemoDocuments
    // uses for per-customer counts.
    DocumentWriter(SqliteDatabase &db, std::size_t parts, std::uint64_t seed)
        : m_parts(static_cast<std::int64_t>(parts)), m_rnd(seed ^ 0xD0C5D0C5ull),
          m_part(db.handle(), "SELECT name, list_price_cents, campaign_price_cents, disc1, "
                              "disc2, disc3, disc4, vat_rate FROM parts WHERE id = ?1"),
          m_document(db.handle(),
                     "INSERT INTO account_documents (id, customer_id, kind, document_no, "
                     "dated_at, debit_cents, credit_cents, note, salesperson_id) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
          m_invoice(db.handle(), "INSERT INTO invoices (document_id, due_days, waybill_no, "
                                 "waybill_at, order_no, order_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          m_line(db.handle(),
                 "INSERT INTO invoice_lines (document_id, part_id, part_name, quantity_milli, "
                 "unit_price_cents, disc1, disc2, disc3, disc4, vat_rate, gross_cents, "
                 "discount_cents, net_unit_cents, net_cents, vat_cents, total_cents) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
          m_item(db.handle(), "INSERT INTO collection_items (document_id, means, due_at, "
                              "amount_cents, note, reference) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
          m_card(db.handle(),
                 "INSERT INTO card_payments (id, document_id, paid_at, amount_cents, "
                 "card_holder, masked_number, approval_code, installments) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)") {}

    // `count` documents spread evenly over the demo year, each at a random time of its slot's
    // working day; the fifth is a return so that every customer has one.
    void customer(const Customer &c, std::int64_t count) {
        // The balance is per customer; without this reset the previous customer's debt would
        // decide the next customer's documents.
        m_balance = 0;
        // Splits the year's seconds into equal slots, e.g. 60 documents give 31536000 / 60 =
        // 525600 seconds each; callers pass a positive count.
        const std::int64_t slot = std::int64_t{kYearDays} * 86400 / count;
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t start = i * slot;
            // The max keeps the bound at least 1 if count ever exceeds the seconds in a year.
            std::int64_t offset = start + m_rnd.below(std::max<std::int64_t>(slot, 1));
            // Into working hours: 08:00 to 18:59 of the day it fell on.
            offset = offset / 86400 * 86400 + 8 * 3600 + m_rnd.below(11 * 3600);
            const sys_seconds at = sys_seconds{kYearStart} + seconds{offset};
            const std::int64_t r = m_rnd.below(100);
            // The fifth document is the return, so a customer given fewer than five movements gets
            // none.
            if (i == 4)
                invoice(c, at, false);
            else if (r < 50 || m_balance <= 0)
                invoice(c, at, true);
            else if (r < 85)
                collection(c, at);
            else if (r < 95)
                payment(c, at);
            else
                transfer(c, at);
        }
    }

  private:
    // Ids come from a counter shared by all customers, and debit minus credit moves the current
    // customer's balance. A salesperson of 0, which the customer query makes from NULL, is stored
    // as NULL.
    std::int64_t addDocument(const Customer &c, std::string_view kind, const std::string &no,
                             const std::string &at, std::int64_t debit, std::int64_t credit,
                             std::string_view note) {
        const std::int64_t id = ++m_documents;
        m_document.bind(1, id).bind(2, c.id).bind(3, kind).bind(4, no).bind(5, at);
        m_document.bind(6, debit).bind(7, credit).bind(8, note);
        if (c.salesperson)
            m_document.bind(9, c.salesperson);
        else
            m_document.bindNull(9);
        m_document.run();
        m_balance += debit - credit;
        return id;
    }

    struct Line {
        std::int64_t part = 0;
        std::string name;
        std::int64_t quantity = 0;
        std::int64_t price = 0;
        DiscountChain rates{};
        double vat = 0;
        LineAmounts amounts;
    };

    Line randomLine(bool sale) {
        Line l;
        l.part = m_rnd.between(1, m_parts);
        m_part.bind(1, l.part);
        m_part.step();
        l.name = m_part.text(0);
        const std::int64_t campaign = m_part.integer(2);
        // A positive campaign price replaces the list price.
        l.price = campaign > 0 ? campaign : m_part.integer(1);
        l.rates = {m_part.number(3), m_part.number(4), m_part.number(5), m_part.number(6)};
        l.vat = m_part.number(7);
        // Resetting lets the same prepared query be bound again for the next line.
        m_part.reset();
        // Quantities are stored in thousandths: 1 to 12 units for sales, 1 to 2 for returns.
        l.quantity = m_rnd.between(1, sale ? 12 : 2) * 1000;
        l.amounts = lineAmounts(l.price, l.quantity, l.rates, l.vat);
        return l;
    }

    void invoice(const Customer &c, sys_seconds at, bool sale) {
        // Sales get 1 to 6 lines, returns 1 to 2.
        std::vector<Line> lines(static_cast<std::size_t>(m_rnd.between(1, sale ? 6 : 2)));
        std::int64_t total = 0;
        for (Line &l : lines) {
            l = randomLine(sale);
            total += l.amounts.totalCents;
        }
        // Lines are built first because the document row needs their total, and the invoice and
        // line rows then need that document's id.
        const std::string when = localTime(at);
        // One invoice number is shared by the invoice, its waybill and its order, e.g. SF000007,
        // İRS000007 and SİP000007.
        const std::int64_t n = ++m_invoices;
        const std::int64_t id =
            addDocument(c, sale ? "Satış Faturası" : "İade Faturası", numbered(sale ? "SF" : "İF", n),
                        when, sale ? total : 0, sale ? 0 : total,
                        sale ? "" : "Hatalı parça iadesi");
        // Only sales draw due days; returns are due at once.
        m_invoice.bind(1, id).bind(2, sale ? m_rnd.pick(kDueDays) : 0);
        m_invoice.bind(3, numbered("İRS", n)).bind(4, when);
        // When an order is recorded, it is dated 0 to 3 days before the invoice; otherwise the
        // order number is empty and its date NULL.
        if (sale && m_rnd.percent(60))
            m_invoice.bind(5, numbered("SİP", n)).bind(6, localTime(at - days{m_rnd.between(0, 3)}));
        else
            m_invoice.bind(5, "").bindNull(6);
        m_invoice.run();
        for (const Line &l : lines) {
            m_line.bind(1, id).bind(2, l.part).bind(3, l.name).bind(4, l.quantity).bind(5, l.price);
            for (int i = 0; i < 4; ++i)
                m_line.bind(6 + i, l.rates[static_cast<std::size_t>(i)]);
            m_line.bind(10, l.vat).bind(11, l.amounts.grossCents).bind(12, l.amounts.discountCents);
            m_line.bind(13, l.amounts.netUnitCents).bind(14, l.amounts.netCents);
            m_line.bind(15, l.amounts.vatCents).bind(16, l.amounts.totalCents);
            m_line.run();
        }
    }

    // Pays part of what is owed, in whole lira.
    std::int64_t collectedAmount() {
        // A floor of 50000 cents lets a collection happen even on a small balance, so it can take
        // the balance below zero.
        const std::int64_t owed = std::max<std::int64_t>(m_balance, 50000);
        // E.g. balance 123456 at 47% gives 5802432 / 100 = 58024, then 58024 / 100 * 100 = 58000,
        // and the result is never under 10000.
        return std::max<std::int64_t>(owed * m_rnd.between(30, 100) / 100 / 100 * 100, 10000);
    }

    void collection(const Customer &c, sys_seconds at) {
        const std::string when = localTime(at);
        const std::int64_t amount = collectedAmount();
        const std::int64_t n = ++m_collections;
        // The draw splits collections into 35% card, 25% cheques, 20% cash and 20% bank transfer.
        const std::int64_t kind = m_rnd.below(100);
        const std::int64_t id = addDocument(c, "Tahsilat", numbered("TH", n), when, 0, amount,
                                            kind < 35 ? "Sanal POS tahsilatı" : "");
        if (kind < 35) {
            item(id, "Kredi Kartı", when, amount, "", "");
            // Card record ids start at 10001 and rise across all customers.
            const std::int64_t serial = kFirstCardSerial + m_cards++;
            m_card.bind(1, serial).bind(2, id).bind(3, when).bind(4, amount);
            m_card.bind(5, m_rnd.pick(kCardHolders));
            // Builds the masked number from a prefix, a fixed mask and four random digits, with a
            // six-digit approval code drawn next.
            m_card.bind(6, std::string(m_rnd.pick(kCardPrefixes)) + "** **** " + m_rnd.digits(4));
            m_card.bind(7, m_rnd.digits(6)).bind(8, m_rnd.pick(kInstallments));
            m_card.run();
        } else if (kind < 60) {
            // Two cheques, the second for the rest.
            const std::int64_t first = amount / 2 / 100 * 100;
            // E.g. 58100 becomes 29000 and 29100; each cheque falls due 30 to 120 days later with
            // its own reference.
            for (const std::int64_t part : {first, amount - first})
                item(id, "Çek", localTime(at + days{m_rnd.between(30, 120)}), part,
                     "Müşteri çeki", "ÇEK-" + m_rnd.digits(7));
        } else {
            item(id, kind < 80 ? "Nakit" : "Havale/EFT", when, amount, "", "");
        }
    }

    void payment(const Customer &c, sys_seconds at) {
        const std::string when = localTime(at);
        // A payment to the customer of 500 to 5000 lira, booked as a debit, so it raises what the
        // customer owes.
        const std::int64_t amount = m_rnd.between(5, 50) * 10000;
        // Collections, payments and transfers draw from one counter, so TH, TD and VR numbers each
        // skip the values used by the others.
        const std::int64_t id = addDocument(c, "Tediye", numbered("TD", ++m_collections), when,
                                            amount, 0, "Fazla ödeme iadesi");
        item(id, m_rnd.percent(50) ? "Nakit" : "Havale/EFT", when, amount, "", "");
    }

    void transfer(const Customer &c, sys_seconds at) {
        // 50 to 1000 lira, booked as a debit or credit with even odds and with no payment items.
        const std::int64_t amount = m_rnd.between(1, 20) * 5000;
        const bool debit = m_rnd.percent(50);
        addDocument(c, "Virman", numbered("VR", ++m_collections), localTime(at),
                    debit ? amount : 0, debit ? 0 : amount, "Hesaplar arası virman");
    }

    void item(std::int64_t document, std::string_view means, const std::string &due,
              std::int64_t amount, std::string_view note, const std::string &reference) {
        m_item.bind(1, document).bind(2, means).bind(3, due).bind(4, amount).bind(5, note);
        m_item.bind(6, reference).run();
    }

    std::int64_t m_parts;
    Random m_rnd;
    SqliteStatement m_part, m_document, m_invoice, m_line, m_item, m_card;
    // These counters run across all customers, which keeps ids and document numbers unique for the
    // whole run.
    std::int64_t m_documents = 0, m_invoices = 0, m_collections = 0, m_cards = 0;
    std::int64_t m_balance = 0; // the current customer's
};

} // namespace

void writeDemoDocuments(SqliteDatabase &db, std::size_t parts, std::uint64_t seed,
                        const DemoStatement &statement) {
    // Rejects an oversized statement before anything is written.
    if (statement.movements > kMaxDemoMovements)
        throw StoreError("a demo statement has at most " + std::to_string(kMaxDemoMovements) +
                         " movements");
    std::vector<Customer> customers;
    {
        // Only customers that have a user get documents, in id order, and a missing salesperson
        // reads as 0. The block closes this query before the writer prepares its own.
        SqliteStatement st(db.handle(), "SELECT c.id, coalesce(c.salesperson_id, 0) FROM customers c "
                                        "WHERE EXISTS (SELECT 1 FROM users u "
                                        "WHERE u.customer_id = c.id) ORDER BY c.id");
        while (st.step())
            customers.push_back({st.integer(0), st.integer(1)});
    }
    DocumentWriter writer(db, parts, seed);
    // Counts come from their own stream, so a customer's count does not depend on how many draws
    // earlier customers' documents used.
    Random counts(seed ^ 0xC0047ull);
    for (const Customer &c : customers) {
        // A count is drawn for every customer even when it is replaced, so overriding the
        // statement customer leaves all other counts unchanged.
        const std::int64_t count = counts.between(40, 80);
        writer.customer(c, c.id == statement.customer && statement.movements > 0
                               ? static_cast<std::int64_t>(statement.movements)
                               : count);
    }
}

} // namespace varnel::store
