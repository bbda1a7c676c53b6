// The real client against the real appserver on loopback, over a fresh demo database.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

using namespace varnel;

namespace {

class ClientServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_db = new test::DemoStore(2000); }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }

    void SetUp() override {
        m_server = test::startTestServer(s_db->path());
        m_connection.setParam("HostName", "127.0.0.1");
        m_connection.setParam("Port", std::to_string(m_server->port()));
        ASSERT_TRUE(BaglantiAc(m_connection, 0));
    }

    TSonucBilgisi signIn(const std::string &computerId) {
        TServerMethods1Client client(m_connection);
        auto account = client.BuyukGetir(computerId);
        EXPECT_TRUE(account.has_value());
        return account.value_or(TSonucBilgisi{});
    }

    static inline test::DemoStore *s_db = nullptr;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_connection;
};

} // namespace

TEST_F(ClientServerTest, BuyukGetirAnswersTheWorkstationsAccount) {
    const TSonucBilgisi dealer = signIn("DEMO-BAYI");
    EXPECT_TRUE(dealer.FVarmi);
    EXPECT_EQ(dealer.FBILGISAYARID, "DEMO-BAYI");
    EXPECT_EQ(dealer.FADI, "BAYI");
    EXPECT_EQ(dealer.FSIFRE, "1234");
    EXPECT_EQ(dealer.FAKTIF, 1);
    EXPECT_EQ(dealer.FMusteriTipi, 3);
    EXPECT_EQ(dealer.FVersion, 2);
    EXPECT_EQ(dealer.FCARINO, 1);
    EXPECT_EQ(dealer.Fcarikod, "120.01.0001");
    EXPECT_EQ(dealer.FCariAdi, "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.");

    EXPECT_EQ(signIn("DEMO-PASIF").FAKTIF, 0);
    EXPECT_EQ(signIn("DEMO-SATICI").FMusteriTipi, 1);

    const TSonucBilgisi stranger = signIn("BILINMEYEN-1");
    EXPECT_FALSE(stranger.FVarmi);
    EXPECT_EQ(stranger.FADI, "");
}

TEST_F(ClientServerTest, StokAraGetirFindsPartsWhateverSeparatorsAreWritten) {
    const TSonucBilgisi session = signIn("DEMO-BAYI");
    TServerMethods1Client client(m_connection);
    for (const char *text : {"0 986 494 123", "0986494123", "0-986-494.123", "1J0698151G",
                                   "fren balatası alvera"}) {
        SCOPED_TRACE(text);
        const DataTable rows = client.StokAraGetir(text, session);
        const std::size_t no = rows.requireColumn("STOK_STOKNO");
        bool found = false;
        for (std::size_t r = 0; r < rows.rowCount(); ++r)
            found = found || rows.integer(r, no) == 1;
        EXPECT_TRUE(found);
    }
}

TEST_F(ClientServerTest, StokAraGetirAnswersEveryColumnTheStockListReads) {
    TServerMethods1Client client(m_connection);
    const DataTable rows = client.StokAraGetir("0986494123", signIn("DEMO-BAYI"));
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
    for (const auto &column : expected) {
        const auto index = rows.columnIndex(column.name);
        ASSERT_TRUE(index.has_value()) << column.name;
        EXPECT_EQ(rows.column(*index).type, column.type) << column.name;
    }
    ASSERT_GE(rows.rowCount(), 1u);
}

TEST_F(ClientServerTest, MethodsNotServedAnswerNotSupported) {
    TServerMethods1Client client(m_connection);
    try {
        client.MarsideAra("ABC");
        FAIL() << "no error";
    } catch (const ServerError &e) {
        EXPECT_STREQ(e.what(), "not supported: MarsideAra");
    }
    // The connection stays usable after an error answer.
    EXPECT_EQ(client.ReverseString("ŞİŞE"), "EŞİŞ");
}
