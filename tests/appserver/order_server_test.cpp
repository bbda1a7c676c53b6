// Basket marks and deletions, the order dialog's lists and SiparisKaydet, from the real client
// to the real server on loopback; several clients at once where it matters.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <barrier>
#include <set>
#include <thread>

using namespace varnel;

namespace {

// Each test gets its own demo store with a server started on it, and two signed-in sessions:
// m_dealer on m_connection and m_otherDealer, signed in as a different account, on
// m_otherConnection.
class OrderServerTest : public ::testing::Test {
protected:
    // The server is started on the store's path, so the store must exist first; each connection is
    // pointed at the server before it signs in.
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = test::startTestServer(m_db->path());
        m_connection = std::make_unique<ServerConnection>();
        test::pointAt(*m_connection, *m_server);
        m_dealer = test::signInAs(*m_connection, "BAYI");
        test::pointAt(m_otherConnection, *m_server);
        m_otherDealer = test::signInAs(m_otherConnection, "BAYI4");
        // The store file is opened directly rather than through the server, to count customer 1's
        // demo orders so that storedOrders can skip them later.
        m_demoOrders = store::openStores(m_db->path())->orders.orders(1).size();
    }

    // Another connection of the signed-in dealer.
    std::unique_ptr<ServerConnection> connect() const { return m_connection->copy(); }

    // Every client built here shares m_connection and so speaks with the session of m_dealer.
    TServerMethods1Client client() { return TServerMethods1Client(*m_connection); }

    // Puts parts first…last into customer 1's basket and answers their SIRANO in order.
    std::vector<std::int32_t> fill(std::int32_t first, std::int32_t last) {
        // Each part is added with quantity part % 5 + 1 (so 1 to 5) and unit price 10.5 × part,
        // and every SepetEkle2 must answer 1.
        TServerMethods1Client c = client();
        for (std::int32_t part = first; part <= last; ++part)
            EXPECT_EQ(c.SepetEkle2(m_dealer, 1, part, "", "", part % 5 + 1, 20, 10.5 * part, 10,
                                   m_dealer.FSirano, 0, 5, 0, 0),
                      1);
        std::vector<std::int32_t> lines;
        // The whole basket is read back and only rows whose STOKNO lies in first…last are kept, so
        // lines added before, such as part 100 in the two-server test, are left out; the numbers
        // come in the table's row order.
        const DataTable t = c.SepetVer2(1);
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            const auto part = t.integer(r, t.requireColumn("STOKNO"));
            if (part >= first && part <= last)
                lines.push_back(static_cast<std::int32_t>(t.integer(r, t.requireColumn("SIRANO"))));
        }
        return lines;
    }

    // Saves an order for customer 1: Kargo ile, Alıcı Ödemeli, the second ŞEHİR İÇİ KURYE.
    static bool order(ServerConnection &connection, const TSonucBilgisi &session,
                      std::int32_t kargo = 1, std::int32_t kargoyeni = 5) {
        // The defaults match each other; passing kargo 2 with kargoyeni 5 gives a company of
        // another cargo kind, which the server refuses.
        return TServerMethods1Client(connection)
            .SiparisKaydet(session, 1, 3, kargo, "Öğlene kadar.\nArka kapı.", session.FSirano,
                           kargoyeni);
    }

    // The orders of customer 1 the test placed, after the demo's.
    std::vector<store::Order> storedOrders() const {
        auto orders = store::openStores(m_db->path())->orders.orders(1);
        // Relies on the test's orders coming after the demo's in orders(1), so dropping the first
        // m_demoOrders leaves only the new ones.
        orders.erase(orders.begin(), orders.begin() + static_cast<std::ptrdiff_t>(m_demoOrders));
        return orders;
    }

    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    std::unique_ptr<ServerConnection> m_connection;
    // m_otherConnection is held by value, unlike m_connection, and is only pointed at the server
    // in SetUp.
    TSonucBilgisi m_dealer, m_otherDealer;
    ServerConnection m_otherConnection;
    std::size_t m_demoOrders = 0;
};

// Reads one column as integers, one value per row in row order.
std::vector<std::int64_t> integers(const DataTable &t, const char *column) {
    std::vector<std::int64_t> values;
    for (std::size_t r = 0; r < t.rowCount(); ++r)
        values.push_back(t.integer(r, t.requireColumn(column)));
    return values;
}

} // namespace

