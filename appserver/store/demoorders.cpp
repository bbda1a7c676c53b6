/*
 * Generates the demo database's order history: for each customer that has users it draws a random
 * batch of orders over recent months, each with a status, optional notes and distinct part lines
 * priced as the customer's basket would price them, then writes them into orders and order_lines.
 * OrderWriter's draw reads customers and users and builds every order in memory from one seeded
 * Random. It sorts them by placing time, and write then numbers and inserts them in that order.
 * The same seed and database give the same orders, but their dates count back from today's local
 * date.
 */
#include "demoorders.h"

#include "catalogue.h"
#include "clock.h"
#include "demorandom.h"
#include "server/money.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

namespace {

// Each order is dated 1 to kDaysBack days before today, so today itself never gets one.
constexpr int kDaysBack = 120;          // orders over about the last four months
// Part ids 1 to kFixedParts get a 20% share of the picks in order(), on top of their chance in the
// full range.
constexpr std::int64_t kFixedParts = 6; // the documented parts, ordered more often

// Where an order stands, as the wholesaler's staff move it on; Beklemede is what a new order
// gets.
constexpr std::string_view kWaiting = "Beklemede";
// line() compares a status by value with kPartlyReady and kShipped to decide delivery, so changing
// this text changes both what is stored and how lines are delivered.
constexpr std::string_view kPartlyReady = "Parçalı Hazırlandı";
constexpr std::string_view kShipped = "Sevk Edildi";
// Statuses an order can have before anything is delivered; line() delivers nothing for any of
// them.
constexpr auto kEarlyStatuses =
    std::to_array<std::string_view>({kWaiting, "Alındı", "Görüldü", "Onaylandı", "Hazırlandı"});

// An order gets one of these with 55% chance; one entry holds a line break.
constexpr auto kPlacerNotes = std::to_array<std::string_view>({
    "Acil gönderilmesi rica olunur.",
    "Öğleden önce teslim edilirse sevinirim.",
    "Faturayı firmamıza kesiniz.\nİrsaliyeyi paketin içine koyunuz.",
    "Eksik ürün varsa parçalı gönderebilirsiniz.",
    "Kargo ücreti tarafımıza aittir.",
    "Cumartesi dükkan kapalıdır.",
    "Müşteri aracı serviste bekliyor, lütfen hızlandırın.",
});
// Only orders past Beklemede can get one, half of them.
constexpr auto kReceiverNotes = std::to_array<std::string_view>({
    "Stoktan karşılandı.",
    "Eksik kalemler tedarik sürecinde.",
    "Kargoya verildi.",
    "Ödeme vadesi 30 gündür.",
    "Fiyatlar kampanya dahilindedir.",
});
// Given to 20% of orders; another 10% get blanks instead.
constexpr auto kSalespersonNotes = std::to_array<std::string_view>({
    "Müşteriyle telefonda görüşüldü.",
    "Vade farkı uygulanmayacak.",
    "Bakiye kalemler gelince birlikte gönderilecek.",
    "Özel fiyat onaylandı.",
});

// The cargo companies of each cargo kind (schema 3's lists).
constexpr std::array<std::array<std::int64_t, 2>, 3> kCompaniesOfKind{{{1, 5}, {6, 8}, {9, 10}}};

// One order line, with quantities in thousandths of a unit (3 units are 3000) and prices in cents;
// amounts comes from lineAmounts and is what write() stores and sums into the header.
struct DemoLine {
    std::int64_t part = 0;
    std::string barcode, name;
    std::int64_t quantity = 0, delivered = 0, remaining = 0; // thousandths
    std::int64_t price = 0, firstPrice = 0;
    DiscountChain rates{};
    double vat = 0;
    bool campaign = false;
    LineAmounts amounts;
};

// An order before it has an id: write() numbers orders by their place in the vector draw()
// returns.
struct DemoOrder {
    std::int64_t customer = 0, placedBy = 0;
    std::string placedAt;
    std::int64_t deliveryKind = 0, cargoKind = 0, cargoCompany = 0;
    std::string_view status;
    std::string placerNote, receiverNote, salespersonNote; // empty: none
    std::vector<DemoLine> lines;
};

// A customer with the ids of its users; customers() gives every entry at least one user, which
// order() relies on when it picks the placer.
struct DemoCustomer {
    std::int64_t id = 0;
    double extraDiscount = 0;
    std::vector<std::int64_t> users;  // its dealers' users
    std::int64_t salespersonUser = 0; // 0: its salesperson has none
};

// Today's local date; the demo's orders lie before it, so the history reads as recent.
std::chrono::sys_days localToday() {
    // localtime_r fills the calendar fields of the local time zone; tm_year counts from 1900 and
    // tm_mon from 0, hence the offsets below.
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&t, &local);
    return std::chrono::sys_days(
        std::chrono::year_month_day(std::chrono::year(local.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(local.tm_mday))));
}

