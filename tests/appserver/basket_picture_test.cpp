// The basket and picture methods and the picture web route, from the real client to the real
// server on loopback.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/rawhttp.h"
#include "support/testserver.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace varnel;
namespace http = boost::beast::http;

namespace {

// Each test gets a fresh DemoStore and its own server, plus a connection signed in as SATICI.
// FCARINO is then forced to 1, so add() and basket() act for customer 1 unless given another
// number.
class BasketServerTest : public ::testing::Test {
protected:
    // Each test writes, so each gets its own database.
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = test::startTestServer(m_db->path());
        m_connection.setParam("HostName", "127.0.0.1");
        m_connection.setParam("Port", std::to_string(m_server->port()));
        // A failed ASSERT here returns from SetUp, and the test body does not run against a server
        // it cannot reach.
        ASSERT_TRUE(openWithRetries(m_connection));
        // A salesperson acting for BAYI's customer: the one who may set prices and discounts,
        // which these tests work with.
        m_session = test::signInAs(m_connection, "SATICI");
        m_session.FCARINO = 1;
    }

    // SepetEkle2 as the stock detail dialog sends it.
    std::int32_t add(ServerConnection &connection, std::int32_t stokno, double miktar,
                     double fiyat, std::array<double, 4> ind = {}, double kdv = 20) {
        // A new client is built over whichever connection is passed in, so threads can each call
        // through their own connection. The 0 passed before ind[1] is the line number: 0 means no
        // existing line is named. The tests read a return of 1 as success and 0 as refused.
        TServerMethods1Client client(connection);
        return client.SepetEkle2(m_session, m_session.FCARINO, stokno, "", "", miktar, kdv, fiyat,
                                 ind[0], m_session.FSirano, 0, ind[1], ind[2], ind[3]);
    }
    std::int32_t add(std::int32_t stokno, double miktar, double fiyat,
                     std::array<double, 4> ind = {}, double kdv = 20) {
        return add(m_connection, stokno, miktar, fiyat, ind, kdv);
    }

    // Reads one customer's basket through SepetVer2 on the fixture's own connection.
    DataTable basket(std::int32_t carino) {
        return TServerMethods1Client(m_connection).SepetVer2(carino);
    }

    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    ServerConnection m_connection;
    TSonucBilgisi m_session;
};

// Looks up the column by name and reads the cell as a double.
double cell(const DataTable &t, std::size_t row, const char *name) {
    return t.number(row, t.requireColumn(name));
}

} // namespace

TEST_F(BasketServerTest, SepetVer2AnswersEveryColumnTheBasketPageReads) {
    const DataTable t = basket(m_session.FCARINO);
    // The store is fresh, so the basket is empty, but the column list and types must still be
    // complete.
    EXPECT_EQ(t.rowCount(), 0u);
    const struct {
        const char *name;
        ColumnType type;
    } expected[] = {
        {"SEC", ColumnType::Int32},          {"VERILISTARIHI", ColumnType::Date},
        {"SIRANO", ColumnType::Int32},       {"SIPARISNO", ColumnType::Int32},
        {"CARINO", ColumnType::Int32},       {"TARIH", ColumnType::DateTime},
        {"AKTAR", ColumnType::Int32},        {"STOKNO", ColumnType::Int32},
        {"BARKOD", ColumnType::String},      {"FINISHKOD", ColumnType::String},
        {"OEMNO", ColumnType::String},       {"STOKADI", ColumnType::String},
        {"MIKTAR", ColumnType::Float64},     {"BIRIMFIYAT", ColumnType::Float64},
        {"TUTAR", ColumnType::Float64},      {"INDIRIMYAZI", ColumnType::String},
        {"INDIRIMORANI1", ColumnType::Float64}, {"INDIRIMORANI2", ColumnType::Float64},
        {"INDIRIMORANI3", ColumnType::Float64}, {"INDIRIMORANI4", ColumnType::Float64},
        {"INDIRIMTUTAR", ColumnType::Float64}, {"NETBIRIMFIYAT", ColumnType::Float64},
        {"KDV", ColumnType::Float64},        {"VERGITUTARI", ColumnType::Float64},
        {"NETTUTAR", ColumnType::Float64},   {"KUR", ColumnType::String},
        {"KURTL", ColumnType::Float64},      {"VERENIDNO", ColumnType::Int32},
        {"SAAT", ColumnType::String},        {"TESLIMID", ColumnType::Int32},
        {"KARGOID", ColumnType::Int32},      {"ACIKLAMA", ColumnType::String},
        {"IDNO", ColumnType::Float64},       {"VERENSIRANO", ColumnType::Int32},
        {"VEREN", ColumnType::String},       {"CARIKOD", ColumnType::String},
        {"CARIADI", ColumnType::String},     {"OEM1", ColumnType::String},
        {"OEM2", ColumnType::String},        {"OEM3", ColumnType::String},
        {"OEM4", ColumnType::String},        {"STOK_STOKNO", ColumnType::Int32},
        {"URETICIKODU", ColumnType::String}, {"DIGERADI", ColumnType::String},
        {"DPKOD", ColumnType::String},       {"MARKA", ColumnType::String},
        {"MODEL", ColumnType::String},       {"ANAGRUP", ColumnType::String},
        {"OZELKOD", ColumnType::String},     {"PKOD", ColumnType::String},
        {"DURUM", ColumnType::Int32},        {"KALAN", ColumnType::Float64},
    };
    for (const auto &column : expected) {
        const auto index = t.columnIndex(column.name);
        // ASSERT stops at the first missing column, because the next line would dereference an
        // empty optional.
        ASSERT_TRUE(index.has_value()) << column.name;
        EXPECT_EQ(t.column(*index).type, column.type) << column.name;
    }
    // Customer 0 and customers that do not exist: the same columns, no rows.
    for (std::int32_t carino : {0, 99999, -1}) {
        const DataTable none = basket(carino);
        EXPECT_EQ(none.rowCount(), 0u) << carino;
        // A customer with no basket or no record must still get the full schema, not an empty
        // table.
        EXPECT_EQ(none.columnCount(), t.columnCount()) << carino;
    }
}