TEST_F(OrderServerTest, ListsTravelWithTheirColumnsInTheirOrder) {
    TServerMethods1Client c = client();
    const struct {
        const char *method;
        DataTable table;
        std::vector<std::pair<std::string, ColumnType>> columns;
        // Only the first two columns are compared, read as an integer and a text, whatever the
        // table's own column names are.
        std::vector<std::pair<std::int64_t, std::string>> rows; // values 0 and 1 by position
    } cases[] = {
        {"TeslimVer",
         c.TeslimVer(),
         {{"ID", ColumnType::Int32}, {"ADI", ColumnType::String}},
         {{1, "Gel Al"}, {2, "Adrese Teslim"}, {3, "Kargo ile"}}},
        {"KargoVer",
         c.KargoVer(),
         {{"ID", ColumnType::Int32}, {"ADI", ColumnType::String}},
         {{1, "Alıcı Ödemeli"}, {2, "Gönderici Ödemeli"}, {3, "Anlaşmalı Kargo"}}},
        {"KargolarVer(1)",
         c.KargolarVer(1),
         {{"SIRANO", ColumnType::Int32}, {"ADI", ColumnType::String}, {"UYARI", ColumnType::String}},
         {{1, "ARAS KARGO"},
          {2, "YURTİÇİ KARGO"},
          {3, "MNG KARGO"},
          {4, "ŞEHİR İÇİ KURYE"},
          {5, "ŞEHİR İÇİ KURYE"}}},
        {"KargolarVer(unknown)",
         c.KargolarVer(77),
         {{"SIRANO", ColumnType::Int32}, {"ADI", ColumnType::String}, {"UYARI", ColumnType::String}},
         {}},
    };
    // The names and types of the columns are checked in their order before the rows, so a
    // reordered or retyped column fails even when the values match.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.method);
        std::vector<std::pair<std::string, ColumnType>> columns;
        for (const TableColumn &column : k.table.columns())
            columns.emplace_back(column.name, column.type);
        EXPECT_EQ(columns, k.columns);
        std::vector<std::pair<std::int64_t, std::string>> rows;
        for (std::size_t r = 0; r < k.table.rowCount(); ++r)
            rows.emplace_back(k.table.integer(r, 0), k.table.text(r, 1));
        EXPECT_EQ(rows, k.rows);
    }
    // The two couriers of one name differ in their warning too.
    const DataTable companies = c.KargolarVer(1);
    // Row 1 is YURTİÇİ KARGO, whose warning is empty.
    EXPECT_EQ(companies.text(1, 2), "");
    // Rows 3 and 4 hold the two companies with the same name, SIRANO 4 and 5.
    EXPECT_NE(companies.text(3, 2), companies.text(4, 2));

    EXPECT_EQ(c.CariVadeGunGecmismiBul(1),
              "Vadesi geçmiş 12.450,75 TL borcunuz bulunmaktadır. (45 gün)");
    // Customer 2 has no overdue debt, so the answer is an empty text, not an error.
    EXPECT_EQ(c.CariVadeGunGecmismiBul(2), "");
}

