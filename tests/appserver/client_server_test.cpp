// The real client against the real appserver on loopback, over a fresh demo database.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

// Shares one demo database across the whole suite, but starts a fresh server and connection for
// each test, so no server state carries from one test to the next.
class ClientServerTest : public ::testing::Test {
protected:
    // Built once, before the first test of the suite, and deleted after the last one; every test's
    // server opens this same database path.
    static void SetUpTestSuite() { s_db = new test::DemoStore(2000); }
    static void TearDownTestSuite() {
        delete s_db;
        // Reset to null after deletion so the static does not keep a pointer to a freed store.
        s_db = nullptr;
    }

    void SetUp() override {
        // The server picks its own port, so the connection is pointed at it only after the server
        // has started.
        m_server = test::startTestServer(s_db->path());
        m_connection.setParam("HostName", "127.0.0.1");
        m_connection.setParam("Port", std::to_string(m_server->port()));
        // An ASSERT in SetUp ends the test before its body runs when the connection cannot be
        // opened.
        ASSERT_TRUE(openWithRetries(m_connection));
    }

    static inline test::DemoStore *s_db = nullptr;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_connection;
};

} // namespace

// For a known workstation the answer gives its existence, ID and version, while every account
// field stays blank; for an unknown one, FVarmi is false.
TEST_F(ClientServerTest, BuyukGetirTellsOnlyWhetherTheWorkstationIsKnown) {
    TServerMethods1Client client(m_connection);
    const TSonucBilgisi known = client.BuyukGetir("DEMO-BAYI").value();
    EXPECT_TRUE(known.FVarmi);
    EXPECT_EQ(known.FBILGISAYARID, "DEMO-BAYI");
    EXPECT_EQ(known.FVersion, 2);
    // Nothing about the account before its password is proved.
    EXPECT_EQ(known.FADI, "");
    EXPECT_EQ(known.FSIFRE, "");
    EXPECT_EQ(known.FCARINO, 0);
    EXPECT_EQ(known.FCariAdi, "");

    const TSonucBilgisi stranger = client.BuyukGetir("BILINMEYEN-1").value();
    EXPECT_FALSE(stranger.FVarmi);
    EXPECT_EQ(stranger.FADI, "");
}

