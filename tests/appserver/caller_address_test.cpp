// Who a caller is behind a front: the address a trusted front names (PROXY v2 or
// X-Forwarded-For) and the sign-in lockout counted by it, over real sockets. Loopback has
// many addresses: 127.0.0.2 plays the front, 127.0.0.1 anyone else.

#include "appserver.h"
#include "signinguard.h"
#include "support/demostore.h"
#include "support/testserver.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <thread>

using namespace varnel;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

constexpr const char *kFront = "127.0.0.2";
constexpr const char *kOther = "127.0.0.1";

struct Answer {
    unsigned status = 0;
    std::string body;
    std::string retryAfter;
};

// A PROXY v2 header as haproxy's send-proxy-v2 writes it, naming `source` (IPv4 or IPv6) as
// the caller; an empty source makes a LOCAL header (the front's own connection).
std::string proxyHeader(const std::string &source, unsigned char version = 2) {
    std::string header("\r\n\r\n\0\r\nQUIT\n", 12);
    if (source.empty())
        return header + std::string{static_cast<char>(version << 4), 0, 0, 0};
    const auto address = net::ip::make_address(source);
    std::string addresses;
    if (address.is_v4()) {
        const auto bytes = address.to_v4().to_bytes();
        addresses.append(bytes.begin(), bytes.end());
        addresses.append(bytes.begin(), bytes.end()); // destination: any will do
    } else {
        const auto bytes = address.to_v6().to_bytes();
        addresses.append(bytes.begin(), bytes.end());
        addresses.append(bytes.begin(), bytes.end());
    }
    addresses += std::string("\x30\x39\x01\xbb", 4); // ports 12345 and 443
    header.push_back(static_cast<char>(version << 4 | 1));
    header.push_back(address.is_v4() ? 0x11 : 0x21);
    header.push_back(static_cast<char>(addresses.size() >> 8));
    header.push_back(static_cast<char>(addresses.size() & 0xff));
    return header + addresses;
}

// One request from `from`, after `prefix` on the same connection.
Answer exchange(const char *from, unsigned short port, const std::string &prefix,
                http::request<http::string_body> request) {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.open(net::ip::tcp::v4());
    socket.bind({net::ip::make_address(from), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    request.set(http::field::host, "127.0.0.1");
    request.prepare_payload();
    std::ostringstream text;
    text << request;
    net::write(socket, net::buffer(prefix + text.str()));
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return {response.result_int(), response.body(),
            std::string(response[http::field::retry_after])};
}

http::request<http::string_body> get(const std::string &target, const std::string &forwarded) {
    http::request<http::string_body> request{http::verb::get, target, 11};
    if (!forwarded.empty())
        request.set("X-Forwarded-For", forwarded);
    return request;
}

// A caller as the server sees it: the socket's source, and what it claims.
struct Via {
    const char *from = kOther;
    std::string proxySource; // empty: no PROXY header
    std::string forwarded;   // empty: no X-Forwarded-For
};

Via through(const std::string &caller) { return {kFront, caller, {}}; }

class CallerAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(200);
        appserver::ServeOptions options;
        options.port = 0;
        options.webPort = 0;
        options.trustedFronts = appserver::AddressList::parse(kFront);
        for (auto &server : m_servers) {
            server = std::make_unique<appserver::AppServer>(store::openStores(m_db->path()),
                                                            options);
            server->start();
        }
    }

    // OturumAc through `server` (0 or 1): the status, and whether it signed in.
    Answer signIn(const Via &via, const std::string &workstation, const std::string &user,
                  const std::string &password, int server = 0) {
        http::request<http::string_body> request{
            http::verb::post, "/datasnap/rest/TServerMethods1/OturumAc", 11};
        if (!via.forwarded.empty())
            request.set("X-Forwarded-For", via.forwarded);
        request.body() = R"({"_parameters":[")" + workstation + R"(",")" + user + R"(",")" +
                         password + R"(",null]})";
        return exchange(via.from, m_servers[server]->port(),
                        via.proxySource.empty() ? std::string() : proxyHeader(via.proxySource),
                        std::move(request));
    }

    static bool signedIn(const Answer &a) {
        return a.status == 200 && a.body.find("\"FADI\"") != std::string::npos;
    }

    // `n` wrong passwords from `via`, each for another unknown workstation so that no
    // account's count is touched; alternately on either server.
    void guessAddress(const Via &via, int n) {
        for (int i = 0; i < n; ++i) {
            const Answer a = signIn(via, "NO-SUCH-" + std::to_string(i), "X", "wrong", i % 2);
            ASSERT_EQ(a.status, 200u) << "guess " << i;
            ASSERT_FALSE(signedIn(a));
        }
    }

    std::unique_ptr<test::DemoStore> m_db;
    std::array<std::unique_ptr<appserver::AppServer>, 2> m_servers;
};

} // namespace

