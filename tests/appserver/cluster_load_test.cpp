// Servers under continuous load while what they stand on changes: a rolling upgrade behind the
// front, the database restarted, a database with fewer connections than the servers would
// open. Every call answered with success must be stored exactly once, and no call may fail
// with anything but "try again shortly" (503 with Retry-After).

#include "appserver/store/stores.h"
#include "connection.h"
#include "errors.h"
#include "support/certificates.h"
#include "support/demostore.h"
#include "support/haproxyfront.h"
#include "support/privatepostgres.h"
#include "support/rawhttp.h"
#include "support/serverprocess.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

using namespace varnel;
using namespace std::chrono_literals;

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

struct Answer {
    unsigned status = 0; // 0: no answer, the connection failed or dropped
    std::string retryAfter;
    std::string body;
};

// Calls server methods as one signed-in dealer, from one thread.
class Caller {
  public:
    virtual ~Caller() = default;
    virtual Answer call(const std::string &method, const std::string &body) = 0;
};

// Straight to a server over one kept-alive plain connection, opened again after a failure.
class DirectCaller final : public Caller {
  public:
    DirectCaller(unsigned short port, std::string token)
        : m_port(port), m_token(std::move(token)), m_socket(m_ioc) {}

    Answer call(const std::string &method, const std::string &body) override {
        try {
            if (!m_socket.is_open())
                m_socket.connect({net::ip::address_v4::loopback(), m_port});
            http::request<http::string_body> request{
                http::verb::post, "/datasnap/rest/TServerMethods1/" + method, 11};
            request.set(http::field::host, "127.0.0.1");
            request.set(http::field::authorization, "Bearer " + m_token);
            request.set(http::field::content_type, "application/json; charset=utf-8");
            request.body() = body;
            request.prepare_payload();
            http::write(m_socket, request);
            http::response<http::string_body> response;
            http::read(m_socket, m_buffer, response);
            if (!response.keep_alive())
                close();
            return {response.result_int(), std::string(response[http::field::retry_after]),
                    response.body()};
        } catch (const boost::system::system_error &) {
            close();
            return {};
        }
    }

  private:
    void close() {
        boost::system::error_code ignored;
        m_socket.close(ignored);
        m_buffer.clear();
    }

    unsigned short m_port;
    std::string m_token;
    net::io_context m_ioc;
    net::ip::tcp::socket m_socket;
    boost::beast::flat_buffer m_buffer;
};

// Through the TLS front, on the client's own connection (which sees no headers).
class FrontCaller final : public Caller {
  public:
    FrontCaller(unsigned short port, const std::string &caFile, const std::string &token) {
        m_connection.setParam("CommunicationProtocol", "https");
        m_connection.setParam("HostName", "localhost");
        m_connection.setParam("Port", std::to_string(port));
        m_connection.setParam("CAFile", caFile);
        m_connection.setToken(token);
        m_connection.setCallTimeout(15s);
    }

    Answer call(const std::string &method, const std::string &body) override {
        try {
            const auto reply = m_connection.post(m_connection.methodTarget(method), body);
            return {reply.status, {}, reply.body};
        } catch (const ConnectionError &) {
            return {};
        }
    }

  private:
    ServerConnection m_connection;
};

// What one call was sent and answered.
struct Call {
    std::string method;
    std::int32_t customer = 0;
    std::int32_t part = 0; // SepetEkle2's
    std::int64_t key = 0;  // SepetEkle2's quantity, unique in the test; SiparisKaydet's note
    Answer answer;
    bool acted = false; // answered 200 with 1 or true
    Clock::duration took{};
    Clock::time_point at{};
};

bool actedOn(const Answer &answer) {
    if (answer.status != 200)
        return false;
    try {
        const auto result = boost::json::parse(answer.body).as_object().at("result").as_array();
        return result.size() == 1 && ((result[0].is_int64() && result[0].as_int64() == 1) ||
                                      (result[0].is_bool() && result[0].as_bool()));
    } catch (const std::exception &) {
        return false;
    }
}

Call send(Caller &caller, Call call, const std::string &body) {
    const auto started = Clock::now();
    call.at = started;
    call.answer = caller.call(call.method, body);
    call.took = Clock::now() - started;
    call.acted = actedOn(call.answer);
    return call;
}