TEST_F(OrderServerTest, MarksAndDeletionsAnswerAsDocumented) {
    const std::vector<std::int32_t> lines = fill(1, 4);
    ASSERT_EQ(lines.size(), 4u);
    TServerMethods1Client c = client();

    // Lines start marked 1, as the expected SEC values show: lines[1] goes to 0, and lines[2] goes
    // to 0 and back to 1, giving {1, 0, 1, 1}.
    c.SepetSecimGuncelle(lines[1], 0);
    c.SepetSecimGuncelle(lines[2], 0);
    c.SepetSecimGuncelle(lines[2], 1);
    c.SepetSecimGuncelle(lines[3] + 1000, 0); // unknown line: no error, no change
    EXPECT_EQ(integers(c.SepetVer2(1), "SEC"), (std::vector<std::int64_t>{1, 0, 1, 1}));
    // Only 0 and 1 are accepted; 2 and -1 throw ServerError, and the check below shows the marks
    // did not change.
    for (std::int32_t secim : {2, -1}) {
        SCOPED_TRACE(secim);
        EXPECT_THROW(c.SepetSecimGuncelle(lines[0], secim), ServerError);
    }
    EXPECT_EQ(integers(c.SepetVer2(1), "SEC"), (std::vector<std::int64_t>{1, 0, 1, 1}));

    ServerConnection *dealer = m_connection.get();
    // The order of the cases matters: the other dealer tries lines[0] while it still exists, so
    // its 0 is a refusal and not an absent line, and the last case repeats a deletion that has
    // already succeeded.
    const struct {
        const char *name;
        ServerConnection *connection;
        std::optional<TSonucBilgisi> session;
        std::int32_t line;
        std::int32_t answer;
    } deletions[] = {
        {"another customer's dealer", &m_otherConnection, m_otherDealer, lines[0], 0},
        {"unknown line", dealer, m_dealer, lines[3] + 1000, 0},
        {"own line", dealer, m_dealer, lines[0], 1},
        {"the same line again", dealer, m_dealer, lines[0], 0},
    };
    for (const auto &d : deletions) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(TServerMethods1Client(*d.connection)
                      .SepetSatirSil(d.session, d.line, "0 986 494 123-FREN BALATASI"),
                  d.answer);
    }
    // Only lines[0] was removed, and the remaining lines keep their order.
    EXPECT_EQ(integers(c.SepetVer2(1), "SIRANO"),
              (std::vector<std::int64_t>{lines[1], lines[2], lines[3]}));

    ServerConnection salesperson;
    test::pointAt(salesperson, *m_server);
    const TSonucBilgisi salespersonWithoutCustomer = test::signInAs(salesperson, "SATICI");
    // Clearing answers 1 even for a basket that is already empty; a session that names no customer
    // gets 0.
    const struct {
        const char *name;
        ServerConnection *connection;
        std::optional<TSonucBilgisi> session;
        std::int32_t answer;
    } clears[] = {
        {"a salesperson's session names no customer", &salesperson, salespersonWithoutCustomer, 0},
        {"another dealer's own empty basket", &m_otherConnection, m_otherDealer, 1},
        {"own basket", dealer, m_dealer, 1},
        {"own basket, now empty", dealer, m_dealer, 1},
    };
    for (const auto &k : clears) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(TServerMethods1Client(*k.connection).SepetHepsiniSil(k.session), k.answer);
        // After a clear through another session, customer 1's basket must still hold its 3 lines.
        if (k.connection != dealer) {
            EXPECT_EQ(c.SepetVer2(1).rowCount(), 3u);
        }
    }
    EXPECT_EQ(c.SepetVer2(1).rowCount(), 0u);
}

TEST_F(OrderServerTest, SiparisKaydetOrdersTheMarkedLinesOnce) {
    const std::vector<std::int32_t> lines = fill(1, 3);
    TServerMethods1Client c = client();
    // lines[1] is unmarked, so the order must take only lines[0] and lines[2].
    c.SepetSecimGuncelle(lines[1], 0);

    EXPECT_FALSE(order(*m_connection, m_dealer, 2, 5)) << "company of another cargo kind";
    EXPECT_FALSE(order(m_otherConnection, m_otherDealer)) << "another customer's dealer";
    // Both refused calls leave the basket whole and store no order.
    EXPECT_EQ(c.SepetVer2(1).rowCount(), 3u);
    EXPECT_TRUE(storedOrders().empty());

    EXPECT_TRUE(order(*m_connection, m_dealer));
    // Only the unmarked line stays behind after the order.
    EXPECT_EQ(integers(c.SepetVer2(1), "SIRANO"), (std::vector<std::int64_t>{lines[1]}));
    // A second call finds no marked line left and answers false instead of making an empty order.
    EXPECT_FALSE(order(*m_connection, m_dealer)) << "nothing marked any more";

    const auto orders = storedOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cargoCompany, 5);
    EXPECT_EQ(orders[0].note, "Öğlene kadar.\nArka kapı.");
    std::vector<std::int32_t> ordered;
    for (const store::OrderLine &line : orders[0].lines)
        ordered.push_back(line.basketLine);
    EXPECT_EQ(ordered, (std::vector<std::int32_t>{lines[0], lines[2]}));
}