TEST_F(CallerAddressTest, TheWebSiteNamesTheAddressOnlyATrustedFrontVouchesFor) {
    const struct {
        const char *name;
        const char *from;
        std::string prefix;
        std::string forwarded;
        unsigned status;
        std::string address;
    } rows[] = {
        {"direct", kOther, "", "", 200, kOther},
        {"direct, forged X-Forwarded-For", kOther, "", "10.9.9.9", 200, kOther},
        {"direct, forged PROXY header", kOther, proxyHeader("10.9.9.9"), "", 400, ""},
        {"front, PROXY v2 IPv4", kFront, proxyHeader("10.1.1.1"), "", 200, "10.1.1.1"},
        {"front, PROXY v2 IPv6", kFront, proxyHeader("2001:db8::7"), "", 200, "2001:db8::7"},
        {"front, PROXY v2 LOCAL", kFront, proxyHeader(""), "", 200, kFront},
        {"front, PROXY header outranks the header", kFront, proxyHeader("10.1.1.2"),
         "10.3.3.3", 200, "10.1.1.2"},
        {"front, PROXY version 3", kFront, proxyHeader("10.1.1.1", 3), "", 400, ""},
        {"front, X-Forwarded-For: the front's own entry", kFront, "", "6.6.6.6, 10.2.2.2", 200,
         "10.2.2.2"},
        {"front, X-Forwarded-For not an address", kFront, "", "unknown", 200, kFront},
        {"front, neither", kFront, "", "", 200, kFront},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const Answer a = exchange(row.from, m_servers[0]->webPort(), row.prefix,
                                  get("/ip.php", row.forwarded));
        EXPECT_EQ(a.status, row.status);
        if (row.status == 200) {
            EXPECT_EQ(a.body, row.address);
        }
    }
}

TEST_F(CallerAddressTest, SignInLockoutsFollowTheRealCallerAcrossServers) {
    constexpr int kAddressLimit = appserver::SignInGuard::kAddressFailures;
    const Via attacker = through("10.6.6.6"), dealer = through("10.7.7.7");

    // An address's guesses, shared out over both servers, lock that address on both.
    guessAddress(attacker, kAddressLimit);
    for (int server : {0, 1}) {
        const Answer locked = signIn(attacker, "DEMO-BAYI", "BAYI", "1234", server);
        EXPECT_EQ(locked.status, 429u) << "server " << server;
        EXPECT_EQ(locked.retryAfter, "1") << "the first lock lasts one second";
    }
    // Everyone else behind the same front signs in.
    EXPECT_TRUE(signedIn(signIn(dealer, "DEMO-BAYI", "BAYI", "1234")));
    EXPECT_TRUE(signedIn(signIn(through("10.8.8.8"), "DEMO-BAYI4", "BAYI4", "1234", 1)));
    // A peer that is no front cannot borrow the locked address's standing, nor escape its
    // own by naming others.
    EXPECT_TRUE(signedIn(signIn({kOther, {}, "10.6.6.6"}, "DEMO-SATICI", "SATICI", "1234")));
    for (int i = 0; i < kAddressLimit; ++i)
        ASSERT_FALSE(signedIn(signIn({kOther, {}, "10.0.0." + std::to_string(i)},
                                     "NO-SUCH-" + std::to_string(i), "X", "wrong")));
    EXPECT_EQ(signIn({kOther, {}, "10.0.1.1"}, "DEMO-BAYI", "BAYI", "1234").status, 429u);

    // Retry-After is the real wait: after it the address may try once more, and the next
    // failure doubles the lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_FALSE(signedIn(signIn(attacker, "NO-SUCH-X", "X", "wrong")));
    const Answer doubled = signIn(attacker, "DEMO-BAYI", "BAYI", "1234", 1);
    EXPECT_EQ(doubled.status, 429u);
    EXPECT_EQ(doubled.retryAfter, "2");
}

TEST_F(CallerAddressTest, ASuccessClearsTheAccountsCountButNeverTheAddresses) {
    constexpr int kAccountLimit = appserver::SignInGuard::kAccountFailures;
    constexpr int kAddressLimit = appserver::SignInGuard::kAddressFailures;
    const Via guesser = through("10.5.5.5");
    int addressFailures = 0;
    // Each round stops one short of the account's lock, then a right password clears it:
    // the account never locks, while the address's count keeps growing.
    while (addressFailures + kAccountLimit - 1 < kAddressLimit) {
        for (int i = 0; i < kAccountLimit - 1; ++i, ++addressFailures)
            ASSERT_FALSE(signedIn(signIn(guesser, "DEMO-BAYI4", "BAYI4", "wrong")));
        ASSERT_TRUE(signedIn(signIn(guesser, "DEMO-BAYI4", "BAYI4", "1234", 1)));
    }
    guessAddress(guesser, kAddressLimit - addressFailures);
    EXPECT_EQ(signIn(guesser, "DEMO-BAYI4", "BAYI4", "1234").status, 429u)
        << "the valid account's successes must not have reset the address";
    // The account itself is not locked: from elsewhere it signs in.
    EXPECT_TRUE(signedIn(signIn(through("10.4.4.4"), "DEMO-BAYI4", "BAYI4", "1234")));
}
