// Previous orders, their lines and footers, order movements and balances over the wire, as the
// client's order and balance windows call them, and the salespeople's balance changes.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace varnel;

namespace {

class PreviousOrdersServerTest : public ::testing::Test {
  protected:
    // Each test gets a fresh fixture, and so its own demo store and server. Balances changed in
    // one test never reach another.
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = test::startTestServer(m_db->path());
        // Each connection is pointed at the server before it signs in, because signInAs works
        // through the connection it is given.
        for (auto *c : {&m_bayi, &m_bayi4, &m_satici, &m_satici2})
            test::pointAt(*c, *m_server);
        // The sessions are kept so that calls taking a TSonucBilgisi can be passed them, or passed
        // copies with altered fields.
        m_bayiSession = test::signInAs(m_bayi, "BAYI");
        m_bayi4Session = test::signInAs(m_bayi4, "BAYI4");
        m_saticiSession = test::signInAs(m_satici, "SATICI");
        m_satici2Session = test::signInAs(m_satici2, "SATICI2");
    }

    // Reads the server's stores directly. These are the expected values that the answers over the
    // wire are compared with.
    store::Stores &stores() { return m_server->stores(); }

    // The first open balance of a customer: its order line (STOKHAR_NO) and order (IDNO).
    std::pair<std::int32_t, std::int32_t> balanceOf(std::int32_t customer) {
        // Row 0 is taken as "first", in the order that balances() returns its rows.
        const DataTable b = stores().orderLines.balances(customer);
        EXPECT_GT(b.rowCount(), 0u);
        return {static_cast<std::int32_t>(b.integer(0, b.requireColumn("STOKHAR_NO"))),
                static_cast<std::int32_t>(b.integer(0, b.requireColumn("IDNO")))};
    }

    // m_db is declared before m_server, so members are destroyed in reverse order: the server goes
    // first and the store file it uses outlives it.
    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_bayi, m_bayi4, m_satici, m_satici2;
    TSonucBilgisi m_bayiSession, m_bayi4Session, m_saticiSession, m_satici2Session;
};

} // namespace

// The tables arrive with the store's columns, types and values, for a dealer (whose 0 means its
// own customer) and for the salesperson who serves the customer.
TEST_F(PreviousOrdersServerTest, TheWindowsReadWhatTheStoreHolds) {
    // Customer 1's first open balance supplies the order whose lines and footer are asked for
    // below.
    const auto [line, order] = balanceOf(1);
    const auto details = stores().orders.footer(order).value().details;
    for (auto *connection : {&m_bayi, &m_satici}) {
        TServerMethods1Client client(*connection);
        // The dealer names customer 1 both as 0 and as 1; the salesperson names 1 both times.
        // Every pass therefore expects customer 1's data.
        for (std::int32_t carino : {connection == &m_bayi ? 0 : 1, 1}) {
            SCOPED_TRACE(std::string(connection == &m_bayi ? "BAYI" : "SATICI") + " naming " +
                         std::to_string(carino));
            // Each answer must equal the store's own table for customer 1, column for column and
            // value for value.
            EXPECT_EQ(client.OncekiSiparisler(carino), stores().orders.previousOrders(1));
            EXPECT_EQ(client.SiparisAyrintisi2(carino, order), stores().orderLines.lines(1, order));
            // The second argument is tried with both 0 and 1, and each is compared with the
            // store's movements for the same value.
            EXPECT_EQ(client.TumSiparislerVer(carino, 0), stores().orderLines.movements(1, 0));
            EXPECT_EQ(client.TumSiparislerVer(carino, 1), stores().orderLines.movements(1, 1));
            EXPECT_EQ(client.BakiyelerVer2(carino), stores().orderLines.balances(1));
        }
        // The footer is asked with carino 0 by both callers, and both must get the footer details
        // of customer 1's order.
        EXPECT_EQ(client.SiparisAytintisiDip(0, order), details);
    }
    // This keeps the comparisons above meaningful: if customer 1 had no previous orders, two empty
    // tables would compare equal and prove nothing.
    EXPECT_FALSE(TServerMethods1Client(m_bayi).OncekiSiparisler(1).empty());
}