// The order names the lines and the grand total the user confirmed: the server orders exactly
// those or nothing, so that a mark reaching it after the confirmation cannot change the order.
TEST_F(OrderServerTest, AnOrderIsPlacedOnlyForTheLinesAndTotalTheUserConfirmed) {
    const std::vector<std::int32_t> lines = fill(1, 3);
    // Each amount is rounded to whole kuruş before summing, e.g. a TUTAR of 31.50 adds 3150.
    std::int64_t total = 0; // kuruş: Σ TUTAR − Σ INDIRIMTUTAR + Σ VERGITUTARI
    const DataTable basket = client().SepetVer2(1);
    for (std::size_t r = 0; r < basket.rowCount(); ++r)
        for (const auto &[column, sign] : {std::pair{"TUTAR", 1}, {"INDIRIMTUTAR", -1}, {"VERGITUTARI", 1}})
            total += sign * std::llround(basket.number(r, basket.requireColumn(column)) * 100);
    // Joins numbers with commas and no spaces, e.g. {4, 7, 9} gives "4,7,9".
    const auto list = [](std::initializer_list<std::int32_t> numbers) {
        std::string text;
        for (const std::int32_t n : numbers)
            text += (text.empty() ? "" : ",") + std::to_string(n);
        return text;
    };
    const std::string all = list({lines[0], lines[1], lines[2]});
    const std::string lineField(kOrderLinesField), totalField(kOrderTotalField);
    const std::string changed(store::kBasketChanged);
    const struct {
        const char *name;
        ServerConnection::Headers headers;
        std::string refusal; // empty: a malformed request, refused with its own text
    } refused[] = {
        {"a marked line not confirmed", {{lineField, list({lines[0], lines[1]})}, {totalField, std::to_string(total)}}, changed},
        {"a confirmed line no longer marked", {{lineField, all + ",999999"}, {totalField, std::to_string(total)}}, changed},
        {"another total", {{lineField, all}, {totalField, std::to_string(total + 1)}}, changed},
        {"lines without a total", {{lineField, all}}, ""},
        {"a total without lines", {{totalField, std::to_string(total)}}, ""},
        {"lines not numbers", {{lineField, "1;2"}, {totalField, std::to_string(total)}}, ""},
        {"a negative total", {{lineField, all}, {totalField, "-5"}}, ""},
        {"a total in lira", {{lineField, all}, {totalField, "12,50"}}, ""},
    };
    for (const auto &c : refused) {
        // The headers apply to the next call only, so each case sets its own before ordering.
        m_connection->setNextCallHeaders(c.headers);
        try {
            // Any return, true or false, counts as a failure; a refusal must come as a thrown
            // ServerError.
            order(*m_connection, m_dealer);
            ADD_FAILURE() << c.name << ": ordered";
        } catch (const ServerError &e) {
            if (!c.refusal.empty()) {
                EXPECT_EQ(e.what(), c.refusal) << c.name;
            }
        }
        // After every refusal no order exists and all three lines are still in the basket.
        EXPECT_TRUE(storedOrders().empty()) << c.name;
        EXPECT_EQ(client().SepetVer2(1).rowCount(), 3u) << c.name;
    }

    m_connection->setNextCallHeaders({{lineField, all}, {totalField, std::to_string(total)}});
    EXPECT_TRUE(order(*m_connection, m_dealer));
    const auto orders = storedOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].lines.size(), 3u);
    // The stored gross, discount and VAT are in the same kuruş unit as the confirmed total.
    EXPECT_EQ(orders[0].gross - orders[0].discount + orders[0].vat, total);
}

