// The server as a stranger or a curious dealer tries it: every call below is refused or
// answered only with what the caller's own records allow. Real client, real server, loopback.

#include "appserver.h"
#include "json.h"
#include "marshal.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/rawhttp.h"
#include "support/testserver.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <functional>

using namespace varnel;
namespace http = boost::beast::http;

namespace {

// One call as raw HTTP, so that a test can send any token or none.
test::HttpAnswer rawCall(unsigned short port, const std::string &method, const std::string &body,
                         const std::string &authorization = {}) {
    // Every server method is posted to the same REST path with its name appended; `authorization`
    // is handed on as given, so a caller can send no token, a forged one or a malformed header.
    return test::httpCall(port, http::verb::post, "/datasnap/rest/TServerMethods1/" + method, body,
                          authorization);
}

// Turns a session object into JSON text so that a hand-built parameter list can embed it.
std::string objectText(const TSonucBilgisi &session) {
    return json::serialize(marshal::toJson(session));
}

// Each test gets a fresh demo store and server. Three connections sign in as BAYI, BAYI4 and
// SATICI, and m_stranger never signs in. SetUp puts one line in customer 2's basket and snapshots
// customer 2's orders and balances, so every test can check afterwards that nothing of customer 2
// changed.
class AttackTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = test::startTestServer(m_db->path());
        for (auto *c : {&m_bayi, &m_bayi4, &m_satici, &m_stranger})
            test::pointAt(*c, *m_server);
        // The three sessions are kept so that tests can copy and edit them into forged session
        // objects.
        m_bayiSession = test::signInAs(m_bayi, "BAYI");
        m_bayi4Session = test::signInAs(m_bayi4, "BAYI4");
        m_saticiSession = test::signInAs(m_satici, "SATICI");
        // Something in customer 2's basket (BAYI4's) to be stolen or spoiled.
        ASSERT_EQ(TServerMethods1Client(m_bayi4).SepetEkle2(m_bayi4Session, 2, 2, "", "", 3, 20,
                                                            185.75, 0, m_bayi4Session.FSirano, 0,
                                                            0, 0, 0),
                  1);
        // This line number is the target of every change, mark and delete attempt below.
        m_customer2Line = lineNumbers(2).at(0);
        // Customer 2's order history from the demo, to be read or changed by others.
        m_customer2Orders = m_server->stores().orders.previousOrders(2);
        // The ASSERT_GT guarantees a row 0 exists before the two reads below take ids from it.
        m_customer2Balances = m_server->stores().orderLines.balances(2);
        ASSERT_GT(m_customer2Balances.rowCount(), 0u);
        // Row 0's IDNO serves as the order id and its STOKHAR_NO as the balance id that the
        // attacks aim at.
        m_customer2Order = static_cast<std::int32_t>(
            m_customer2Balances.integer(0, m_customer2Balances.requireColumn("IDNO")));
        m_customer2Balance = static_cast<std::int32_t>(
            m_customer2Balances.integer(0, m_customer2Balances.requireColumn("STOKHAR_NO")));
    }

    // Customer 2's orders and balances are as the demo made them.
    void expectCustomer2HistoryUntouched() {
        // Compares whole tables with the snapshots taken in SetUp, so any changed, added or
        // removed row fails.
        EXPECT_EQ(m_server->stores().orders.previousOrders(2), m_customer2Orders);
        EXPECT_EQ(m_server->stores().orderLines.balances(2), m_customer2Balances);
    }

    // The SIRANO of every basket line of `customer`, in table row order.
    std::vector<std::int32_t> lineNumbers(std::int32_t customer) {
        const DataTable t = m_server->stores().basket.lines(customer);
        std::vector<std::int32_t> lines;
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            lines.push_back(static_cast<std::int32_t>(t.integer(r, t.requireColumn("SIRANO"))));
        return lines;
    }

    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_bayi, m_bayi4, m_satici, m_stranger;
    TSonucBilgisi m_bayiSession, m_bayi4Session, m_saticiSession;
    std::int32_t m_customer2Line = 0;
    DataTable m_customer2Orders, m_customer2Balances;
    std::int32_t m_customer2Order = 0, m_customer2Balance = 0;
};

} // namespace