TEST_F(PreviousOrdersServerTest, AFooterOfAnUnknownOrForeignOrderIsNull) {
    // own is an order of customer 1, which BAYI and SATICI act for. foreign is an order of
    // customer 2, which SATICI2 serves.
    const std::int32_t own = balanceOf(1).second, foreign = balanceOf(2).second;
    const struct {
        const char *name;
        ServerConnection &connection;
        std::int32_t carino, order;
        bool shown;
    } cases[] = {
        {"a dealer, its own order", m_bayi, 0, own, true},
        {"a dealer, another customer's order", m_bayi, 0, foreign, false},
        {"a dealer naming the other customer", m_bayi, 2, foreign, false},
        {"a dealer, an unknown order", m_bayi, 0, 99999999, false},
        {"a dealer, order 0", m_bayi, 0, 0, false},
        {"a salesperson, a served customer's order", m_satici, 0, own, true},
        {"a salesperson, a customer it does not serve", m_satici, 0, foreign, false},
        {"the other salesperson, its customer's order", m_satici2, 0, foreign, true},
    };
    // SCOPED_TRACE adds the case name to any failure reported inside this iteration.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only whether a footer comes back is checked here, not its content.
        EXPECT_EQ(
            TServerMethods1Client(c.connection).SiparisAytintisiDip(c.carino, c.order).has_value(),
            c.shown);
    }
}

