// The server-method client against a scripted peer: what it sends, and how it takes answers
// that are right, wrong or broken.

#include "servermethods1client.h"
#include "support/scriptedserver.h"

#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

using namespace varnel;
using test::ScriptedServer;

namespace {

// Each request body is kept in lastRequest and answered with whatever answer holds at that moment.
// The lambda captures this, so a Peer must stay where it was built. The connection is declared
// last, so it is destroyed before the server it points at.
struct Peer {
    std::string lastRequest;
    std::string answer;
    ScriptedServer server{[this](const std::string &body) {
        lastRequest = body;
        return answer;
    }};
    ServerConnection connection;

    Peer() {
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(server.port()));
        // The timeout keeps a peer that never answers from hanging the test.
        connection.setCallTimeout(std::chrono::seconds(5));
    }
};

// Data is stored by column: one array per column, each holding "rows" values.
const char *kTable = R"({"columns":[["STOK_STOKNO","int32"],["ADI","string"]],"rows":1,"data":[[7],["BUJİ"]]})";

} // namespace

TEST(ClientTest, ParametersTravelInDeclarationOrderWithOutSlotsNull) {
    Peer peer;
    peer.answer = ScriptedServer::http(std::string(R"({"result":[)") + kTable + "]}");
    TServerMethods1Client client(peer.connection);

    // The empty optional goes out as null, and the leading spaces are kept. Looking up "adi" finds
    // the column "ADI", so column names match without regard to case.
    const DataTable rows = client.StokAraGetir("  FRE", std::nullopt);
    EXPECT_EQ(peer.lastRequest, R"({"_parameters":["  FRE",null]})");
    ASSERT_EQ(rows.rowCount(), 1u);
    EXPECT_EQ(rows.text(0, rows.requireColumn("adi")), "BUJİ");

    // The answer's slots follow the out parameters: size, name, then the stream object, which
    // comes back as raw bytes.
    peer.answer = ScriptedServer::http(R"({"result":[5,"belge.pdf",{"stream":"SGVsbG8="}]})");
    std::int64_t size = -1;
    std::string name;
    TSonucBilgisi session;
    session.FADI = "BAYI";
    const Bytes bytes = client.BelgeIndir2(9, size, name, session);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Hello");
    EXPECT_EQ(size, 5);
    EXPECT_EQ(name, "belge.pdf");
    // Out parameters travel as null; the session goes as a typed object with an id.
    EXPECT_TRUE(peer.lastRequest.starts_with(R"({"_parameters":[9,null,null,{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{)"))
        << peer.lastRequest;
    EXPECT_EQ(session.FADI, "BAYI"); // the caller's object is untouched

    peer.answer = ScriptedServer::http(R"({"result":[]})");
    // The scripted peer closes after each answer, and a mark is never sent twice: it goes out
    // on a new connection.
    peer.connection.close();
    // Closing first checks that the next call opens a new connection rather than failing on the
    // old one.
    client.SepetSecimGuncelle(3, 1);
    EXPECT_EQ(peer.lastRequest, R"({"_parameters":[3,1]})");

    peer.answer = ScriptedServer::http(R"({"result":[1.5,-2,1]})");
    double usd = 0, eur = 0;
    // The last slot is the return value and the earlier ones fill the out parameters: [1.5,-2,1]
    // gives usd 1.5, eur -2 and a result of 1.
    EXPECT_EQ(client.KurlariAl(usd, eur), 1);
    EXPECT_EQ(usd, 1.5);
    EXPECT_EQ(eur, -2.0);

    peer.answer = ScriptedServer::http(R"({"result":[null]})");
    // A null result becomes an empty optional instead of an error.
    EXPECT_FALSE(client.BuyukGetir("X").has_value());
}

// A 500 answer's "error" text becomes the exception message byte for byte, non-ASCII letters
// included.
TEST(ClientTest, ServerErrorsCarryTheServersMessage) {
    Peer peer;
    peer.answer = ScriptedServer::http(R"({"error":"Stok bulunamadı: ş"})", 500);
    TServerMethods1Client client(peer.connection);
    try {
        client.StokAraGetir("ABC", TSonucBilgisi{});
        FAIL() << "no exception";
    } catch (const ServerError &e) {
        EXPECT_STREQ(e.what(), "Stok bulunamadı: ş");
    }
}

