// Two application servers over one store behind a TLS front (haproxy, as the cluster demo runs
// it): one server is killed in the middle of a dealer's session and the next call goes through
// the other, with nothing lost.

#include "servermethods1client.h"
#include "support/certificates.h"
#include "support/demostore.h"
#include "support/serverprocess.h"
#include "support/testserver.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace varnel;

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;

unsigned short freePort() {
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, {net::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

bool accepts(unsigned short port) {
    net::io_context ioc;
    tcp::socket socket(ioc);
    boost::system::error_code ec;
    socket.connect({net::ip::address_v4::loopback(), port}, ec);
    return !ec;
}

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::ofstream(path) << text;
}

// haproxy terminating TLS for "localhost" and sharing calls between the servers round robin. A
// call whose server refuses the connection goes to another; nothing already sent is sent again.
class HaproxyFront {
  public:
    HaproxyFront(const std::filesystem::path &folder, const std::string &certificateAndKeyPem,
                 const std::vector<unsigned short> &servers)
        : m_port(freePort()) {
        writeFile(folder / "front.pem", certificateAndKeyPem);
        std::string config = "global\n  maxconn 200\n"
                             "defaults\n  mode http\n  timeout connect 2s\n"
                             "  timeout client 30s\n  timeout server 30s\n"
                             "  retries 2\n  option redispatch 1\n"
                             "frontend methods\n  bind 127.0.0.1:" +
                             std::to_string(m_port) + " ssl crt " +
                             (folder / "front.pem").string() +
                             "\n  default_backend servers\n"
                             "backend servers\n  balance roundrobin\n  http-reuse never\n";
        for (std::size_t i = 0; i < servers.size(); ++i)
            config += "  server s" + std::to_string(i) + " 127.0.0.1:" +
                      std::to_string(servers[i]) + "\n";
        writeFile(folder / "haproxy.cfg", config);
        const std::string cfg = (folder / "haproxy.cfg").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/sbin/haproxy", "haproxy", "-f", cfg.c_str(), "-db", "-q", nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !accepts(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!accepts(m_port))
            throw std::runtime_error("haproxy did not start (scripts/setup installs it)");
    }
    ~HaproxyFront() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    HaproxyFront(const HaproxyFront &) = delete;
    HaproxyFront &operator=(const HaproxyFront &) = delete;

    unsigned short port() const { return m_port; }

  private:
    unsigned short m_port;
    pid_t m_pid = -1;
};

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
    HaproxyFront front(folder, test::pem(certificate.get()) + test::pem(key.get()),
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