// Formats a day and a second of that day as YYYY-MM-DDTHH:MM:SS, e.g. second 30600 gives 08:30:00;
// the fixed width makes text order match time order.
std::string isoTime(std::chrono::sys_days day, std::int64_t secondOfDay) {
    const std::chrono::year_month_day ymd(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(secondOfDay / 3600),
                  int(secondOfDay / 60 % 60), int(secondOfDay % 60));
    return text;
}

class OrderWriter {
  public:
    // m_part is prepared once here and reused for every line that line() prices.
    OrderWriter(SqliteDatabase &db, std::size_t parts, std::uint64_t seed)
        : m_db(db), m_parts(static_cast<std::int64_t>(parts)),
          m_rnd(seed ^
                0x6F72646572730000ull), // its own stream: the rest of the demo stays as it was
          m_part(db.handle(), "SELECT part_no, name, list_price_cents, campaign_price_cents, "
                              "disc1, disc2, disc3, disc4, vat_rate FROM parts WHERE id = ?1") {}

    // Builds every order in memory before anything is written, so ids can follow placing time.
    std::vector<DemoOrder> draw() {
        const std::chrono::sys_days today = localToday();
        std::vector<DemoOrder> orders;
        for (const DemoCustomer &c : customers()) {
            // The documented dealers get a fuller history to show.
            const std::int64_t count = c.id <= 2 ? m_rnd.between(10, 18) : m_rnd.between(3, 20);
            for (std::int64_t i = 0; i < count; ++i)
                orders.push_back(order(c, today));
        }
        // Numbered in the order they were placed, as the wholesaler would have numbered them.
        std::stable_sort(orders.begin(), orders.end(), [](const DemoOrder &a, const DemoOrder &b) {
            // ISO times of equal width compare as text in time order; stable_sort keeps orders
            // placed in the same second in the order they were drawn, so the numbering stays the
            // same for a seed.
            return a.placedAt < b.placedAt;
        });
        return orders;
    }