TEST_F(OrderServerTest, TwoClientsMarkingAndDeletingLeaveEveryLineOnceOrGone) {
    const std::vector<std::int32_t> lines = fill(1, 40);
    ASSERT_EQ(lines.size(), 40u);
    // Both clients try to delete every fourth line; at the end both write the same marks.
    const auto doomed = [](std::size_t i) { return i % 4 == 0; };
    const auto finalMark = [](std::size_t i) { return i % 3 == 0 ? 0 : 1; };
    std::vector<std::atomic<int>> deletedAnswers(lines.size());
    std::atomic<int> doubledSnapshots{0};
    std::barrier sync(2);

    const auto work = [&](int t) {
        auto connection = connect();
        TServerMethods1Client c(*connection);
        for (int round = 0; round < 12; ++round) {
            for (std::size_t k = 0; k < lines.size(); ++k) {
                // The two clients walk the lines in opposite directions.
                const std::size_t i = t == 0 ? k : lines.size() - 1 - k;
                // The mark depends on round, thread and line, so the two threads keep writing
                // opposite marks to the same line.
                c.SepetSecimGuncelle(lines[i], (round + t + static_cast<int>(i)) % 2);
                // Deletions happen mid-run only when k % 7 matches round % 7, spreading them over
                // the rounds.
                if (doomed(i) && k % 7 == static_cast<std::size_t>(round % 7))
                    deletedAnswers[i] += c.SepetSatirSil(m_dealer, lines[i], "X");
            }
            // A snapshot taken while the other thread writes must never show a SIRANO or STOKNO
            // twice.
            const DataTable snapshot = c.SepetVer2(1);
            const auto numbers = integers(snapshot, "SIRANO");
            const auto parts = integers(snapshot, "STOKNO");
            if (std::set(numbers.begin(), numbers.end()).size() != numbers.size() ||
                std::set(parts.begin(), parts.end()).size() != parts.size())
                ++doubledSnapshots;
        }
        // Deletes any doomed line that is still there; a line already gone answers 0, so each
        // total stays 1.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (doomed(i))
                deletedAnswers[i] += c.SepetSatirSil(m_dealer, lines[i], "X");
        // Both threads finish all racing writes and deletions before either writes its final
        // marks; both write the same values, so the final result does not depend on which thread
        // wins.
        sync.arrive_and_wait();
        for (std::size_t i = 0; i < lines.size(); ++i)
            c.SepetSecimGuncelle(lines[i], finalMark(i));
    };
    // Thread 1 runs on a new thread and thread 0 on the test's own thread, each with its own
    // connection from connect().
    std::thread other(work, 1);
    work(0);
    other.join();

    EXPECT_EQ(doubledSnapshots, 0);
    const DataTable basket = client().SepetVer2(1);
    std::vector<std::int64_t> expectedLines, expectedMarks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(deletedAnswers[i], doomed(i) ? 1 : 0) << "line " << lines[i];
        if (!doomed(i)) {
            expectedLines.push_back(lines[i]);
            expectedMarks.push_back(finalMark(i));
        }
    }
    EXPECT_EQ(integers(basket, "SIRANO"), expectedLines);
    EXPECT_EQ(integers(basket, "SEC"), expectedMarks);
}

// Two servers over one store, as behind a load balancer: the dealer's token works on both, and
// the two orders race through different servers.
TEST_F(OrderServerTest, TwoClientsOnTwoServersOrderingOneBasketMakeOneOrder) {
    // A second server opened on the same store file.
    const auto second = test::startTestServer(m_db->path());
    // A line that stays unmarked throughout and so is never ordered.
    const std::int32_t kept = fill(100, 100).at(0);
    client().SepetSecimGuncelle(kept, 0);
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // Each round adds 15 marked lines of parts 1 to 15; the previous round's lines were
        // already ordered and are gone, so fill returns only the new ones.
        ASSERT_EQ(fill(1, 15).size(), 15u);
        // A new barrier each round releases both threads at once, so the two orders overlap as
        // much as possible.
        std::barrier start(2);
        std::atomic<int> saved{0};
        const auto place = [&](const appserver::AppServer &server) {
            auto connection = connect();
            test::pointAt(*connection, server);
            start.arrive_and_wait();
            saved += order(*connection, m_dealer) ? 1 : 0;
        };
        std::thread other([&] { place(*second); });
        place(*m_server);
        other.join();
        // Exactly one of the two servers saves the order each round.
        EXPECT_EQ(saved, 1);
        EXPECT_EQ(integers(client().SepetVer2(1), "SIRANO"), (std::vector<std::int64_t>{kept}));
    }
    const auto orders = storedOrders();
    // One order per round, each with all 15 lines, and none with the kept line.
    ASSERT_EQ(orders.size(), static_cast<std::size_t>(kRounds));
    for (const store::Order &o : orders)
        EXPECT_EQ(o.lines.size(), 15u);
}