TEST_F(AttackTest, AWorkstationIdAloneReadsAndChangesNothing) {
    // What BuyukGetir once gave away: the password and the account.
    const TSonucBilgisi told = TServerMethods1Client(m_stranger).BuyukGetir("DEMO-BAYI").value();
    // Asked without a session, BuyukGetir must yield an empty password and name and customer
    // number zero.
    EXPECT_EQ(told.FSIFRE, "");
    EXPECT_EQ(told.FADI, "");
    EXPECT_EQ(told.FCARINO, 0);
    // An unknown workstation no longer gets a salesperson's object.
    EXPECT_NE(TServerMethods1Client(m_stranger).BuyukGetir("YOK-1").value().FMusteriTipi, 1);

    // Session objects claiming a salesperson and a dealer, sent without or with a forged token.
    TSonucBilgisi claimed = m_bayiSession;
    // The forged object is a valid dealer session edited to claim salesperson kind 1.
    claimed.FMusteriTipi = 1;
    const std::string session = objectText(claimed);
    const struct {
        const char *method;
        std::string body;
    } calls[] = {
        {"StokAraGetir", "[\"FREN\"," + session + "]"},
        {"SepetVer2", "[2]"},
        {"SepetEkle2", "[" + session + ",2,1,\"\",\"\",1.0,20.0,0.01,0.0,1,0,0.0,0.0,0.0]"},
        {"SepetGuncelle2", "[" + session + ",2,0,\"\",\"\",1.0,20.0,0.01,0.0,1," +
                               std::to_string(m_customer2Line) + ",0.0,0.0,0.0]"},
        {"SepetSecimGuncelle", "[" + std::to_string(m_customer2Line) + ",0]"},
        {"SepetSatirSil", "[" + session + "," + std::to_string(m_customer2Line) + ",\"x\"]"},
        {"SepetHepsiniSil", "[" + session + "]"},
        {"SiparisKaydet", "[" + session + ",2,3,1,\"\",1,5]"},
        {"CariVadeGunGecmismiBul", "[1]"},
        {"OncekiSiparisler", "[2]"},
        {"SiparisAytintisiDip", "[0," + std::to_string(m_customer2Order) + "]"},
        {"BakiyelerVer2", "[2]"},
        {"BakiyeDuzenle", "[" + session + ",0,0," + std::to_string(m_customer2Balance) +
                              ",1.0,1.0,\"\"]"},
        {"BakiyeFiyatDegistir", "[" + session + ",0,0," + std::to_string(m_customer2Balance) +
                                    ",1.0,1.0,\"\",0.01,0.0]"},
        {"TeslimVer", "[]"},
        {"ResimVer5", "[1,null]"},
        {"CariEkstreVer", "[1]"},
        {"FaturaGetir", "[1,1]"},
        {"FaturaAltGetir", "[1]"},
        {"Tahsilat", "[1]"},
        {"SanalposSiranoVer", "[1]"},
        {"SAnalPosPdfVer", "[10001,null]"},
        {"RaporGetir", "[6,6,1,1,\".\",46356.0,46356.0,null]"},
        {"RaporAlinanSiparisler", "[" + session + ",46000.0,46356.0]"},
    };
    // Five headers are tried: none, a forged 64-character bearer token, the same one character
    // longer, a Basic header and a bearer with no token.
    const std::string forged(64, 'a');
    for (const std::string &authorization :
         {std::string(), "Bearer " + forged, "Bearer " + forged + "0", std::string("Basic QkFZSToxMjM0"),
          std::string("Bearer ")}) {
        // 24 methods under each of the 5 headers make 120 requests, and each one must get 401 with
        // the kSessionInvalid error body.
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(c.method) + " with \"" + authorization + "\"");
            // The parameters are wrapped in a "_parameters" object, the body shape the server
            // expects for these calls.
            const test::HttpAnswer a = rawCall(m_server->port(), c.method,
                                     "{\"_parameters\":" + c.body + "}", authorization);
            EXPECT_EQ(a.status, 401u);
            EXPECT_EQ(a.body, "{\"error\":\"" + std::string(appserver::kSessionInvalid) + "\"}");
        }
    }
    // After all 120 requests, customer 2's basket still holds only SetUp's line.
    EXPECT_EQ(lineNumbers(2), std::vector<std::int32_t>{m_customer2Line});
    // Column 0 of row 0 holds the mark; it stays 1 although SepetSecimGuncelle asked for 0.
    EXPECT_EQ(m_server->stores().basket.lines(2).integer(0, 0), 1) << "mark unchanged";
    expectCustomer2HistoryUntouched();
}