// Each case gets a fresh peer. Either exception type is accepted, but size and name must keep
// their starting values, so out parameters are written only after the whole answer has been read.
TEST(ClientTest, MalformedAnswersAreClearErrorsAndChangeNothing) {
    const struct {
        const char *name;
        std::string raw;
    } cases[] = {
        {"not JSON", ScriptedServer::http("<html>")},
        {"truncated body", ScriptedServer::http(R"({"result":[5,"a",)", 200, 400)},
        {"no result", ScriptedServer::http(R"({"rezult":[]})")},
        {"result not array", ScriptedServer::http(R"({"result":{}})")},
        {"too few slots", ScriptedServer::http(R"({"result":[5,"a"]})")},
        {"too many slots", ScriptedServer::http(R"({"result":[5,"a",{"stream":""},1]})")},
        {"size not integer", ScriptedServer::http(R"({"result":["5","a",{"stream":""}]})")},
        {"name not text", ScriptedServer::http(R"({"result":[5,7,{"stream":""}]})")},
        {"stream not base64", ScriptedServer::http(R"({"result":[5,"a",{"stream":"@@@@"}]})")},
        {"stream as text", ScriptedServer::http(R"({"result":[5,"a","SGVsbG8="]})")},
        {"HTTP status without body", ScriptedServer::http("", 503)},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n"},
        {"closed without answer", ""},
        {"deep nesting", ScriptedServer::http(std::string(100, '[') + std::string(100, ']'))},
        {"invalid UTF-8", ScriptedServer::http("{\"result\":[5,\"\xff\",{\"stream\":\"\"}]}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Peer peer;
        peer.answer = c.raw;
        TServerMethods1Client client(peer.connection);
        std::int64_t size = -1;
        std::string name = "unchanged";
        try {
            client.BelgeIndir(1, size, name);
            ADD_FAILURE() << "accepted";
        } catch (const ProtocolError &e) {
            EXPECT_NE(std::string(e.what()), "");
        } catch (const ConnectionError &e) {
            EXPECT_NE(std::string(e.what()), "");
        }
        EXPECT_EQ(size, -1);
        EXPECT_EQ(name, "unchanged");
    }
}

// Each table breaks one rule: row count against data, column count against data, a value of the
// wrong type, 2147483648 just past int32, an unknown type, two names differing only in case, a
// date value in a form that is refused, a column without a type, a negative row count, a bool
// given as a number, and no object at all.
TEST(ClientTest, TablesThatDoNotFitAreRefused) {
    const char *cases[] = {
        R"({"columns":[["A","int32"]],"rows":2,"data":[[1]]})",
        R"({"columns":[["A","int32"]],"rows":1,"data":[[1],[2]]})",
        R"({"columns":[["A","int32"]],"rows":1,"data":[["x"]]})",
        R"({"columns":[["A","int32"]],"rows":1,"data":[[2147483648]]})",
        R"({"columns":[["A","money"]],"rows":1,"data":[[1]]})",
        R"({"columns":[["A","string"],["a","string"]],"rows":0,"data":[[],[]]})",
        R"({"columns":[["A","date"]],"rows":1,"data":[["11.12.2026"]]})",
        R"({"columns":[["A"]],"rows":0,"data":[[]]})",
        R"({"columns":[],"rows":-1,"data":[]})",
        R"({"columns":[["A","bool"]],"rows":1,"data":[[0]]})",
        R"([1,2,3])",
    };
    for (const char *table : cases) {
        SCOPED_TRACE(table);
        Peer peer;
        peer.answer = ScriptedServer::http(std::string(R"({"result":[)") + table + "]}");
        TServerMethods1Client client(peer.connection);
        EXPECT_THROW(client.SepetVer2(1), ProtocolError);
    }
}

// The NaN is caught while the request is being built, so lastRequest stays empty.
TEST(ClientTest, NotANumberIsNeverSent) {
    Peer peer;
    peer.answer = ScriptedServer::http(R"({"result":[1]})");
    TServerMethods1Client client(peer.connection);
    EXPECT_THROW(client.SepetEkle2(TSonucBilgisi{}, 1, 1, "B", "S", std::nan(""), 20, 1, 0, 1, 0,
                                   0, 0, 0),
                 ProtocolError);
    EXPECT_EQ(peer.lastRequest, ""); // nothing left the client
}

// The sign-in's out parameter: the token when the server grants a session, untouched on a
// refusal that raises.
TEST(ClientTest, OturumAcSendsTheTypedLoginAndReadsTheToken) {
    Peer peer;
    TServerMethods1Client client(peer.connection);
    const std::string token(64, 'a');
    TSonucBilgisi granted;
    granted.FADI = "BAYI";
    granted.FAKTIF = 1;
    // The token comes first and the session object second.
    peer.answer = ScriptedServer::http(R"({"result":[")" + token + R"(",)" +
                                       boost::json::serialize(marshal::toJson(granted)) + "]}");
    std::string anahtar = "old";
    const auto session = client.OturumAc("PC-1", "BAYI", "ŞİFRE\"1", anahtar);
    // The quote in the password is escaped, and the out slot goes as null whatever anahtar held
    // before.
    EXPECT_EQ(peer.lastRequest, R"({"_parameters":["PC-1","BAYI","ŞİFRE\"1",null]})");
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->FADI, "BAYI");
    EXPECT_EQ(session->FAKTIF, 1);
    EXPECT_EQ(anahtar, token);

    // An empty token with a null session means a refusal: no session, and anahtar is set to the
    // empty token.
    peer.answer = ScriptedServer::http(R"({"result":["",null]})");
    EXPECT_FALSE(client.OturumAc("PC-1", "BAYI", "YANLIS", anahtar).has_value());
    EXPECT_EQ(anahtar, "");

    anahtar = "kept";
    peer.answer = ScriptedServer::http(
        R"({"error":"Çok fazla hatalı giriş denemesi, lütfen bir süre sonra tekrar deneyiniz."})",
        429);
    // A 429 raises ServerError before any slot is read.
    EXPECT_THROW(client.OturumAc("PC-1", "BAYI", "YANLIS", anahtar), ServerError);
    EXPECT_EQ(anahtar, "kept");
}
