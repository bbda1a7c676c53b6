// Requests no honest client sends, over a real socket: each gets a clear error where an answer
// is still possible, and neither the server nor its store suffers.

#include "appserver.h"
#include "servermethods1client.h"
#include "support/demostore.h"
#include "support/integrity.h"
#include "support/testserver.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace varnel;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

struct Answer {
    int status = 0; // 0: the server closed without answering
    std::string body;
};

// Opens a fresh connection for each call and writes the bytes exactly as given, so malformed
// requests reach the server unchanged. Any error, including the server closing without a response,
// yields a default Answer: status 0 and an empty body. That fails both checks in the case loop.
// The connect call takes no error code, so a refused connection throws and ends the test.
Answer sendRaw(unsigned short port, const std::string &raw) {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    boost::system::error_code ec;
    // The write's error is not checked on its own: http::read reuses ec and overwrites it, so only
    // the outcome of the read decides the Answer.
    net::write(socket, net::buffer(raw), ec);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response, ec);
    if (ec)
        return {};
    return {static_cast<int>(response.result_int()), response.body()};
}

// A signed-in dealer's token, so that the requests below fail for what they carry.
std::string g_token;

// Builds a complete raw POST whose Content-Length is the exact body size. It carries g_token,
// which must be set first; before that it sends an empty bearer token.
std::string post(const std::string &method, const std::string &body) {
    return "POST /datasnap/rest/TServerMethods1/" + method +
           " HTTP/1.1\r\nHost: t\r\nContent-Type: application/json\r\nAuthorization: Bearer " +
           g_token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

TEST(BadInputTest, EveryBadRequestGetsAClearErrorAndTheServerStaysWhole) {
    test::DemoStore db(500);
    appserver::HttpLimits limits;
    // The short read timeout lets the "half a request, then silence" case reach its 408 answer
    // after about 300 ms instead of waiting for a default limit.
    limits.readTimeout = std::chrono::milliseconds(300);
    const auto server = test::startTestServer(db.path(), limits);
    const unsigned short port = server->port();
    ServerConnection connection;
    test::pointAt(connection, *server);
    const TSonucBilgisi dealer = test::signInAs(connection, "BAYI");
    // Every request built by post() from here on carries this dealer's token, so a failing case
    // fails for its body rather than for missing authorisation.
    g_token = connection.token();

    // Used as the second StokAraGetir parameter in the "wrong parameter type" case and in the
    // hang-up loop below.
    const std::string session =
        json::serialize(marshal::toJson(TSonucBilgisi{})); // a well-formed object
    // Each case pairs a raw request with the status the server must answer. All of them also need
    // an error body, so a case whose connection closes without an answer (status 0) fails.
    const struct {
        const char *name;
        std::string raw;
        int status;
    } cases[] = {
        {"malformed JSON", post("StokAraGetir", "{\"_parameters\":["), 400},
        {"not an object", post("StokAraGetir", "[1]"), 400},
        {"a key twice", post("EchoString", R"({"_parameters":["a"],"_parameters":["b"]})"), 400},
        {"NaN", post("EchoString", "{\"_parameters\":[NaN]}"), 400},
        {"too few parameters", post("StokAraGetir", R"({"_parameters":["ABC"]})"), 400},
        {"too many parameters",
         post("StokAraGetir", R"({"_parameters":["ABC",null,1]})"), 400},
        {"wrong parameter type", post("StokAraGetir", "{\"_parameters\":[5," + session + "]}"),
         400},
        {"integer out of range", post("SepetSecimGuncelle", R"({"_parameters":[99999999999,1]})"),
         400},
        {"out slot not null", post("ResimVer5", R"({"_parameters":[1,5]})"), 400},
        {"object of another class",
         post("StokAraGetir",
              R"({"_parameters":["ABC",{"type":"baglantiu.TTusSonuclari","id":1,"fields":{}}]})"),
         400},
        {"object with missing fields",
         post("StokAraGetir",
              R"({"_parameters":["ABC",{"type":"baglantiu.TSonucBilgisi","id":1,"fields":{}}]})"),
         400},
        {"deep nesting",
         post("EchoString", std::string(200, '[') + std::string(200, ']')), 400},
        {"invalid UTF-8", post("EchoString", "{\"_parameters\":[\"\xc3\x28\"]}"), 400},
        {"unknown method", post("YokBoyleMetot", R"({"_parameters":[]})"), 404},
        {"unknown path", "POST /baska/yol HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n", 404},
        {"GET on a method", "GET /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\n\r\n",
         405},
        {"body over the limit",
         "POST /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\nContent-Length: " +
             std::to_string(2 * 1024 * 1024) + "\r\n\r\n{",
         413},
        {"header over the limit",
         "POST /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\nX-Pad: " +
             std::string(20000, 'a') + "\r\n\r\n",
         431},
        {"not HTTP", "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03garbage\r\n\r\n", 400},
        {"half a request, then silence",
         "POST /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\nContent-Length: "
         "100\r\n\r\n{\"_param",
         408},
    };
    // Each case gets its own connection, so a connection the server drops after one bad request
    // cannot affect the next case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = sendRaw(port, c.raw);
        EXPECT_EQ(answer.status, c.status);
        // Looks for an "error" key holding a string value in the body, not just a non-empty body.
        EXPECT_NE(answer.body.find("\"error\":\""), std::string::npos) << answer.body;
    }

    // A client that asks for a large answer and hangs up without reading it.
    for (int i = 0; i < 20; ++i) {
        net::io_context ioc;
        net::ip::tcp::socket socket(ioc);
        socket.connect({net::ip::make_address("127.0.0.1"), port});
        // The request is written but never read; the connection is reset while the server may
        // still be producing the large answer.
        net::write(socket, net::buffer(post("StokAraGetir",
                                             "{\"_parameters\":[\"FREN\"," + session + "]}")));
        socket.set_option(net::socket_base::linger(true, 0)); // reset, not a polite close
        socket.close();
    }
    // A client that connects and says nothing.
    {
        net::io_context ioc;
        net::ip::tcp::socket idle(ioc);
        // This connection stays open and silent for the whole block, and the next request must
        // still be answered while it is held. The non-ASCII text also checks that UTF-8
        // round-trips unchanged.
        idle.connect({net::ip::make_address("127.0.0.1"), port});
        EXPECT_EQ(sendRaw(port, post("EchoString", R"({"_parameters":["hâlâ"]})")).body,
                  R"({"result":["hâlâ"]})");
    }

    // After every bad request, reset and idle connection above, a normal typed call must still
    // return rows from the same store.
    EXPECT_GT(TServerMethods1Client(connection).StokAraGetir("FREN", dealer).rowCount(), 0u);

    // The server is stopped before the store file is checked. The integrity check only runs for
    // the SQLite engine; other engines skip it.
    server->stop();
    if (test::testEngine() == store::Engine::SQLite) {
        EXPECT_EQ(test::integrityCheck(db.path()), "ok");
    }
}
