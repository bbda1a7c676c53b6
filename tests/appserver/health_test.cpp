// What a front's health check and a rolling upgrade rely on: liveness, readiness, and a
// SIGTERM that takes the server out of service without dropping a call.

#include "support/demostore.h"
#include "support/serverprocess.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

using namespace varnel;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

struct Answer {
    unsigned status = 0; // 0: the connection was refused or dropped
    std::string body;
};

Answer call(unsigned short port, http::verb method, const std::string &target,
            const std::string &body = {}) {
    try {
        net::io_context ioc;
        net::ip::tcp::socket socket(ioc);
        socket.connect({net::ip::make_address("127.0.0.1"), port});
        http::request<http::string_body> request{method, target, 11};
        request.set(http::field::host, "127.0.0.1");
        request.body() = body;
        request.prepare_payload();
        http::write(socket, request);
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        http::read(socket, buffer, response);
        return {response.result_int(), response.body()};
    } catch (const boost::system::system_error &) {
        return {};
    }
}

Answer echo(unsigned short port) {
    return call(port, http::verb::post, "/datasnap/rest/TServerMethods1/EchoString",
                R"({"_parameters":["hi"]})");
}

} // namespace

TEST(HealthTest, ASignalledServerTurnsUnreadyServesOnForTheNoticeThenExits) {
    test::DemoStore store(200);
    test::ServerProcess server(store.path(), 0, {"--drain-notice", "1500"});
    const struct {
        const char *target;
        unsigned status;
        const char *body;
    } before[] = {
        {"/health/live", 200, "live\n"},
        {"/health/ready", 200, "ready\n"},
    };
    for (const auto &row : before) {
        SCOPED_TRACE(row.target);
        const Answer a = call(server.webPort(), http::verb::get, row.target);
        EXPECT_EQ(a.status, row.status);
        EXPECT_EQ(a.body, row.body);
    }

    const auto signalled = std::chrono::steady_clock::now();
    server.terminate();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // During the notice: unready to the front, yet every call is still answered.
    EXPECT_EQ(call(server.webPort(), http::verb::get, "/health/ready").status, 503u);
    EXPECT_EQ(call(server.webPort(), http::verb::get, "/health/live").status, 200u);
    EXPECT_EQ(echo(server.port()).status, 200u);
    EXPECT_EQ(server.waitForExit(std::chrono::seconds(25)), 0);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_GE(took, std::chrono::milliseconds(1400)) << "left before the notice ran out";
    EXPECT_LT(took, std::chrono::seconds(15)) << "nothing in flight, yet it waited out its bound";
    EXPECT_EQ(echo(server.port()).status, 0u) << "still accepting after it exited";
}

TEST(HealthTest, TheAccessLogNamesEachCallButNeverItsSecrets) {
    test::DemoStore store(200);
    const std::string logPath = store.path() + ".access.log";
    if (test::testEngine() != store::Engine::SQLite)
        GTEST_SKIP() << "the log's place is beside the SQLite file";
    test::ServerProcess server(store.path(), 0, {"--access-log", logPath});
    const Answer signIn = call(server.port(), http::verb::post,
                               "/datasnap/rest/TServerMethods1/OturumAc",
                               R"({"_parameters":["DEMO-BAYI","BAYI","1234",null]})");
    ASSERT_EQ(signIn.status, 200u);
    // The out parameter comes first: {"result":["<token>",{…}]}.
    constexpr std::string_view kStart = R"({"result":[")";
    ASSERT_TRUE(signIn.body.starts_with(kStart)) << signIn.body;
    const std::string token =
        signIn.body.substr(kStart.size(), signIn.body.find('"', kStart.size()) - kStart.size());
    ASSERT_GE(token.size(), 20u) << signIn.body;

    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
    http::request<http::string_body> search{
        http::verb::post, "/datasnap/rest/TServerMethods1/StokAraGetir", 11};
    search.set(http::field::host, "127.0.0.1");
    search.set(http::field::authorization, "Bearer " + token);
    search.body() = R"({"_parameters":["fren",null]})";
    search.prepare_payload();
    http::write(socket, search);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> found;
    http::read(socket, buffer, found);
    ASSERT_EQ(found.result_int(), 200u);
    EXPECT_EQ(call(server.webPort(), http::verb::get, "/ip.php?secret=x").status, 200u);
    EXPECT_EQ(call(server.port(), http::verb::get, "/datasnap/rest/TServerMethods1/Nope").status,
              404u);

    server.terminate();
    ASSERT_EQ(server.waitForExit(std::chrono::seconds(15)), 0);
    std::ifstream in(logPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const auto has = [&](const std::string &part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(has(" 127.0.0.1 - POST /datasnap/rest/TServerMethods1/OturumAc 200 "), 1);
    EXPECT_EQ(has(" 127.0.0.1 BAYI POST /datasnap/rest/TServerMethods1/StokAraGetir 200 "), 1);
    EXPECT_EQ(has(" 127.0.0.1 - GET /ip.php 200 9 "), 1);
    EXPECT_EQ(has(" GET /datasnap/rest/TServerMethods1/Nope 404 "), 1);
    for (const std::string &secret : {token, std::string("DEMO-BAYI"), std::string("secret"),
                                      std::string("fren")})
        EXPECT_EQ(has(secret), 0) << secret;
}
