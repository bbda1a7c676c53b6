#include "connection.h"
#include "errors.h"
#include "servermethods1client.h"
#include "tableanswer.h"
#include "support/scriptedserver.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace varnel;

namespace {

unsigned short freePort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor probe(ioc, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();
}

} // namespace

TEST(ConnectionTest, CopyKeepsTheSettingsAndStartsClosed) {
    ServerConnection connection;
    EXPECT_EQ(connection.connectionName(), "DataSnapCONNECTION");
    EXPECT_EQ(connection.param("DriverName"), "DataSnap");
    EXPECT_EQ(connection.param("CommunicationProtocol"), "tcp/ip");
    EXPECT_EQ(connection.param("Port"), "9090");
    EXPECT_EQ(connection.param("DatasnapContext"), "datasnap/");
    EXPECT_EQ(connection.param("DSProxyPort"), "8090");
    EXPECT_EQ(connection.param("Filters"), "{}");
    EXPECT_FALSE(connection.loginPrompt());
    connection.setParam("HostName", "sunucu.example");
    const auto copy = connection.copy();
    EXPECT_EQ(copy->param("HostName"), "sunucu.example");
    EXPECT_FALSE(copy->connected());
    EXPECT_EQ(copy->methodTarget("StokAraGetir"), "/datasnap/rest/TServerMethods1/StokAraGetir");
}

TEST(ConnectionTest, OpenFailsClearlyOnABadPortOrNoServer) {
    ServerConnection connection;
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", "90x");
    EXPECT_THROW(connection.open(), ConnectionError);
    connection.setParam("Port", std::to_string(freePort()));
    EXPECT_THROW(connection.open(), ConnectionError);
    EXPECT_FALSE(connection.connected());
}