TEST_F(BasketServerTest, AddedAndChangedLinesComeBackWithTheirAmounts) {
    // Worked numbers: 2 × 100 = 200 TUTAR. Rates 10 and 5 compound: 200 · 0.9 = 180, then · 0.95 =
    // 171 NETTUTAR. INDIRIMTUTAR is 200 − 171 = 29, NETBIRIMFIYAT is 171 / 2 = 85.5, and
    // VERGITUTARI at 18 % is 171 · 0.18 = 30.78.
    ASSERT_EQ(add(1, 2, 100, {10, 5, 0, 0}, 18), 1);
    DataTable t = basket(m_session.FCARINO);
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.integer(0, t.requireColumn("STOKNO")), 1);
    EXPECT_DOUBLE_EQ(cell(t, 0, "TUTAR"), 200);
    EXPECT_DOUBLE_EQ(cell(t, 0, "INDIRIMTUTAR"), 29);
    EXPECT_DOUBLE_EQ(cell(t, 0, "NETTUTAR"), 171);
    EXPECT_DOUBLE_EQ(cell(t, 0, "NETBIRIMFIYAT"), 85.5);
    EXPECT_DOUBLE_EQ(cell(t, 0, "VERGITUTARI"), 30.78);
    // Saved so the repeated add can be shown to update this same line rather than insert a new
    // one.
    const auto sirano = static_cast<std::int32_t>(t.integer(0, t.requireColumn("SIRANO")));

    // The same part again: still one line, with the new quantity.
    ASSERT_EQ(add(1, 4, 100, {10, 5, 0, 0}, 18), 1);
    t = basket(m_session.FCARINO);
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.integer(0, t.requireColumn("SIRANO")), sirano);
    EXPECT_DOUBLE_EQ(cell(t, 0, "MIKTAR"), 4);

    // A change as the dialog sends it: stock number 0, the line's own texts and rates.
    TServerMethods1Client client(m_connection);
    EXPECT_EQ(client.SepetGuncelle2(m_session, m_session.FCARINO, 0, "X", "Y", 3, 18, 90, 10,
                                    m_session.FSirano, sirano, 5, 0, 0),
              1);
    // Naming a line number that does not exist answers 0. The read below still shows the quantity
    // of 3 set by the previous call, so nothing was changed.
    EXPECT_EQ(client.SepetGuncelle2(m_session, m_session.FCARINO, 0, "", "", 3, 18, 90, 0,
                                    m_session.FSirano, sirano + 100, 0, 0, 0),
              0);
    t = basket(m_session.FCARINO);
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_DOUBLE_EQ(cell(t, 0, "MIKTAR"), 3);
    EXPECT_DOUBLE_EQ(cell(t, 0, "BIRIMFIYAT"), 90);
    EXPECT_DOUBLE_EQ(cell(t, 0, "TUTAR"), 270);
    EXPECT_DOUBLE_EQ(cell(t, 0, "NETTUTAR"), 230.85); // 270 · 0.9 · 0.95
}