// Every user kind closes and sets the balances of the customers it acts for (a dealer its own,
// a salesperson those it serves) and of no other; only kind 2 reprices. Every call answers the
// lines it changed and the client reads the change back.
TEST_F(PreviousOrdersServerTest, BalanceChangesFollowTheCallersKindAndCustomers) {
    const std::int32_t line1 = balanceOf(1).first, line2 = balanceOf(2).first;
    // Returns KALAN of the given line. If the line is no longer among the customer's open
    // balances, it returns 0.0, so a closed line reads as 0.
    const auto kalan = [&](std::int32_t customer, std::int32_t line) {
        const DataTable b = stores().orderLines.balances(customer);
        for (std::size_t r = 0; r < b.rowCount(); ++r)
            if (b.integer(r, b.requireColumn("STOKHAR_NO")) == line)
                return b.number(r, b.requireColumn("KALAN"));
        return 0.0; // closed
    };
    // Returns the line's BIRIMFIYAT and INDIRIMORANI1 as a pair, or (0, 0) when the line is not
    // among the balances.
    const auto price = [&](std::int32_t customer, std::int32_t line) {
        const DataTable b = stores().orderLines.balances(customer);
        for (std::size_t r = 0; r < b.rowCount(); ++r)
            if (b.integer(r, b.requireColumn("STOKHAR_NO")) == line)
                return std::pair(b.number(r, b.requireColumn("BIRIMFIYAT")),
                                 b.number(r, b.requireColumn("INDIRIMORANI1")));
        return std::pair(0.0, 0.0);
    };
    // Each helper builds a new client on the given connection but sends the session it is handed.
    // That session may differ from the user the connection signed in as.
    const auto close = [](ServerConnection &c, const TSonucBilgisi &s, std::int32_t line) {
        return TServerMethods1Client(c).BakiyeDuzenle(s, 0, 0, line, 4, 4, "X");
    };
    const auto set = [](ServerConnection &c, const TSonucBilgisi &s, std::int32_t line, double n) {
        return TServerMethods1Client(c).BakiyeDegistir(s, 0, 0, line, n, n, "X");
    };
    const auto reprice = [](ServerConnection &c, const TSonucBilgisi &s, std::int32_t line,
                            double fiyat, double ind) {
        return TServerMethods1Client(c).BakiyeFiyatDegistir(s, 0, 0, line, 4, 4, "X", fiyat, ind);
    };
    // A session object naming the customer changes nothing for a caller who may not.
    TSonucBilgisi bayiAsSalesperson = m_bayiSession;
    // These copies are signed in as BAYI and SATICI but claim kind 2, and the second also claims
    // customer 2. The cases that use them expect no change, because the server goes by the
    // connection's user, not by these fields.
    bayiAsSalesperson.FMusteriTipi = 2;
    TSonucBilgisi saticiAsKindTwo = m_saticiSession;
    saticiAsKindTwo.FMusteriTipi = 2;
    saticiAsKindTwo.FCARINO = 2;

    // These are captured before any case runs, and the cases that must change nothing compare
    // against them.
    const double kalan1 = kalan(1, line1), kalan2 = kalan(2, line2);
    const auto price1 = price(1, line1);
    // The cases run in order on one store, so later cases see earlier changes. For example, line1
    // is set to 5 and then closed; closing it again changes 0 lines and still reads 0. Reordering
    // the cases changes what they expect.
    const struct {
        const char *name;
        std::function<std::int32_t()> call;
        std::int32_t changed;
        std::function<bool()> readBack;
    } cases[] = {
        {"a dealer closes another customer's balance",
         [&] { return close(m_bayi, bayiAsSalesperson, line2); }, 0,
         [&] { return kalan(2, line2) == kalan2; }},
        {"a dealer sets another customer's balance",
         [&] { return set(m_bayi4, m_bayi4Session, line1, 2); }, 0,
         [&] { return kalan(1, line1) == kalan1; }},
        {"a dealer reprices its own balance",
         [&] { return reprice(m_bayi, bayiAsSalesperson, line1, 1, 0); }, 0,
         [&] { return price(1, line1) == price1; }},
        {"a dealer of kind 4 reprices its own balance",
         [&] { return reprice(m_bayi4, m_bayi4Session, line2, 1, 0); }, 0,
         [&] { return price(2, line2) != std::pair(1.0, 0.0); }},
        {"a dealer sets its own balance over 1000",
         [&] { return set(m_bayi4, m_bayi4Session, line2, 1001); }, 0,
         [&] { return kalan(2, line2) == kalan2; }},
        {"a dealer sets its own balance", [&] { return set(m_bayi4, m_bayi4Session, line2, 2); }, 1,
         [&] { return kalan(2, line2) == 2; }},
        {"kind 1 reprices", [&] { return reprice(m_satici, saticiAsKindTwo, line1, 1, 0); }, 0,
         [&] { return price(1, line1) == price1; }},
        {"kind 1, a customer it does not serve",
         [&] { return set(m_satici, saticiAsKindTwo, line2, 2); }, 0,
         [&] { return kalan(2, line2) == kalan2; }},
        {"kind 2, a customer it does not serve",
         [&] { return reprice(m_satici2, m_satici2Session, line1, 1, 0); }, 0,
         [&] { return price(1, line1) == price1; }},
        {"a balance over 1000", [&] { return set(m_satici, m_saticiSession, line1, 1001); }, 0,
         [&] { return kalan(1, line1) == kalan1; }},
        {"a price of 0", [&] { return reprice(m_satici2, m_satici2Session, line2, 0, 5); }, 0,
         [&] { return price(2, line2) != std::pair(0.0, 5.0); }},
        {"kind 1 sets a served customer's balance",
         [&] { return set(m_satici, m_saticiSession, line1, 5); }, 1,
         [&] { return kalan(1, line1) == 5; }},
        {"kind 2 reprices its customer's balance",
         [&] { return reprice(m_satici2, m_satici2Session, line2, 45.5, 12.5); }, 1,
         [&] { return price(2, line2) == std::pair(45.5, 12.5); }},
        {"kind 1 closes a served customer's balance",
         [&] { return close(m_satici, m_saticiSession, line1); }, 1,
         [&] { return kalan(1, line1) == 0; }},
        {"a closed balance again", [&] { return close(m_satici, m_saticiSession, line1); }, 0,
         [&] { return kalan(1, line1) == 0; }},
        {"a dealer closes its own balance", [&] { return close(m_bayi4, m_bayi4Session, line2); },
         1, [&] { return kalan(2, line2) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Two checks follow: the count of lines the call reports changed, then the store read back
        // through the case's predicate.
        EXPECT_EQ(c.call(), c.changed);
        EXPECT_TRUE(c.readBack());
    }
}