// A basket line of `part` whose quantity is `quantity`, as a dealer adds it (the server sets
// the price and discounts).
Call addLine(Caller &caller, std::int32_t customer, std::int32_t part, std::int64_t quantity) {
    return send(caller, {"SepetEkle2", customer, part, quantity, {}, false, {}, {}},
                "{\"_parameters\":[null," + std::to_string(customer) + "," + std::to_string(part) +
                    ",\"\",\"\"," + std::to_string(quantity) + ".0,0,0,0,0,0,0,0,0]}");
}

std::string orderNote(std::int64_t key) {
    return "Yük turu " + std::to_string(key);
}

// An order of the marked lines of the basket, with a note naming `key`.
Call placeOrder(Caller &caller, std::int32_t customer, std::int64_t key) {
    return send(caller, {"SiparisKaydet", customer, 0, key, {}, false, {}, {}},
                "{\"_parameters\":[null," + std::to_string(customer) + ",3,1,\"" + orderNote(key) +
                    "\",0,5]}");
}

// One thread of a dealer's calls, one after another until stopped: lines of its kRound parts,
// then an order, again and again. Each line's quantity is the next of the thread's own range,
// so a stored line names the call that wrote it. An order answered "try again shortly" is
// tried again, as a user would.
class BasketLoad {
  public:
    static constexpr std::int32_t kRound = 40;

    // Load `index` of the test: parts and quantities of its own, and order keys from
    // index × 10,000.
    BasketLoad(std::unique_ptr<Caller> caller, std::int32_t customer, int index)
        : m_caller(std::move(caller)), m_customer(customer), m_firstPart(1 + (index / 2) * kRound),
          m_quantity(1 + index * 25000), m_orderKey(index * 10000) {
        m_thread = std::thread([this] { run(); });
    }
    ~BasketLoad() { stop(); }

    void stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::int32_t customer() const { return m_customer; }
    std::size_t successes() const { return m_successes.load(); }
    // Read once stopped.
    const std::vector<Call> &calls() const { return m_calls; }

  private:
    void run() {
        std::int32_t slot = 0;
        while (!m_stop) {
            record(addLine(*m_caller, m_customer, m_firstPart + slot++, m_quantity++));
            if (slot == kRound) {
                order();
                slot = 0;
            }
        }
        if (slot > 0)
            order();
    }

    // An order not placed leaves the round's lines in the basket, where the next round would
    // replace them: the load ends instead (the answer is reported).
    void order() {
        ++m_orderKey;
        for (int attempt = 0; attempt < 30; ++attempt) {
            const unsigned status = record(placeOrder(*m_caller, m_customer, m_orderKey));
            if (status == 200)
                return;
            if (status != 503)
                break;
            std::this_thread::sleep_for(1s);
        }
        m_stop = true;
    }

    unsigned record(Call call) {
        if (call.acted)
            ++m_successes;
        m_calls.push_back(std::move(call));
        return m_calls.back().answer.status;
    }

    std::unique_ptr<Caller> m_caller;
    std::int32_t m_customer;
    std::int32_t m_firstPart;
    std::int64_t m_quantity;
    std::int64_t m_orderKey;
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_successes{0};
    std::vector<Call> m_calls;
    std::thread m_thread;
};

struct Dealer {
    std::int32_t customer = 0;
    std::string token;
    std::set<std::int32_t> ordersBefore;
};

// The two demo dealers, each with an empty basket and a session opened in the store.
std::vector<Dealer> dealers(store::Stores &stores) {
    std::vector<Dealer> out;
    for (const char *workstation : {"DEMO-BAYI", "DEMO-BAYI4"}) {
        const TSonucBilgisi session = stores.accounts.workstationAccount(workstation)->session;
        Dealer dealer{session.FCARINO, stores.accounts.openSession(session.FSirano), {}};
        stores.basket.clear(dealer.customer, session.FSirano);
        for (const store::Order &order : stores.orders.orders(dealer.customer))
            dealer.ordersBefore.insert(order.id);
        out.push_back(std::move(dealer));
    }
    return out;
}