TEST_F(ClientServerTest, OturumAcAnswersTheAccountAndATokenOnlyForItsOwnNameAndPassword) {
    TServerMethods1Client client(m_connection);
    // Each case says whether OturumAc returns an account at all (answered) and whether it also
    // writes a 64-character token (token).
    const struct {
        const char *name;
        const char *computerId, *user, *password;
        bool answered;
        bool token;
    } cases[] = {
        {"dealer", "DEMO-BAYI", "BAYI", "1234", true, true},
        {"salesperson", "DEMO-SATICI", "SATICI", "1234", true, true},
        {"wrong password", "DEMO-BAYI", "BAYI", "12345", false, false},
        {"empty password", "DEMO-BAYI", "BAYI", "", false, false},
        {"name in other letter case", "DEMO-BAYI", "bayi", "1234", false, false},
        {"another user's name on this workstation", "DEMO-BAYI", "BAYI4", "1234", false, false},
        {"unknown workstation", "BILINMEYEN-1", "BAYI", "1234", false, false},
        {"inactive account: the object, no token", "DEMO-PASIF", "PASIF", "1234", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts non-empty, so a refused sign-in must actively clear it to an empty string rather
        // than leave it untouched.
        std::string token = "unchanged";
        const auto account = client.OturumAc(c.computerId, c.user, c.password, token);
        EXPECT_EQ(account.has_value(), c.answered);
        // A granted sign-in writes a 64-character token; every other case leaves it empty.
        EXPECT_EQ(token.size(), c.token ? 64u : 0u);
        if (account) {
            EXPECT_EQ(account->FADI, c.user);
            EXPECT_EQ(account->FSIFRE, "");
            // The inactive account is the one answered case without a token: it comes back with
            // FAKTIF 0, and every tokened account has FAKTIF 1.
            EXPECT_EQ(account->FAKTIF, c.token ? 1 : 0);
        }
    }

    std::string token;
    const TSonucBilgisi dealer = client.OturumAc("DEMO-BAYI", "BAYI", "1234", token).value();
    EXPECT_EQ(dealer.FMusteriTipi, 3);
    EXPECT_EQ(dealer.FCARINO, 1);
    EXPECT_EQ(dealer.Fcarikod, "120.01.0001");
    EXPECT_EQ(dealer.FCariAdi, "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.");
    EXPECT_TRUE(dealer.FVarmi);
    std::string second;
    // A second sign-in with the same workstation, name and password must get a different token
    // from the first.
    client.OturumAc("DEMO-BAYI", "BAYI", "1234", second);
    EXPECT_NE(second, token) << "every sign-in gets a token of its own";
}

TEST_F(ClientServerTest, StokAraGetirFindsPartsWhateverSeparatorsAreWritten) {
    const TSonucBilgisi session = test::signInAs(m_connection, "BAYI");
    TServerMethods1Client client(m_connection);
    // The same part number written with spaces, dashes and dots, or with none, plus a search in
    // plain words, must each find the part whose STOK_STOKNO is 1.
    for (const char *text : {"0 986 494 123", "0986494123", "0-986-494.123", "1J0698151G",
                                   "fren balatası alvera"}) {
        SCOPED_TRACE(text);
        const DataTable rows = client.StokAraGetir(text, session);
        const std::size_t no = rows.requireColumn("STOK_STOKNO");
        bool found = false;
        // Once a row with STOK_STOKNO 1 is seen, found stays true for the rest of the rows.
        for (std::size_t r = 0; r < rows.rowCount(); ++r)
            found = found || rows.integer(r, no) == 1;
        EXPECT_TRUE(found);
    }
}

TEST_F(ClientServerTest, StokAraGetirAnswersEveryColumnTheStockListReads) {
    const TSonucBilgisi session = test::signInAs(m_connection, "BAYI");
    const DataTable rows = TServerMethods1Client(m_connection).StokAraGetir("0986494123", session);
    const struct {
        const char *name;
        ColumnType type;
    } expected[] = {
        {"DURUM", ColumnType::Int32},        {"OEM1", ColumnType::String},
        {"OEM2", ColumnType::String},        {"OEM3", ColumnType::String},
        {"BARKOD", ColumnType::String},      {"ADI", ColumnType::String},
        {"OEM4", ColumnType::String},        {"STOK_STOKNO", ColumnType::Int32},
        {"FINISHKOD", ColumnType::String},   {"URETICIKODU", ColumnType::String},
        {"RESIM", ColumnType::Int32},        {"BARKOD_BARKODNO", ColumnType::String},
        {"DIGERADI", ColumnType::String},    {"DPKOD", ColumnType::String},
        {"OEMNO", ColumnType::String},       {"BIRIM", ColumnType::String},
        {"MARKA", ColumnType::String},       {"MODEL", ColumnType::String},
        {"ANAGRUP", ColumnType::String},     {"OZELKOD", ColumnType::String},
        {"KALAN", ColumnType::Float64},      {"PKOD", ColumnType::String},
        {"KDV", ColumnType::Float64},        {"ALINANSIPARIS", ColumnType::Float64},
        {"VERILENSIPARIS", ColumnType::Float64}, {"LISTEFIYAT1", ColumnType::Float64},
        {"KAMPFIYAT", ColumnType::Float64},  {"FIYAT", ColumnType::Float64},
        {"Y", ColumnType::Int32},            {"K", ColumnType::Int32},
        {"INDIRIMYAZI", ColumnType::String}, {"NETFIYAT", ColumnType::Float64},
        {"KDVDAHIL", ColumnType::Float64},   {"IND1", ColumnType::Float64},
        {"IND2", ColumnType::Float64},       {"IND3", ColumnType::Float64},
        {"IND4", ColumnType::Float64},
    };
    // Checks only that each listed column exists with the listed type; column order and any extra
    // columns are not checked.
    for (const auto &column : expected) {
        const auto index = rows.columnIndex(column.name);
        ASSERT_TRUE(index.has_value()) << column.name;
        EXPECT_EQ(rows.column(*index).type, column.type) << column.name;
    }
    // Requires at least one row, so the columns come from a real match and not an empty result.
    ASSERT_GE(rows.rowCount(), 1u);
}

TEST_F(ClientServerTest, MethodsNotServedAnswerNotSupported) {
    TServerMethods1Client client(m_connection);
    try {
        // Must throw a ServerError with exactly this message; reaching FAIL means the call
        // returned normally.
        client.MarsideAra("ABC");
        FAIL() << "no error";
    } catch (const ServerError &e) {
        EXPECT_STREQ(e.what(), "not supported: MarsideAra");
    }
    // The connection stays usable after an error answer.
    EXPECT_EQ(client.ReverseString("ŞİŞE"), "EŞİŞ");
}
