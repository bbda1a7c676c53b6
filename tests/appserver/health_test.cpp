// What a front's health check and a rolling upgrade rely on: liveness, readiness, and a
// SIGTERM that takes the server out of service without dropping a call.

#include "appserver/store/stores.h"
#include "support/demostore.h"
#include "support/rawhttp.h"
#include "support/serverprocess.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace varnel;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

using Answer = test::HttpAnswer;

// The answer, or status 0 when the connection was refused or dropped.
Answer call(unsigned short port, http::verb method, const std::string &target,
            const std::string &body = {}, const std::string &token = {}) {
    // A boost system_error, as from a refused or dropped connection, becomes a default Answer with
    // status 0; a token goes as a Bearer authorization, and an empty token passes an empty string.
    try {
        return test::httpCall(port, method, target, body, token.empty() ? "" : "Bearer " + token);
    } catch (const boost::system::system_error &) {
        return {};
    }
}

// Only its status is checked: 200 while the methods port serves, 0 once it is closed.
Answer echo(unsigned short port) {
    return call(port, http::verb::post, "/datasnap/rest/TServerMethods1/EchoString",
                R"({"_parameters":["hi"]})");
}

} // namespace

// With a 1500 ms notice, readiness answers 404 "draining" right after SIGTERM while liveness and
// method calls keep answering, and the process exits with code 0 no sooner than 1.4 s and well
// before 15 s.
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
    // 200 ms falls well inside the 1500 ms notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // During the notice: draining to the front, yet every call is still answered.
    const Answer draining = call(server.webPort(), http::verb::get, "/health/ready");
    EXPECT_EQ(draining.status, 404u);
    EXPECT_EQ(draining.body, "draining\n");
    EXPECT_EQ(call(server.webPort(), http::verb::get, "/health/live").status, 200u);
    EXPECT_EQ(echo(server.port()).status, 200u);
    EXPECT_EQ(server.waitForExit(std::chrono::seconds(25)), 0);
    const auto took = std::chrono::steady_clock::now() - signalled;
    // 1400 ms leaves 100 ms of slack under the notice for timer and start-up skew.
    EXPECT_GE(took, std::chrono::milliseconds(1400)) << "left before the notice ran out";
    EXPECT_LT(took, std::chrono::seconds(15)) << "nothing in flight, yet it waited out its bound";
    EXPECT_EQ(echo(server.port()).status, 0u) << "still accepting after it exited";
}

// After the notice the methods port is closed, but a call still running is answered, and until
// then the web port tells the front "draining": a front that read the server as dead would
// end that call.
TEST(HealthTest, ACallStillRunningAfterTheNoticeIsAnsweredWhileTheServerReadsDraining) {
    test::DemoStore store(200);
    auto stores = store::openStores(store.path());
    // The token is opened straight in the store, so the blocked call needs no sign-in through the
    // server.
    const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI")->session;
    const std::string token = stores->accounts.openSession(dealer.FSirano);
    test::ServerProcess server(store.path(), 0, {"--drain-notice", "300"});

    // The test holds the basket's write lock, so that the line below waits in the store.
    std::unique_ptr<store::Pool::Lease> holder(new store::Pool::Lease(stores->pool.acquire()));
    std::optional<store::Transaction> locked(holder->db());
    if (stores->pool.engine() == store::Engine::PostgreSQL)
        holder->db().exec("LOCK TABLE basket_lines IN EXCLUSIVE MODE");
    auto added = std::async(std::launch::async, [&] {
        return call(server.port(), http::verb::post, "/datasnap/rest/TServerMethods1/SepetEkle2",
                    R"({"_parameters":[null,1,5,"","",2.0,0,0,0,0,0,0,0,0]})", token);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Still pending after 300 ms shows the call is blocked in the store rather than answered.
    ASSERT_EQ(added.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the line did not wait for the lock";

    server.terminate();
    // 900 ms outlasts the 300 ms notice, so the methods port is closed while readiness still reads
    // draining because the call is running.
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(echo(server.port()).status, 0u) << "still accepting calls after the notice";
    const Answer ready = call(server.webPort(), http::verb::get, "/health/ready");
    EXPECT_EQ(ready.status, 404u);
    EXPECT_EQ(ready.body, "draining\n");
    EXPECT_EQ(added.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // The transaction is ended before its lease is released, since it works on holder's
    // connection; this frees the lock and lets the blocked call finish.
    locked.reset();
    holder.reset();
    const Answer answer = added.get();
    EXPECT_EQ(answer.status, 200u);
    // The waiting SepetEkle2 completes with result 1 even though the notice ran out while it was
    // blocked.
    EXPECT_EQ(answer.body, R"({"result":[1]})");
    EXPECT_EQ(server.waitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(call(server.webPort(), http::verb::get, "/health/live").status, 0u)
        << "still answering after it exited";
}

TEST(HealthTest, TheAccessLogNamesEachCallButNeverItsSecrets) {
    test::DemoStore store(200);
    const std::string logPath = store.path() + ".access.log";
    // logPath is built from the SQLite file's path, so other engines skip.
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
    // Takes the characters from the end of kStart up to the next quote; the check below requires
    // at least 20 of them.
    const std::string token =
        signIn.body.substr(kStart.size(), signIn.body.find('"', kStart.size()) - kStart.size());
    ASSERT_GE(token.size(), 20u) << signIn.body;

    // Sent by hand over its own socket as HTTP/1.1, carrying the Bearer token and the search term
    // "fren".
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
    // Counts the lines containing the text, so each expectation below also checks that a call is
    // logged exactly once.
    const auto has = [&](const std::string &part) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string &line) {
            return line.find(part) != std::string::npos;
        });
    };
    // "-" stands where the user goes before sign-in; after it, the token's call is logged under
    // BAYI.
    EXPECT_EQ(has(" 127.0.0.1 - POST /datasnap/rest/TServerMethods1/OturumAc 200 "), 1);
    EXPECT_EQ(has(" 127.0.0.1 BAYI POST /datasnap/rest/TServerMethods1/StokAraGetir 200 "), 1);
    // The query string is absent from the logged target.
    EXPECT_EQ(has(" 127.0.0.1 - GET /ip.php 200 9 "), 1);
    EXPECT_EQ(has(" GET /datasnap/rest/TServerMethods1/Nope 404 "), 1);
    // Neither the token, the workstation name, the query value nor the search term may appear on
    // any line.
    for (const std::string &secret : {token, std::string("DEMO-BAYI"), std::string("secret"),
                                      std::string("fren")})
        EXPECT_EQ(has(secret), 0) << secret;
}