// Checks each answer against what the store holds: a line added with success is stored
// exactly once, in the basket or an order; a line refused is not stored; nothing is stored
// that no call sent; an order placed with success is stored once. `allowed` says which answers
// the situation permits at all.
void checkStored(store::Stores &stores, const Dealer &dealer, const std::vector<Call> &calls,
                 const std::function<bool(const Answer &)> &allowed) {
    SCOPED_TRACE("customer " + std::to_string(dealer.customer));
    std::map<std::int64_t, std::vector<std::int32_t>> stored; // quantity → parts of its lines
    std::map<std::string, int> notes;
    for (const store::Order &order : stores.orders.orders(dealer.customer)) {
        if (dealer.ordersBefore.count(order.id))
            continue;
        ++notes[order.note];
        for (const store::OrderLine &line : order.lines)
            stored[line.quantity].push_back(line.part);
    }
    const DataTable basket = stores.basket.lines(dealer.customer);
    for (std::size_t r = 0; r < basket.rowCount(); ++r)
        stored[std::llround(basket.number(r, basket.requireColumn("MIKTAR")) * 1000)].push_back(
            static_cast<std::int32_t>(basket.integer(r, basket.requireColumn("STOKNO"))));

    const auto copies = [&](const Call &call) {
        const auto found = stored.find(call.key * 1000);
        return found == stored.end() ? std::size_t{0} : found->second.size();
    };
    int unexpected = 0;
    std::set<std::int64_t> sent;
    for (const Call &call : calls) {
        const bool add = call.method == "SepetEkle2";
        if (!allowed(call.answer) && ++unexpected <= 5) {
            const char *outcome = !add           ? ""
                                  : copies(call) ? "; its line is stored"
                                                 : "; its line is not stored";
            ADD_FAILURE() << call.method << " (" << call.key << ") answered " << call.answer.status
                          << " " << call.answer.body << outcome;
        }
        if (!add) {
            if (call.acted) {
                EXPECT_EQ(notes[orderNote(call.key)], 1) << orderNote(call.key);
            }
            continue;
        }
        sent.insert(call.key * 1000);
        if (call.acted) {
            EXPECT_EQ(copies(call), 1u) << "line of quantity " << call.key << " answered 1";
            if (copies(call) == 1) {
                EXPECT_EQ(stored[call.key * 1000][0], call.part) << "line of quantity " << call.key;
            }
        } else if (call.answer.status == 503 || call.answer.status == 200) {
            EXPECT_EQ(copies(call), 0u)
                << "line of quantity " << call.key << " refused, yet stored";
        }
    }
    EXPECT_EQ(unexpected, 0) << "answers the situation does not permit";
    for (const auto &[quantity, parts] : stored)
        EXPECT_TRUE(sent.count(quantity))
            << "a line of quantity " << quantity / 1000.0 << " no call of the test sent";
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// What a test prints of its calls.
struct Figures {
    std::size_t calls = 0, successes = 0, busy = 0;
    Clock::duration span{}, longest{};
    std::string longestMethod;
};

// The figures of the calls under way at some moment between `from` and `to` (by default all).
Figures figures(const std::vector<Call> &calls, Clock::time_point from = Clock::time_point::min(),
                Clock::time_point to = Clock::time_point::max()) {
    Figures f;
    Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();
    for (const Call &call : calls) {
        if (call.at > to || call.at + call.took < from)
            continue;
        ++f.calls;
        f.successes += call.answer.status == 200;
        f.busy += call.answer.status == 503;
        first = std::min(first, call.at);
        last = std::max(last, call.at + call.took);
        if (call.took > f.longest) {
            f.longest = call.took;
            f.longestMethod = call.method;
        }
    }
    if (f.calls)
        f.span = last - first;
    return f;
}

std::ostream &operator<<(std::ostream &out, const Figures &f) {
    return out << f.calls << " calls in " << ms(f.span) / 1000 << " s, " << f.successes
               << " answered 200, " << f.busy << " answered 503, the longest " << ms(f.longest)
               << " ms (" << f.longestMethod << ")";
}

using Loads = std::vector<std::unique_ptr<BasketLoad>>;

// Two loads per dealer, each on a connection `connect` opens with the dealer's token.
Loads startLoads(const std::vector<Dealer> &dealt,
                 const std::function<std::unique_ptr<Caller>(const std::string &)> &connect) {
    Loads loads;
    for (int index = 0; index < 4; ++index) {
        const Dealer &dealer = dealt[static_cast<std::size_t>(index) % dealt.size()];
        loads.push_back(
            std::make_unique<BasketLoad>(connect(dealer.token), dealer.customer, index));
    }
    return loads;
}

// Whether every load has had `count` more calls answered with success within `timeout`.
bool waitForSuccesses(const Loads &loads, std::size_t count, std::chrono::milliseconds timeout) {
    std::vector<std::size_t> from;
    for (const auto &load : loads)
        from.push_back(load->successes());
    const auto deadline = Clock::now() + timeout;
    for (std::size_t i = 0; i < loads.size(); ++i)
        while (loads[i]->successes() < from[i] + count) {
            if (Clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
    return true;
}

// Stops the loads, checks what each dealer's calls stored, and returns every call.
std::vector<Call> stopAndCheck(Loads &loads, store::Stores &stores,
                               const std::vector<Dealer> &dealt,
                               const std::function<bool(const Answer &)> &allowed) {
    for (auto &load : loads)
        load->stop();
    std::vector<Call> all;
    for (const Dealer &dealer : dealt) {
        std::vector<Call> calls;
        for (const auto &load : loads)
            if (load->customer() == dealer.customer)
                calls.insert(calls.end(), load->calls().begin(), load->calls().end());
        checkStored(stores, dealer, calls, allowed);
        all.insert(all.end(), calls.begin(), calls.end());
    }
    return all;
}

// The status of a GET to a web port; 0 when the port does not answer.
unsigned webStatus(unsigned short port, const std::string &target) {
    try {
        return test::webGet(port, target).status;
    } catch (const boost::system::system_error &) {
        return 0;
    }
}

std::size_t count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string readFile(const std::filesystem::path &file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TempFolder {
  public:
    TempFolder() {
        std::random_device seed;
        m_path = std::filesystem::temp_directory_path() /
                 ("varnel-load-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

bool onlySuccess(const Answer &answer) {
    return answer.status == 200;
}

bool successOrTryAgain(const Answer &answer) {
    return answer.status == 200 || (answer.status == 503 && answer.retryAfter == "1");
}

} // namespace

// Each server in turn is stopped with SIGTERM, waited for, started again on its ports and
// waited for until the front sends it calls, as docs/operations.md tells the operator to
// upgrade; two dealers add lines and place orders through the front all the while.
TEST(ClusterLoadTest, ARollingUpgradeUnderLoadAnswersEveryCallAndLosesNothing) {
    test::DemoStore store(500);
    const TempFolder folder;
    auto stores = store::openStores(store.path());
    const std::vector<Dealer> dealt = dealers(*stores);

    const test::Key authorityKey = test::newKey();
    const test::Certificate authority =
        test::makeCertificate(authorityKey.get(), "Varnel Load CA", -3600, 86400, nullptr, nullptr);
    const test::Key key = test::newKey();
    const test::Certificate certificate = test::makeCertificate(
        key.get(), "localhost", -3600, 86400, authority.get(), authorityKey.get());
    const std::string caFile = (folder.path() / "ca.pem").string();
    std::ofstream(caFile) << test::pem(authority.get());

    // The front checks every 200 ms: a notice of a second covers the check that reads
    // "draining" with room.
    std::filesystem::path logs[2];
    int started = 0;
    const auto serve = [&](test::ServerPorts ports, std::filesystem::path &log) {
        log = folder.path() / ("access-" + std::to_string(++started) + ".log");
        return std::make_unique<test::ServerProcess>(
            store.path(), ports,
            std::vector<std::string>{"--trusted-front", "127.0.0.1", "--drain-notice", "1000",
                                     "--access-log", log.string()});
    };
    std::unique_ptr<test::ServerProcess> servers[2] = {serve({}, logs[0]), serve({}, logs[1])};
    test::HaproxyFront front(folder.path(), test::pem(certificate.get()) + test::pem(key.get()),
                             {servers[0]->ports(), servers[1]->ports()}, 200ms);
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(front.waitForState(front.serverName(i), "UP", 10s));

    Loads loads = startLoads(dealt, [&](const std::string &token) {
        return std::make_unique<FrontCaller>(front.port(), caFile, token);
    });
    ASSERT_TRUE(waitForSuccesses(loads, 20, 20s));
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("server " + front.serverName(i));
        const test::ServerPorts ports = servers[i]->ports();
        const auto signalled = Clock::now();
        servers[i]->terminate();
        ASSERT_EQ(servers[i]->waitForExit(30s), 0);
        const auto exited = Clock::now();
        servers[i] = serve(ports, logs[i]);
        const auto restarted = Clock::now();
        while (webStatus(ports.web, "/health/ready") != 200 && Clock::now() - restarted < 10s)
            std::this_thread::sleep_for(20ms);
        ASSERT_TRUE(front.waitForState(front.serverName(i), "UP", 10s));
        const auto up = Clock::now();
        // The new server takes its share before the next one goes.
        const auto deadline = Clock::now() + 10s;
        while (count(readFile(logs[i]), "SepetEkle2 200 ") < 20 && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        EXPECT_GE(count(readFile(logs[i]), "SepetEkle2 200 "), 20u) << "the front sends it nothing";
        std::cout << "server " << front.serverName(i) << ": exited " << ms(exited - signalled)
                  << " ms after SIGTERM; started again, up at the front " << ms(up - exited)
                  << " ms later" << std::endl;
    }
    EXPECT_TRUE(waitForSuccesses(loads, 20, 20s));
    const auto calls = stopAndCheck(loads, *stores, dealt, onlySuccess);
    std::cout << "rolling upgrade under load: " << figures(calls) << std::endl;
}

// A server that stops where it stands (SIGSTOP: a hang, a swap storm) behind the documented
// front: the check takes it out after two missed checks and ends the calls waiting on it, so no
// call waits longer than those checks and one call's time; the calls after go to the other.
TEST(ClusterLoadTest, AFrozenServerLeavesTheRotationWithinTwoChecks) {
    test::DemoStore store(300);
    const TempFolder folder;
    auto stores = store::openStores(store.path());
    const Dealer dealer = dealers(*stores).front();

    const test::Key authorityKey = test::newKey();
    const test::Certificate authority = test::makeCertificate(
        authorityKey.get(), "Varnel Freeze CA", -3600, 86400, nullptr, nullptr);
    const test::Key key = test::newKey();
    const test::Certificate certificate = test::makeCertificate(
        key.get(), "localhost", -3600, 86400, authority.get(), authorityKey.get());
    const std::string caFile = (folder.path() / "ca.pem").string();
    std::ofstream(caFile) << test::pem(authority.get());

    const std::vector<std::string> options{"--trusted-front", "127.0.0.1"};
    test::ServerProcess first(store.path(), test::ServerPorts{}, options);
    test::ServerProcess second(store.path(), test::ServerPorts{}, options);
    constexpr auto kCheckEvery = 500ms;
    test::HaproxyFront front(folder.path(), test::pem(certificate.get()) + test::pem(key.get()),
                             {first.ports(), second.ports()}, kCheckEvery);
    for (std::size_t i = 0; i < 2; ++i)
        ASSERT_TRUE(front.waitForState(front.serverName(i), "UP", 10s));

    FrontCaller caller(front.port(), caFile, dealer.token);
    ASSERT_EQ(caller.call("SepetVer2", "{\"_parameters\":[" + std::to_string(dealer.customer) + "]}")
                  .status,
              200u);
    first.freeze();
    const auto frozen = Clock::now();
    Clock::duration longest{};
    int answered = 0, cut = 0;
    std::vector<unsigned> statuses;
    for (int i = 0; i < 20; ++i) {
        const auto sent = Clock::now();
        const Answer answer = caller.call(
            "SepetVer2", "{\"_parameters\":[" + std::to_string(dealer.customer) + "]}");
        longest = std::max(longest, Clock::now() - sent);
        statuses.push_back(answer.status);
        (answer.status == 200 ? answered : cut) += 1;
    }
    const auto out = Clock::now() - frozen;
    first.thaw();
    std::cout << "frozen server: " << answered << " of 20 calls answered, " << cut
              << " cut; the longest took " << ms(longest) << " ms; all 20 in " << ms(out)
              << " ms" << std::endl;
    // A frozen server takes each check's connection and never answers it: two checks, each
    // waiting its whole timeout (the front's `timeout check 1s`), and the call itself.
    constexpr auto kCheckTimeout = 1s;
    EXPECT_LT(longest, 2 * (kCheckEvery + kCheckTimeout) + 1s);
    // Only a call sent to the frozen server before the check took it out may be cut: the front
    // answers it 502 or closes its connection (0 here), an unknown outcome the client is told,
    // never left waiting.
    EXPECT_LE(cut, 2);
    EXPECT_GE(answered, 18);
    for (const unsigned status : statuses)
        EXPECT_TRUE(status == 200 || status == 502 || status == 0) << status;
}

// pg_ctl restart -m fast under a server in use: every session is ended, calls under way lose
// their connections, and for a while the database refuses new ones.
TEST(ClusterLoadTest, ADatabaseRestartUnderLoadIsWaitedOutOrAnswered503AndLosesNothing) {
    VARNEL_POSTGRES_ONLY();
    test::PrivatePostgres postgres;
    const std::string db = postgres.demoStore(500);
    const TempFolder folder;
    auto stores = store::openStores(db);
    const std::vector<Dealer> dealt = dealers(*stores);
    test::ServerProcess server(db, test::ServerPorts{},
                               {"--access-log", (folder.path() / "access.log").string()});

    Loads loads = startLoads(dealt, [&](const std::string &token) {
        return std::make_unique<DirectCaller>(server.port(), token);
    });
    ASSERT_TRUE(waitForSuccesses(loads, 20, 20s));
    const auto restarting = Clock::now();
    postgres.restart();
    const auto restarted = Clock::now();
    EXPECT_TRUE(waitForSuccesses(loads, 20, 30s));
    const auto calls = stopAndCheck(loads, *stores, dealt, successOrTryAgain);
    EXPECT_GE(count(postgres.log(), "terminating connection due to administrator command"), 1u)
        << "the restart ended no session of the server";
    std::cout << "database restart under load, " << ms(restarted - restarting)
              << " ms from pg_ctl restart to accepting again: " << figures(calls)
              << "; under way during the restart: " << figures(calls, restarting, restarted)
              << std::endl;
}

// A database with fewer connections left than the server's workers would use: the calls past
// them wait for a connection another call gives back.
TEST(ClusterLoadTest, TooFewDatabaseConnectionsMakeCallsWaitNeverFail) {
    VARNEL_POSTGRES_ONLY();
    test::PrivatePostgres postgres({"max_connections=8", "superuser_reserved_connections=0"});
    const std::string db = postgres.demoStore(500);
    const TempFolder folder;
    std::vector<Dealer> dealt = dealers(*store::openStores(db));
    test::ServerProcess server(db, test::ServerPorts{},
                               {"--access-log", (folder.path() / "access.log").string()});

    // The test takes every connection the database has left but two: with the one it opened
    // when it started, the server has three for its workers (four at least).
    std::vector<std::unique_ptr<store::PostgresDatabase>> held;
    while (held.size() < 16) {
        try {
            held.push_back(std::make_unique<store::PostgresDatabase>(db));
        } catch (const store::StoreError &) {
            break;
        }
    }
    ASSERT_GE(held.size(), 2u);
    ASSERT_LT(held.size(), 16u) << "max_connections did not take";
    held.resize(held.size() - 2);
    const std::size_t refusedBefore = count(postgres.log(), "too many clients");

    // 20 threads of 10 lines each: the dealers' parts 1…100, each once.
    constexpr int kThreads = 20, kCalls = 10;
    std::vector<std::vector<Call>> perThread(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const Dealer &dealer = dealt[static_cast<std::size_t>(t) % dealt.size()];
            DirectCaller caller(server.port(), dealer.token);
            for (int k = 0; k < kCalls; ++k)
                perThread[static_cast<std::size_t>(t)].push_back(
                    addLine(caller, dealer.customer, (t / 2) * kCalls + k + 1, 1 + t * kCalls + k));
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_GT(count(postgres.log(), "too many clients"), refusedBefore)
        << "the database never turned the server away: nothing was tried";
    held.clear();

    auto stores = store::openStores(db);
    std::vector<Call> all;
    for (const Dealer &dealer : dealt) {
        std::vector<Call> calls;
        for (int t = 0; t < kThreads; ++t)
            if (dealt[static_cast<std::size_t>(t) % dealt.size()].customer == dealer.customer)
                calls.insert(calls.end(), perThread[static_cast<std::size_t>(t)].begin(),
                             perThread[static_cast<std::size_t>(t)].end());
        ASSERT_EQ(calls.size(), 100u);
        checkStored(*stores, dealer, calls, successOrTryAgain);
        all.insert(all.end(), calls.begin(), calls.end());
    }
    // Connections come back within milliseconds: a call that waited out the pool's 5 s was
    // not handed one that another call gave back.
    const Figures f = figures(all);
    EXPECT_EQ(f.busy, 0u);
    EXPECT_LT(f.longest, store::Pool::kConnectionWait);
    std::cout << "three database connections for the server, " << kThreads << " callers: " << f
              << std::endl;
}
