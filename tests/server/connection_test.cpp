#include "connection.h"
#include "errors.h"

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace varnel;
using Clock = std::chrono::steady_clock;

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
TEST(ConnectionTest, BaglantiAcRetriesUntilTheServerAccepts) {
    const unsigned short port = freePort();
    boost::asio::io_context ioc;
    std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(750));
        acceptor = std::make_unique<boost::asio::ip::tcp::acceptor>(
            ioc, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), port));
    });
    ServerConnection connection;
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", std::to_string(port));
    int messages = 0;
    connection.setFailureMessage([&] { ++messages; });

    const auto started = Clock::now();
    const bool opened = BaglantiAc(connection, 1);
    const auto waited = Clock::now() - started;
    late.join();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(connection.connected());
    EXPECT_EQ(messages, 0);
    EXPECT_GE(waited, std::chrono::milliseconds(1000)); // two pauses of 500 ms
    EXPECT_LT(waited, std::chrono::milliseconds(1400));
}

TEST(ConnectionTest, BaglantiAcGivesUpAfterElevenAttemptsAndSaysSoWhenAsked) {
    ServerConnection connection;
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", std::to_string(freePort()));
    int messages = 0;
    connection.setFailureMessage([&] { ++messages; });
    const auto started = Clock::now();
    EXPECT_FALSE(BaglantiAc(connection, 1));
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(5500));
    EXPECT_EQ(messages, 1);
}