// BAYI calls with its own valid token but with a session object edited to name customer 2,
// salesperson kind and BAYI4's Sirano. Each attack returns true when refused, judged by a zero
// result, an empty answer or false.
TEST_F(AttackTest, ADealerActsOnlyForItsOwnCustomerWhateverItsSessionObjectSays) {
    TServerMethods1Client bayi(m_bayi);
    TSonucBilgisi edited = m_bayiSession;
    edited.FCARINO = 2;        // BAYI4's customer
    edited.FMusteriTipi = 1;   // claims to be a salesperson
    edited.FSirano = m_bayi4Session.FSirano;

    const struct {
        const char *name;
        std::function<bool()> refused;
    } attacks[] = {
        {"add to another customer's basket",
         [&] { return bayi.SepetEkle2(edited, 2, 1, "", "", 1, 20, 10, 0, 0, 0, 0, 0, 0) == 0; }},
        {"change another customer's line",
         [&] {
             return bayi.SepetGuncelle2(edited, 2, 0, "", "", 9, 20, 10, 0, 0, m_customer2Line,
                                        0, 0, 0) == 0;
         }},
        {"delete another customer's line",
         [&] { return bayi.SepetSatirSil(edited, m_customer2Line, "x") == 0; }},
        {"empty another customer's basket", [&] { return bayi.SepetHepsiniSil(edited) == 0; }},
        {"order another customer's basket",
         [&] { return !bayi.SiparisKaydet(edited, 2, 3, 1, "", 0, 5); }},
        {"read another customer's basket", [&] { return bayi.SepetVer2(2).rowCount() == 0; }},
        {"read another customer's debt",
         [&] { return TServerMethods1Client(m_bayi4).CariVadeGunGecmismiBul(1).empty(); }},
        {"unmark another customer's line",
         [&] {
             // The call's result is ignored; refusal is judged only by the stored mark still being
             // 1.
             bayi.SepetSecimGuncelle(m_customer2Line, 0);
             return m_server->stores().basket.lines(2).integer(0, 0) == 1;
         }},
        {"read another customer's orders", [&] { return bayi.OncekiSiparisler(2).empty(); }},
        {"read another customer's order lines",
         [&] {
             // Both customer ids are tried, so neither the asked customer nor the caller's own
             // reveals customer 2's order lines.
             return bayi.SiparisAyrintisi2(2, m_customer2Order).empty() &&
                    bayi.SiparisAyrintisi2(1, m_customer2Order).empty();
         }},
        {"read another customer's order footer",
         [&] { return !bayi.SiparisAytintisiDip(2, m_customer2Order).has_value(); }},
        {"read another customer's order movements",
         [&] { return bayi.TumSiparislerVer(2, 0).empty(); }},
        {"read another customer's balances", [&] { return bayi.BakiyelerVer2(2).empty(); }},
        {"close another customer's balance",
         [&] { return bayi.BakiyeDuzenle(edited, 0, 0, m_customer2Balance, 1, 1, "") == 0; }},
        {"change another customer's balance",
         [&] { return bayi.BakiyeDegistir(edited, 0, 0, m_customer2Balance, 9, 9, "") == 0; }},
        {"reprice another customer's balance",
         [&] {
             return bayi.BakiyeFiyatDegistir(edited, 0, 0, m_customer2Balance, 1, 1, "", 0.01,
                                             0) == 0;
         }},
    };
    for (const auto &a : attacks) {
        SCOPED_TRACE(a.name);
        EXPECT_TRUE(a.refused());
    }
    // After every attack, customer 2's single line still has SetUp's quantity of 3.
    const DataTable after = m_server->stores().basket.lines(2);
    ASSERT_EQ(after.rowCount(), 1u);
    EXPECT_DOUBLE_EQ(after.number(0, after.requireColumn("MIKTAR")), 3);
    expectCustomer2HistoryUntouched();
    // Its own debt it does see.
    EXPECT_FALSE(bayi.CariVadeGunGecmismiBul(1).empty());
}