    // Inserts the orders with ids 1, 2, … and their lines with basket numbers running on across
    // all orders; each header's totals are the sums of its lines' amounts.
    void write(const std::vector<DemoOrder> &orders) {
        SqliteStatement header(m_db.handle(), R"sql(
INSERT INTO orders (id, customer_id, placed_at, delivery_kind_id, cargo_kind_id, cargo_company_id,
                    placed_by, placer_note, receiver_note, status, gross_cents, discount_cents,
                    vat_cents, net_cents, salesperson_note)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)
)sql");
        SqliteStatement line(m_db.handle(), R"sql(
INSERT INTO order_lines (order_id, basket_line_id, part_id, barcode, part_name, quantity_milli,
                         unit_price_cents, disc1, disc2, disc3, disc4, vat_rate, placed_by,
                         campaign, gross_cents, discount_cents, net_unit_cents, net_cents,
                         vat_cents, total_cents, delivered_milli, remaining_milli,
                         first_price_cents)
VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19,
        ?20, ?21, ?22, ?23)
)sql");
        // Both counters only grow, so after the loop basketLine is the highest basket number given
        // out.
        std::int64_t id = 0, basketLine = 0;
        for (const DemoOrder &o : orders) {
            std::int64_t gross = 0, discount = 0, vat = 0, net = 0;
            for (const DemoLine &l : o.lines) {
                gross += l.amounts.grossCents;
                discount += l.amounts.discountCents;
                vat += l.amounts.vatCents;
                net += l.amounts.netCents;
            }
            header.bind(1, ++id).bind(2, o.customer).bind(3, o.placedAt).bind(4, o.deliveryKind);
            header.bind(5, o.cargoKind).bind(6, o.cargoCompany).bind(7, o.placedBy);
            header.bind(8, o.placerNote).bind(9, o.receiverNote).bind(10, o.status);
            header.bind(11, gross).bind(12, discount).bind(13, vat).bind(14, net);
            header.bind(15, o.salespersonNote).run();
            for (const DemoLine &l : o.lines) {
                line.bind(1, id).bind(2, ++basketLine).bind(3, l.part).bind(4, l.barcode);
                line.bind(5, l.name).bind(6, l.quantity).bind(7, l.price);
                // The four discount rates fill parameters 8 to 11 in order.
                for (int r = 0; r < 4; ++r)
                    line.bind(8 + r, l.rates[static_cast<std::size_t>(r)]);
                // Each line records the order's placer as its own placer.
                line.bind(12, l.vat).bind(13, o.placedBy).bind(14, l.campaign ? 1 : 0);
                line.bind(15, l.amounts.grossCents).bind(16, l.amounts.discountCents);
                line.bind(17, l.amounts.netUnitCents).bind(18, l.amounts.netCents);
                line.bind(19, l.amounts.vatCents).bind(20, l.amounts.totalCents);
                line.bind(21, l.delivered).bind(22, l.remaining).bind(23, l.firstPrice);
                line.run();
            }
        }
        // The ordered lines once had these basket numbers; new basket lines come after them.
        m_db.exec("DELETE FROM sqlite_sequence WHERE name = 'basket_lines'");
        // Deleting first lets this insert work whether or not a sequence row already existed; e.g.
        // 250 lines leave the counter at 250, so the next basket line gets 251.
        SqliteStatement(m_db.handle(), "INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)")
            .bind(1, "basket_lines")
            .bind(2, basketLine)
            .run();
    }

  private:
    // Only customers with at least one user come back, because the query joins users; each entry
    // lists its users in id order.
    std::vector<DemoCustomer> customers() {
        // Maps a salesperson id to the lowest id of a user belonging to it: rows arrive in user id
        // order and emplace keeps the first.
        std::map<std::int64_t, std::int64_t> salespersonUser;
        {
            SqliteStatement st(m_db.handle(), "SELECT id, salesperson_id FROM users "
                                              "WHERE salesperson_id IS NOT NULL ORDER BY id");
            while (st.step())
                salespersonUser.emplace(st.integer(1), st.integer(0));
        }
        std::vector<DemoCustomer> out;
        SqliteStatement st(m_db.handle(), R"sql(
SELECT c.id, c.extra_discount, c.salesperson_id, u.id
FROM customers c JOIN users u ON u.customer_id = c.id
ORDER BY c.id, u.id
)sql");
        while (st.step()) {
            // Rows arrive grouped by customer, so a new id starts a new entry and every further
            // row only adds a user.
            if (out.empty() || out.back().id != st.integer(0)) {
                DemoCustomer &c = out.emplace_back();
                c.id = st.integer(0);
                c.extraDiscount = st.number(1);
                // A customer without a salesperson, or whose salesperson has no user, keeps
                // salespersonUser 0.
                if (const auto found = salespersonUser.find(st.integer(2));
                    !st.isNull(2) && found != salespersonUser.end())
                    c.salespersonUser = found->second;
            }
            out.back().users.push_back(st.integer(3));
        }
        return out;
    }

    DemoOrder order(const DemoCustomer &c, std::chrono::sys_days today) {
        DemoOrder o;
        o.customer = c.id;
        const std::int64_t daysBack = m_rnd.between(1, kDaysBack);
        o.placedAt =
            isoTime(today - std::chrono::days(daysBack), m_rnd.between(8 * 3600, 19 * 3600 - 1));
        // For a customer whose salesperson has a user, about a quarter of its orders are placed by
        // that user; otherwise one of the customer's own users is drawn.
        o.placedBy =
            c.salespersonUser != 0 && m_rnd.percent(25)
                ? c.salespersonUser
                : c.users[static_cast<std::size_t>(m_rnd.below(std::int64_t(c.users.size())))];
        // Delivery and cargo kinds are ids 1 to 3; the cargo company is then drawn from that
        // kind's inclusive id range.
        o.deliveryKind = m_rnd.between(1, 3);
        o.cargoKind = m_rnd.between(1, 3);
        const auto &companies = kCompaniesOfKind[static_cast<std::size_t>(o.cargoKind - 1)];
        o.cargoCompany = m_rnd.between(companies[0], companies[1]);

        // Older orders have mostly gone out; recent ones are still being handled.
        const std::int64_t s = m_rnd.below(100);
        // s is drawn for every order; for 4 to 20 days back it gives 30% early, 35% partly ready
        // and 35% shipped, beyond that 25% partly ready and 75% shipped.
        if (daysBack <= 3)
            o.status = m_rnd.pick(kEarlyStatuses);
        else if (daysBack <= 20)
            o.status = s < 30 ? m_rnd.pick(kEarlyStatuses) : s < 65 ? kPartlyReady : kShipped;
        else
            o.status = s < 25 ? kPartlyReady : kShipped;

        if (m_rnd.percent(55))
            o.placerNote = m_rnd.pick(kPlacerNotes);
        // A waiting order has not been handled yet, so it never carries a receiver note.
        if (o.status != kWaiting && m_rnd.percent(50))
            o.receiverNote = m_rnd.pick(kReceiverNotes);
        const std::int64_t n = m_rnd.below(100);
        if (n < 20)
            o.salespersonNote = m_rnd.pick(kSalespersonNotes);
        else if (n < 30)
            o.salespersonNote = "   "; // blanks, which the client shows as no note

        // Capping at m_parts lets the loop below, which rejects repeated parts, find enough
        // distinct parts to end.
        const std::int64_t lineCount = std::min<std::int64_t>(m_rnd.between(1, 8), m_parts);
        while (static_cast<std::int64_t>(o.lines.size()) < lineCount) {
            // About 20% of picks come from the documented parts; a part already in the order is
            // drawn again.
            const std::int64_t part =
                m_rnd.percent(20) ? m_rnd.between(1, kFixedParts) : m_rnd.between(1, m_parts);
            if (std::none_of(o.lines.begin(), o.lines.end(),
                             [part](const DemoLine &l) { return l.part == part; }))
                o.lines.push_back(line(part, c, o.status));
        }
        return o;
    }

    // A line as a dealer's basket would have priced it, delivered as far as the order's status
    // says.
    DemoLine line(std::int64_t part, const DemoCustomer &c, std::string_view status) {
        DemoLine l;
        l.part = part;
        // The part row is read and priced, then m_part is reset so it can be bound again for the
        // next line.
        m_part.bind(1, part);
        m_part.step();
        l.barcode = m_part.text(0);
        l.name = m_part.text(1);
        const PartPrice price =
            partPrice(m_part.integer(2), m_part.integer(3),
                      {m_part.number(4), m_part.number(5), m_part.number(6), m_part.number(7)},
                      c.extraDiscount, m_part.number(8));
        m_part.reset();
        // firstPrice keeps the price as ordered, even when price is cut further down.
        l.firstPrice = l.price = price.baseCents;
        l.rates = price.rates;
        l.vat = price.vatRate;
        l.campaign = price.campaign;

        enum class Delivery { None, Partly, Full, ClosedShort };
        Delivery d = Delivery::None;
        // Partly ready gives 40% full, 35% partly and 25% nothing; shipped gives 80% full, 15%
        // partly and 5% closed short; any other status delivers nothing.
        const std::int64_t r = m_rnd.below(100);
        if (status == kPartlyReady)
            d = r < 40 ? Delivery::Full : r < 75 ? Delivery::Partly : Delivery::None;
        else if (status == kShipped)
            d = r < 80 ? Delivery::Full : r < 95 ? Delivery::Partly : Delivery::ClosedShort;
        // Partly and closed-short lines take at least 2 units so that between(1, units - 1) has a
        // range; other lines are mostly 1 to 10 units, sometimes 11 to 50.
        const std::int64_t units = d == Delivery::Partly || d == Delivery::ClosedShort
                                       ? m_rnd.between(2, 12)
                                   : m_rnd.percent(10) ? m_rnd.between(11, 50)
                                                       : m_rnd.between(1, 10);
        l.quantity = units * 1000;
        // E.g. 5 units delivered partly give 1 to 4 delivered, so 5000 ordered and 3000 delivered
        // leave 2000 remaining.
        const std::int64_t delivered = d == Delivery::Full   ? units
                                       : d == Delivery::None ? 0
                                                             : m_rnd.between(1, units - 1);
        l.delivered = delivered * 1000;
        // A closed-short line has nothing remaining even though fewer units were delivered than
        // ordered.
        l.remaining = d == Delivery::ClosedShort ? 0 : l.quantity - l.delivered;
        // A few open balances were repriced by a salesperson since they were ordered.
        if (l.remaining > 0 && m_rnd.percent(5))
            l.price = l.price * 9 / 10;
        // Amounts follow the price after any repricing, not firstPrice.
        l.amounts = lineAmounts(l.price, l.quantity, l.rates, l.vat);
        return l;
    }

    SqliteDatabase &m_db;
    std::int64_t m_parts;
    Random m_rnd;
    SqliteStatement m_part;
};

} // namespace

// Draws the whole history first, then writes it through the same writer and database.
void writeDemoOrders(SqliteDatabase &db, std::size_t parts, std::uint64_t seed) {
    OrderWriter writer(db, parts, seed);
    writer.write(writer.draw());
}

} // namespace varnel::store
