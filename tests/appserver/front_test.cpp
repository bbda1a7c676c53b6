// The TLS front as an operator keeps it: the front's certificate renewed, and signed by a new
// authority, with a reload while a dealer works through it. No call fails, every change is
// stored once, and a client that trusts only the old authority is refused afterwards.

#include "servermethods1client.h"
#include "support/certificates.h"
#include "support/demostore.h"
#include "support/haproxyfront.h"
#include "support/serverprocess.h"
#include "support/testserver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace varnel;
using namespace std::chrono_literals;

namespace {

struct Authority {
    test::Key key = test::newKey();
    test::Certificate certificate;
    explicit Authority(const std::string &name)
        : certificate(test::makeCertificate(key.get(), name, -3600, 86400, nullptr, nullptr)) {}

    // The front's certificate and key for "localhost", as haproxy reads them from one file.
    std::string frontPem() const {
        const test::Key frontKey = test::newKey();
        const test::Certificate front = test::makeCertificate(
            frontKey.get(), "localhost", -3600, 86400, certificate.get(), key.get());
        return test::pem(front.get()) + test::pem(frontKey.get());
    }
};

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path) << text;
}

std::unique_ptr<ServerConnection> throughFront(unsigned short port,
                                               const std::filesystem::path &trusted) {
    auto connection = std::make_unique<ServerConnection>();
    connection->setParam("CommunicationProtocol", "https");
    connection->setParam("HostName", "localhost");
    connection->setParam("Port", std::to_string(port));
    connection->setParam("CAFile", trusted.string());
    connection->setCallTimeout(10s);
    return connection;
}

bool handshakes(unsigned short port, const std::filesystem::path &trusted) {
    const auto connection = throughFront(port, trusted);
    try {
        connection->open();
        return true;
    } catch (const ConnectionError &) {
        return false;
    }
}

TEST(FrontTest, ACertificateFromANewAuthorityIsTakenOnAReloadWithoutAFailedCall) {
    test::DemoStore store(300);
    std::random_device seed;
    const auto folder =
        std::filesystem::temp_directory_path() / ("varnel-front-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    const Authority old("Varnel Old CA"), renewed("Varnel New CA");
    writeFile(folder / "old-ca.pem", test::pem(old.certificate.get()));
    writeFile(folder / "new-ca.pem", test::pem(renewed.certificate.get()));
    // What the clients are given before the change: both authorities in one file.
    writeFile(folder / "clients-ca.pem",
              test::pem(old.certificate.get()) + test::pem(renewed.certificate.get()));
    test::ServerProcess server(store.path());
    test::HaproxyFront front(folder, old.frontPem(), {server.port()});
    const unsigned short port = front.port();
    ASSERT_TRUE(handshakes(port, folder / "old-ca.pem"));
    ASSERT_FALSE(handshakes(port, folder / "new-ca.pem"));

    // A dealer adds one part after another on one kept-alive connection.
    const auto connection = throughFront(port, folder / "clients-ca.pem");
    const TSonucBilgisi dealer = test::signInAs(*connection, "BAYI");
    TServerMethods1Client client(*connection);
    client.SepetHepsiniSil(dealer);
    ASSERT_EQ(client.SepetVer2(1).rowCount(), 0u);
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::string> failures;
    std::thread dealerWork([&] {
        for (std::int32_t part = 1; !stop && part <= 250; ++part) {
            try {
                if (client.SepetEkle2(dealer, 1, part, "", "", 1, 20, 10.0, 0, dealer.FSirano, 0,
                                      0, 0, 0) == 1)
                    ++answered;
                else
                    failures.push_back("part " + std::to_string(part) + " refused");
            } catch (const std::exception &e) {
                failures.push_back("part " + std::to_string(part) + ": " + e.what());
            }
            std::this_thread::sleep_for(10ms);
        }
    });
    std::this_thread::sleep_for(300ms);

    // The renewal: the new file in place, then the reload.
    writeFile(folder / "front.pem.new", renewed.frontPem());
    std::filesystem::rename(folder / "front.pem.new", folder / "front.pem");
    const int beforeReload = answered;
    front.reload();
    const auto reloaded = std::chrono::steady_clock::now();
    bool renewedServed = false;
    while (!renewedServed && std::chrono::steady_clock::now() - reloaded < 10s) {
        renewedServed = handshakes(port, folder / "new-ca.pem");
        if (!renewedServed)
            std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(500ms);
    stop = true;
    dealerWork.join();

    EXPECT_TRUE(renewedServed) << "the front still shows the old certificate";
    EXPECT_FALSE(handshakes(port, folder / "old-ca.pem"))
        << "a client trusting only the old authority still connects";
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_GT(answered - beforeReload, 10) << "the dealer's calls stopped at the reload";
    // Every answered change stored once: the basket holds exactly the parts added.
    EXPECT_EQ(client.SepetVer2(1).rowCount(), static_cast<std::size_t>(answered.load()));
    std::cout << answered << " calls, " << answered - beforeReload
              << " of them after the reload began\n";

    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