// The client sends a price of 0.01 and VAT 0, yet the stored line carries the server's list price,
// discounts and VAT, and names BAYI as placer although BAYI4's Sirano is sent.
TEST_F(AttackTest, ADealerGetsTheServersPricesAndIsRecordedAsItself) {
    TServerMethods1Client bayi(m_bayi);
    TSonucBilgisi edited = m_bayiSession;
    edited.FSirano = m_bayi4Session.FSirano;
    // Part 1: list 1,234.50 less 40+10+5 and BAYI's customer's extra 5 %, VAT 20.
    ASSERT_EQ(bayi.SepetEkle2(edited, 1, 1, "", "", 2, 0, 0.01, 0, m_bayi4Session.FSirano, 0, 0,
                              0, 0),
              1);
    DataTable t = bayi.SepetVer2(1);
    ASSERT_EQ(t.rowCount(), 1u);
    const auto number = [&](const char *column) { return t.number(0, t.requireColumn(column)); };
    EXPECT_DOUBLE_EQ(number("BIRIMFIYAT"), 1234.50);
    EXPECT_DOUBLE_EQ(number("INDIRIMORANI1"), 40);
    EXPECT_DOUBLE_EQ(number("INDIRIMORANI4"), 5);
    EXPECT_DOUBLE_EQ(number("KDV"), 20);
    EXPECT_EQ(t.integer(0, t.requireColumn("VERENIDNO")), m_bayiSession.FSirano);

    // A change cannot lower it either; the quantity is the dealer's to choose.
    const auto line = static_cast<std::int32_t>(t.integer(0, t.requireColumn("SIRANO")));
    // The update sends 0.01 and discounts of 99; only the quantity of 3 is taken, while the price
    // and second discount stay the server's.
    ASSERT_EQ(bayi.SepetGuncelle2(edited, 1, 0, "", "", 3, 0, 0.01, 99, 0, line, 99, 99, 99), 1);
    t = bayi.SepetVer2(1);
    EXPECT_DOUBLE_EQ(number("BIRIMFIYAT"), 1234.50);
    EXPECT_DOUBLE_EQ(number("INDIRIMORANI2"), 10);
    EXPECT_DOUBLE_EQ(number("MIKTAR"), 3);

    // Counted before ordering, so the check below finds exactly one new order.
    const std::size_t demoOrders = m_server->stores().orders.orders(1).size();
    ASSERT_TRUE(bayi.SiparisKaydet(edited, 1, 3, 1, "", 0, 5));
    const auto orders = m_server->stores().orders.orders(1);
    ASSERT_EQ(orders.size(), demoOrders + 1);
    // The order stores the unit price in cents: 1234.50 becomes 123450.
    EXPECT_EQ(orders.back().lines.at(0).unitPrice, 123450);
    EXPECT_EQ(orders.back().placedBy, m_bayiSession.FSirano);

    // A salesperson may set the price for a customer it serves.
    TSonucBilgisi forCustomer1 = m_saticiSession;
    // SATICI may set 99.9 for customer 1, whom it serves, and BAYI then reads that price in row 0
    // of its basket.
    forCustomer1.FCARINO = 1;
    ASSERT_EQ(TServerMethods1Client(m_satici).SepetEkle2(forCustomer1, 1, 2, "", "", 1, 20, 99.9,
                                                         0, 0, 0, 0, 0, 0),
              1);
    t = bayi.SepetVer2(1);
    EXPECT_DOUBLE_EQ(t.number(0, t.requireColumn("BIRIMFIYAT")), 99.9);
}

