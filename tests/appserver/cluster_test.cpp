// Two application servers over one store behind a TLS front (haproxy, as the cluster demo runs
// it): one server is killed in the middle of a dealer's session and the next call goes through
// the other, with nothing lost.

#include "servermethods1client.h"
#include "support/certificates.h"
#include "support/demostore.h"
#include "support/haproxyfront.h"
#include "support/serverprocess.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

using namespace varnel;

namespace {

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path) << text;
}

std::vector<std::int64_t> parts(const DataTable &basket) {
    std::vector<std::int64_t> out;
    for (std::size_t r = 0; r < basket.rowCount(); ++r)
        out.push_back(basket.integer(r, basket.requireColumn("STOKNO")));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ClusterTest, AKilledServersNextCallGoesThroughTheOtherAndNothingIsLost) {
    test::DemoStore store(500);
    const std::size_t demoOrders = store::openStores(store.path())->orders.orders(1).size();
    std::random_device seed;
    const auto folder = std::filesystem::temp_directory_path() /
                        ("varnel-cluster-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);

    const test::Key authorityKey = test::newKey();
    const test::Certificate authority = test::makeCertificate(
        authorityKey.get(), "Varnel Cluster CA", -3600, 86400, nullptr, nullptr);
    const test::Key key = test::newKey();
    const test::Certificate certificate = test::makeCertificate(
        key.get(), "localhost", -3600, 86400, authority.get(), authorityKey.get());
    writeFile(folder / "ca.pem", test::pem(authority.get()));

    auto first = std::make_unique<test::ServerProcess>(store.path());
    test::ServerProcess second(store.path());
    test::HaproxyFront front(folder, test::pem(certificate.get()) + test::pem(key.get()),
                             {first->port(), second.port()});

    ServerConnection connection;
    connection.setParam("CommunicationProtocol", "https");
    connection.setParam("HostName", "localhost");
    connection.setParam("Port", std::to_string(front.port()));
    connection.setParam("CAFile", (folder / "ca.pem").string());
    const TSonucBilgisi dealer = test::signInAs(connection, "BAYI");
    TServerMethods1Client client(connection);

    // Calls go to both servers in turn; each sees what the other wrote.
    for (std::int32_t part = 1; part <= 4; ++part) {
        ASSERT_EQ(client.SepetEkle2(dealer, 1, part, "", "", 2, 20, 10.0 * part, 0,
                                    dealer.FSirano, 0, 0, 0, 0),
                  1);
        EXPECT_EQ(parts(client.SepetVer2(1)).size(), static_cast<std::size_t>(part));
    }

    first->kill();
    first.reset();
    // The session, the basket and new writes carry on through the other server.
    ASSERT_EQ(client.SepetEkle2(dealer, 1, 5, "", "", 1, 20, 50.0, 0, dealer.FSirano, 0, 0, 0, 0),
              1);
    for (int call = 0; call < 4; ++call)
        EXPECT_EQ(parts(client.SepetVer2(1)), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(client.SiparisKaydet(dealer, 1, 3, 1, "Küme testi.", dealer.FSirano, 5));
    EXPECT_TRUE(client.SepetVer2(1).empty());

    const auto orders = store::openStores(store.path())->orders.orders(1);
    ASSERT_EQ(orders.size(), demoOrders + 1);
    EXPECT_EQ(orders.back().lines.size(), 5u);
    EXPECT_EQ(orders.back().note, "Küme testi.");

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