TEST_F(BasketServerTest, RefusedLinesAnswerZeroAndWriteNothing) {
    TServerMethods1Client client(m_connection);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char *name;
        std::int32_t carino, stokno;
        double miktar, fiyat, ind1;
        // Every case sets this to true; a false entry would send no session at all (an empty
        // optional).
        bool withSession;
    } cases[] = {
        {"quantity 0", 1, 1, 0, 100, 0, true},
        {"quantity too large", 1, 1, 100001, 100, 0, true},
        {"negative price", 1, 1, 1, -5, 0, true},
        {"rate over 100", 1, 1, 1, 100, 150, true},
        {"unknown part", 1, 999999, 1, 100, 0, true},
        {"customer 0", 0, 1, 1, 100, 0, true},
        {"unknown customer", 99999, 1, 1, 100, 0, true},
        {"a customer the salesperson does not serve", 2, 1, 1, 100, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TSonucBilgisi> session;
        if (c.withSession)
            session = m_session;
        // Each refused call must answer 0; the check after the loop shows none of them wrote a
        // row.
        EXPECT_EQ(client.SepetEkle2(session, c.carino, c.stokno, "", "", c.miktar, 20, c.fiyat,
                                    c.ind1, m_session.FSirano, 0, 0, 0, 0),
                  0);
    }
    // NaN never reaches the server: the client refuses to send it.
    EXPECT_ANY_THROW(client.SepetEkle2(m_session, 1, 1, "", "", nan, 20, 100, 0, m_session.FSirano,
                                       0, 0, 0, 0));
    EXPECT_EQ(basket(m_session.FCARINO).rowCount(), 0u);
}

// Four threads, each with its own connection sharing the fixture's token, add part 6 five times
// with quantity t + 1. All 4 × 5 = 20 calls must answer 1, and the basket must end with exactly
// one line. Which thread's quantity survives is not checked.
TEST_F(BasketServerTest, TwoClientsAddingOnePartAtOnceMakeOneLine) {
    std::vector<std::thread> threads;
    std::atomic<int> answeredOne{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ServerConnection connection;
            connection.setParam("HostName", "127.0.0.1");
            connection.setParam("Port", std::to_string(m_server->port()));
            // Reuses the fixture's signed-in token, so the threads need no sign-in of their own.
            connection.setToken(m_connection.token());
            for (int i = 0; i < 5; ++i)
                answeredOne += add(connection, 6, t + 1, 4.69, {50, 0, 0, 0}) == 1;
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(answeredOne, 20);
    const DataTable t = basket(m_session.FCARINO);
    ASSERT_EQ(t.rowCount(), 1u);
    EXPECT_EQ(t.integer(0, t.requireColumn("STOKNO")), 6);
}

TEST_F(BasketServerTest, ResimVer5AnnouncesTheLengthOfItsStream) {
    TServerMethods1Client client(m_connection);
    const struct {
        std::int32_t stokno;
        bool picture;
    } cases[] = {{1, true}, {3, true}, {4, true}, {2, false}, {0, false}, {-7, false},
                 {std::numeric_limits<std::int32_t>::max(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stokno);
        // Starts at -1 so a call that leaves the out value untouched fails the equality check,
        // even for an empty stream.
        std::int64_t boy = -1;
        const Bytes bytes = client.ResimVer5(c.stokno, boy);
        EXPECT_EQ(boy, static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(boy > 0, c.picture);
        if (c.picture) {
            // Guarantees the byte indexing below is in range. 0xFF 0xD8 is the JPEG start-of-image
            // marker.
            ASSERT_GE(bytes.size(), 3u);
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
        }
    }
}

TEST_F(BasketServerTest, ThePictureRouteServesTheDocumentedCases) {
    // The picture route is served on the separate web port, not the method port.
    const unsigned short port = m_server->webPort();
    const struct {
        const char *target;
        unsigned status;
        std::size_t minBytes, maxBytes;
        const char *contentType;
    } cases[] = {
        {"/resimgoster.ashx?id=1", 200, 1200, 1000000, "image/jpeg"},
        {"/resimgoster.ashx?id=3", 200, 1, 1199, "image/jpeg"},
        {"/resimgoster.ashx?id=5", 200, 1200, 1000000, "text/html; charset=utf-8"},
        {"/resimgoster.ashx?x=1&id=4", 200, 1200, 1000000, "image/jpeg"},
        {"/resimgoster.ashx?id=2", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=0", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=-1", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=+1", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=1x", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=%31", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=2147483648", 404, 0, 100, nullptr},
        {"/resimgoster.ashx?id=99999999999999999999999", 404, 0, 100, nullptr},
        {"/resimgoster.ashx", 404, 0, 100, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target);
        const test::HttpAnswer answer = test::webGet(port, c.target);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_GE(answer.body.size(), c.minBytes);
        EXPECT_LE(answer.body.size(), c.maxBytes);
        if (c.contentType) {
            EXPECT_EQ(answer.contentType, c.contentType);
        }
    }
    // The web picture and the server picture are the same bytes.
    std::int64_t boy = 0;
    const Bytes stream = TServerMethods1Client(m_connection).ResimVer5(1, boy);
    const std::string web = test::webGet(port, "/resimgoster.ashx?id=1").body;
    // Compares the raw stream from ResimVer5 with the web body byte for byte.
    EXPECT_EQ(std::string(stream.begin(), stream.end()), web);
}