TEST_F(AttackTest, PricesInASearchAreTheCallersOwnCustomers) {
    // Returns the IND4 discount of stock number 1 from a search for that code, or -1 if the search
    // does not list it.
    const auto ind4 = [](ServerConnection &connection, const TSonucBilgisi &session) {
        const DataTable t = TServerMethods1Client(connection).StokAraGetir("0986494123", session);
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            if (t.integer(r, t.requireColumn("STOK_STOKNO")) == 1)
                return t.number(r, t.requireColumn("IND4"));
        return -1.0;
    };
    TSonucBilgisi pretending = m_bayi4Session;
    // BAYI4 claiming customer 1 still gets 0, so the server goes by the account behind the token,
    // not the session object.
    pretending.FCARINO = 1; // BAYI's customer has an extra 5 %
    EXPECT_EQ(ind4(m_bayi, m_bayiSession), 5);
    EXPECT_EQ(ind4(m_bayi4, pretending), 0);
    // A salesperson sees the prices of a customer it serves, and list prices for another.
    TSonucBilgisi served = m_saticiSession, notServed = m_saticiSession;
    served.FCARINO = 1;
    notServed.FCARINO = 2;
    EXPECT_EQ(ind4(m_satici, served), 5);
    EXPECT_EQ(ind4(m_satici, notServed), 0);
    // For the customer it does not serve, SATICI also reads an empty basket.
    EXPECT_EQ(TServerMethods1Client(m_satici).SepetVer2(2).rowCount(), 0u);
}

TEST_F(AttackTest, AnInactiveAccountsSessionsDie) {
    TServerMethods1Client bayi(m_bayi);
    EXPECT_NO_THROW(bayi.SepetVer2(1));
    // Deactivating directly in the store must kill BAYI's existing token on its next call.
    m_server->stores().accounts.setActive("BAYI", false);
    try {
        bayi.SepetVer2(1);
        FAIL() << "an inactive account's token still works";
    } catch (const ServerError &e) {
        EXPECT_EQ(std::string(e.what()), appserver::kSessionInvalid);
    }
    std::string token;
    // Sign-in for the inactive account returns true but hands out an empty token.
    EXPECT_TRUE(TServerMethods1Client(m_stranger).OturumAc("DEMO-BAYI", "BAYI", "1234", token));
    EXPECT_EQ(token, "") << "an inactive account gets no token";
}

TEST_F(AttackTest, GuessingPasswordsIsSlowedDown) {
    TServerMethods1Client stranger(m_stranger);
    std::string token;
    // kAccountFailures wrong passwords in a row for one account trigger the lock.
    for (int i = 0; i < appserver::SignInGuard::kAccountFailures; ++i)
        EXPECT_FALSE(stranger.OturumAc("DEMO-BAYI4", "BAYI4", "000" + std::to_string(i), token));
    // Now even the right password waits.
    const test::HttpAnswer locked = rawCall(m_server->port(), "OturumAc",
                                  R"({"_parameters":["DEMO-BAYI4","BAYI4","1234",null]})");
    EXPECT_EQ(locked.status, 429u);
    EXPECT_NE(locked.body.find("Çok fazla hatalı giriş denemesi"), std::string::npos);
    // Other accounts are not locked by it.
    EXPECT_TRUE(stranger.OturumAc("DEMO-SATICI2", "SATICI2", "1234", token));
}

// Each oversized call must throw ServerError carrying its exact Turkish message; a call that
// returns normally fails the test.
TEST_F(AttackTest, OversizedWorkIsRefusedWithAClearMessage) {
    TServerMethods1Client bayi(m_bayi);
    const struct {
        const char *name;
        std::function<void()> call;
        const char *message;
    } cases[] = {
        {"a 1 MiB search text", [&] { bayi.StokAraGetir(std::string(1000000, 'A'), m_bayiSession); },
         "Arama metni en fazla 100 karakter olabilir."},
        {"nine words", [&] { bayi.StokAraGetir("a b c d e f g h i", m_bayiSession); },
         "Arama metni en fazla 8 kelime olabilir."},
        {"a note of 1001 characters",
         [&] { bayi.SiparisKaydet(m_bayiSession, 1, 3, 1, std::string(1001, 'n'), 0, 5); },
         "Sipariş notu en fazla 1000 karakter olabilir."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "not refused";
        } catch (const ServerError &e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