// The server starts accepting while the routine waits after its second failed attempt.
TEST(ConnectionTest, OpenWithRetriesRetriesUntilTheServerAccepts) {
    const unsigned short port = freePort();
    boost::asio::io_context ioc;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
    std::vector<std::chrono::milliseconds> pauses;
    ServerConnection connection;
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", std::to_string(port));
    const bool opened = openWithRetries(connection, [&](std::chrono::milliseconds pause) {
        pauses.push_back(pause);
        if (pauses.size() == 2)
            acceptor = std::make_unique<boost::asio::ip::tcp::acceptor>(
                ioc, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(connection.connected());
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(2, std::chrono::milliseconds(500)));
    // One connection reached the listener: the attempt that succeeded was the last.
    ASSERT_TRUE(acceptor);
    acceptor->non_blocking(true);
    int accepted = 0;
    boost::system::error_code ec;
    while (!ec) {
        boost::asio::ip::tcp::socket socket(ioc);
        acceptor->accept(socket, ec);
        accepted += !ec;
    }
    EXPECT_EQ(ec, boost::asio::error::would_block);
    EXPECT_EQ(accepted, 1);
}

// Telling the user is the caller's part (the client's server-call helper).
TEST(ConnectionTest, OpenWithRetriesGivesUpAfterElevenAttempts) {
    ServerConnection connection;
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", std::to_string(freePort()));
    std::vector<std::chrono::milliseconds> pauses;
    EXPECT_FALSE(openWithRetries(connection, [&](auto pause) { pauses.push_back(pause); }));
    EXPECT_FALSE(connection.connected());
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(11, std::chrono::milliseconds(500)));
}

// The token set at sign-in goes with every call as a bearer header: on the connection it was set
// on and on every copy made from it afterwards. A copy is a snapshot, so a copy made before the
// sign-in, like a connection never signed in, sends none.
TEST(ConnectionTest, TheSessionTokenTravelsOnTheConnectionAndEveryLaterCopy) {
    std::mutex mutex;
    std::optional<std::string> seen; // guarded by mutex
    test::ScriptedServer server([&](const test::ScriptedServer::Request &request) {
        std::lock_guard lock(mutex);
        seen = request.header("Authorization");
        return test::ScriptedServer::http(R"({"result":["x"]})");
    });
    const std::string token = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    using Sender = std::function<std::unique_ptr<ServerConnection>(ServerConnection &)>;
    const struct {
        const char *name;
        Sender sender; // null: the main connection itself
        std::optional<std::string> expected;
    } cases[] = {
        {"main connection",
         [&](ServerConnection &main) {
             main.setToken(token);
             return nullptr;
         },
         "Bearer " + token},
        {"copy",
         [&](ServerConnection &main) {
             main.setToken(token);
             return main.copy();
         },
         "Bearer " + token},
        {"copy of a copy",
         [&](ServerConnection &main) {
             main.setToken(token);
             return main.copy()->copy();
         },
         "Bearer " + token},
        {"copy made before the token",
         [&](ServerConnection &main) {
             auto early = main.copy();
             main.setToken(token);
             return early;
         },
         std::nullopt},
        {"never signed in", [](ServerConnection &) { return nullptr; }, std::nullopt},
        {"token cleared",
         [&](ServerConnection &main) {
             main.setToken(token);
             main.setToken("");
             return main.copy();
         },
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConnection main;
        main.setParam("HostName", "127.0.0.1");
        main.setParam("Port", std::to_string(server.port()));
        main.setCallTimeout(std::chrono::seconds(5));
        const auto other = c.sender(main);
        ServerConnection &sender = other ? *other : main;
        {
            std::lock_guard lock(mutex);
            seen = "no request";
        }
        const auto reply =
            sender.post(sender.methodTarget("EchoString"), R"({"_parameters":["x"]})");
        EXPECT_EQ(reply.status, 200u);
        std::lock_guard lock(mutex);
        EXPECT_EQ(seen, c.expected);
    }
}

// Whatever the server answered as a token, it can never add a header line of its own.
TEST(ConnectionTest, ATokenIsOnlyTakenWithTokenCharacters) {
    const struct {
        std::string token;
        bool taken;
    } cases[] = {
        {std::string(64, 'f'), true},
        {"Ab9-._~+/==", true},
        {"", true},
        {"abc\r\nX-Injected: 1", false},
        {"abc def", false},
        {"abc\n", false},
        {"=", false},
        {"a=b", false},
        {"ş", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.token);
        ServerConnection connection;
        connection.setToken("before");
        if (c.taken) {
            EXPECT_NO_THROW(connection.setToken(c.token));
            EXPECT_EQ(connection.token(), c.token);
        } else {
            EXPECT_THROW(connection.setToken(c.token), std::invalid_argument);
            EXPECT_EQ(connection.token(), "before");
        }
    }
}

// What reaches the server when it closes a connection. The scripted server answers once per
// connection and then closes it, as a server closing an idle keep-alive connection does;
// `drop` makes it take the request and close without answering, as when an answer is lost
// after the server acted. A connection seen closed is left before a request goes out, so any
// call goes out once on a fresh one; a request sent on a connection closed under it goes out a
// second time only when it changes nothing.
TEST(ConnectionTest, ARequestIsRepeatedOnlyAfterAnIdleCloseAndNeverWhenItChangesData) {
    std::mutex mutex;
    int received = 0;  // guarded by mutex
    bool drop = false; // guarded by mutex
    test::ScriptedServer server([&](const test::ScriptedServer::Request &request) {
        std::lock_guard lock(mutex);
        ++received;
        if (drop)
            return std::string();
        const bool procedure = request.target().ends_with("/SepetSecimGuncelle");
        return test::ScriptedServer::http(procedure ? R"({"result":[]})" : R"({"result":["x"]})");
    });
    using Call = std::function<void(TServerMethods1Client &)>;
    const Call echo = [](TServerMethods1Client &c) { EXPECT_EQ(c.EchoString("x"), "x"); };
    const Call mark = [](TServerMethods1Client &c) { c.SepetSecimGuncelle(3, 1); };
    const struct {
        const char *name;
        bool exchangedBefore; // one whole call on the same connection first
        bool dropAnswer;
        Call call;
        int requests; // that reached the server for the call under test
        bool succeeds;
    } cases[] = {
        {"read after an idle close: on a new connection", true, false, echo, 1, true},
        {"mark after an idle close: on a new connection", true, false, mark, 1, true},
        {"read on a freshly opened connection, answer dropped", false, true, echo, 1, false},
        {"mark on a freshly opened connection, answer dropped", false, true, mark, 1, false},
        {"read on a used connection, answer dropped after the idle close", true, true, echo, 1,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerConnection connection;
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(server.port()));
        connection.setCallTimeout(std::chrono::seconds(5));
        TServerMethods1Client client(connection);
        {
            std::lock_guard lock(mutex);
            drop = false;
        }
        if (c.exchangedBefore) {
            const int closedBefore = server.closed();
            echo(client);
            server.waitForCloseAfter(closedBefore);
        } else
            ASSERT_TRUE(openWithRetries(connection)); // opened, nothing exchanged yet
        {
            std::lock_guard lock(mutex);
            received = 0;
            drop = c.dropAnswer;
        }
        bool succeeded = true;
        try {
            c.call(client);
        } catch (const ConnectionError &) {
            succeeded = false;
        }
        std::lock_guard lock(mutex);
        EXPECT_EQ(received, c.requests);
        EXPECT_EQ(succeeded, c.succeeds);
    }
}

TEST(ConnectionTest, TheMethodsThatChangeDataAreMarked) {
    for (const char *name : {"SepetEkle2", "SepetGuncelle2", "SepetSecimGuncelle", "SepetSatirSil",
                             "SepetHepsiniSil", "SiparisKaydet", "BakiyeDuzenle", "BakiyeDegistir",
                             "BakiyeFiyatDegistir"})
        EXPECT_TRUE(methods::changesData(name)) << name;
    for (const char *name : {"SepetVer2", "StokAraGetir", "TeslimVer", "EchoString", "BuyukGetir"})
        EXPECT_FALSE(methods::changesData(name)) << name;
}

// The table decoder's parser reads past an answer's last byte; a body that arrives without
// that room would be copied whole to make it.
TEST(ConnectionTest, AnAnswerArrivesWithRoomAfterItsEnd) {
    for (std::size_t size : {0u, 10u, 70000u, 3000000u}) {
        SCOPED_TRACE(size);
        const std::string body = R"({"result":[")" + std::string(size, 'x') + R"("]})";
        test::ScriptedServer server(
            [&](const std::string &) { return test::ScriptedServer::http(body); });
        ServerConnection connection;
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(server.port()));
        connection.setCallTimeout(std::chrono::seconds(5));
        const ServerConnection::Reply reply =
            connection.post(connection.methodTarget("EchoString"), R"({"_parameters":["x"]})");
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, body);
        EXPECT_GE(reply.body.capacity(), reply.body.size() + wire::kAnswerPadding);
    }
}
