// The HTTP front's limits, each provoked over real sockets against the real server: what a
// client sees when it passes one, and that calls which never touch the store still answer at
// once while store work is stuck.

#include "appserver.h"
#include "appserver/store/stores.h"
#include "json.h"
#include "marshal.h"
#include "support/demostore.h"
#include "support/lockeddatabase.h"
#include "support/serverprocess.h"

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace varnel;
using namespace std::chrono_literals;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

namespace {

// What a client saw: the answer's status (0: no whole answer), its header lines and body,
// whether the server closed the connection, and how long the answer took.
struct Seen {
    // Stays 0 when no whole answer was parsed: on timeout, on close, or on a parse error. Rows
    // that expect status 0 rely on this.
    int status = 0;
    std::string header;
    std::string body;
    bool closed = false;
    // Measured from the start of answer() to its return. Rows that provoke in several steps
    // overwrite it with their own total, as the idle-connection retry loop does.
    Clock::duration elapsed{};
};

// A loopback client on a plain socket, so that a row sees exactly the bytes the server sent and
// when, and can leave an answer unread.
class RawClient {
public:
    // `receiveBuffer` (bytes, 0: the default) is set before connecting, so the window stays small.
    explicit RawClient(int receiveBuffer = 0) {
        // SOCK_CLOEXEC keeps this descriptor from being inherited across exec.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            throw std::runtime_error("socket failed");
        // A failed setsockopt is ignored, and the kernel's default window then applies.
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    // connect throws on failure, so a row that cannot reach its server stops with an exception
    // instead of reading nothing.
    static RawClient connected(unsigned short port, int receiveBuffer = 0) {
        RawClient client(receiveBuffer);
        client.connect(port);
        return client;
    }
    // The moved-from client is left with -1, so its destructor does not close the descriptor now
    // owned here. This is needed because connected() returns by value and vectors of clients
    // reallocate as they grow.
    RawClient(RawClient &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)), m_pending(std::move(other.m_pending)) {}
    ~RawClient() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // The port arrives in host order and is converted with htons. The address is always 127.0.0.1.
    void connect(unsigned short port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }

    // Loops because send may accept only part of the bytes. MSG_NOSIGNAL turns a write to a closed
    // peer into an error return instead of a SIGPIPE that would end the test process.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0)
                return; // the server went away; the row sees it when reading
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // The next answer; for an answer to HEAD, `head` reads the header alone.
    Seen answer(Millis wait = 5000ms, bool head = false) {
        const auto started = Clock::now();
        // A fresh parser for each answer. Bytes past this answer's end stay in m_pending for the
        // next call, which lets a pipelined HEAD and GET be read as two answers.
        http::response_parser<http::string_body> parser;
        // With eager set, put keeps parsing into the body as far as the buffered bytes reach,
        // instead of stopping after the header.
        parser.eager(true);
        // skip(true) tells the parser the answer has no body whatever its Content-Length says, as
        // an answer to HEAD requires.
        parser.skip(head);
        // Raised above Beast's default response body limit so that the multi-megabyte search
        // answer parses whole.
        parser.body_limit(64 * 1024 * 1024);
        Seen seen;
        for (;;) {
            // Buffered bytes are parsed before any waiting, so leftovers from the previous answer
            // can complete this one without touching the socket.
            if (!m_pending.empty()) {
                boost::beast::error_code ec;
                const std::size_t used =
                    parser.put(boost::asio::buffer(m_pending.data(), m_pending.size()), ec);
                // Only the consumed prefix is removed. Whatever follows belongs to the next
                // message on the connection.
                m_pending.erase(0, used);
                // Any error other than need_more ends the read with status 0.
                if (ec && ec != http::error::need_more)
                    break;
                // A 1xx interim answer has no body and counts as done here. This is why the
                // 100-continue row sees status 100 from its first call.
                if (parser.is_done()) {
                    seen.status = static_cast<int>(parser.get().result_int());
                    for (const auto &field : parser.get())
                        seen.header += std::string(field.name_string()) + ": " +
                                       std::string(field.value()) + "\r\n";
                    seen.body = parser.get().body();
                    break;
                }
            }
            // Timeout or end of connection without a whole answer: status stays 0, and closed
            // tells the two cases apart.
            if (!fill(started + wait)) {
                seen.closed = m_closed;
                break;
            }
        }
        seen.elapsed = Clock::now() - started;
        return seen;
    }

    // True when the answer has begun to arrive within `wait`; nothing is taken off the socket,
    // so a small receive window stays full.
    bool answerBegins(Millis wait) {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) > 0;
    }

    // True when the server closes the connection within `wait` without sending more.
    bool closesWithin(Millis wait) {
        // Bytes that were already pending before the call do not count. Any byte arriving within
        // the wait makes the result false even if a close follows.
        const std::size_t before = m_pending.size();
        while (fill(Clock::now() + wait)) {
        }
        return m_closed && m_pending.size() == before;
    }

private:
    // Reads what arrives before `deadline`; false on timeout or when the connection ended.
    bool fill(Clock::time_point deadline) {
        // The remaining time is recomputed on each call, so repeated fills inside answer() share
        // one deadline rather than each waiting the full span.
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        pollfd p{m_fd, POLLIN, 0};
        // A poll timeout or error returns false without marking the connection closed; only recv's
        // result sets m_closed.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[65536];
        // At most 64 KiB per call, so a multi-megabyte answer takes many passes through answer()'s
        // loop.
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            m_closed = true; // an orderly close or a reset
            return false;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd = -1;
    // Bytes received but not yet consumed by a parser; they carry over between answer() calls.
    std::string m_pending;
    // Once set it stays set, since no later read can reopen the connection.
    bool m_closed = false;
};

// A signed-in dealer's session token, kept in the test database, so every server over it
// takes the calls below.
std::string g_token;

// extra must be whole header lines, each ending in CRLF. version lets a row send HTTP/1.0.
// Content-Length counts bytes, so a body with non-ASCII text is longer than its character count.
std::string post(const std::string &method, const std::string &body,
                 const std::string &version = "1.1", const std::string &extra = "") {
    return "POST /datasnap/rest/TServerMethods1/" + method + " HTTP/" + version +
           "\r\nHost: t\r\nContent-Type: application/json\r\nAuthorization: Bearer " + g_token +
           "\r\n" + extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The echoed text carries non-ASCII letters, so its byte length differs from its character count.
const std::string kEcho = R"({"_parameters":["sürekli"]})";
const std::string kEchoAnswer = R"({"result":["sürekli"]})";

// The open-file limit of this process lowered to just above its highest open descriptor, and
// every free number below it taken, so that the next descriptor anyone asks for is refused and
// one closed is the only one to be had; all put back afterwards.
class NoFreeDescriptors {
public:
    // Scanning this process's descriptor directory gives the highest number in use, counting the
    // descriptor the scan itself holds.
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        int highest = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = m_saved;
        // Example: if the highest open descriptor is 40, the limit becomes 41. The dup loop then
        // fills every free number up to 40 and stops when dup fails.
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 1;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        // dup returns the lowest free number, so each pass fills one gap until none is left below
        // the limit.
        for (int fd = ::dup(0); fd >= 0; fd = ::dup(0))
            m_fillers.push_back(fd);
    }
    // Fillers are closed before the limit is restored, so every descriptor this object took is
    // given back first.
    ~NoFreeDescriptors() {
        for (const int fd : m_fillers)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    // A copy would close the same fillers twice.
    NoFreeDescriptors(const NoFreeDescriptors &) = delete;
    NoFreeDescriptors &operator=(const NoFreeDescriptors &) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_fillers;
};

class HttpLimitsTest : public ::testing::Test {
protected:
    // Runs once for the suite. It builds the demo database, signs the dealer in, adds one basket
    // line, and measures the search answer whose size the byte budgets below are set from.
    static void SetUpTestSuite() {
        if (test::testEngine() != store::Engine::SQLite)
            return; // the test skips itself
        s_db = new test::DemoStore(60000);
        auto stores = store::openStores(s_db->path());
        // value() throws if the workstation account is absent, which aborts the suite's setup.
        const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        // The session is serialized to JSON so that search() can splice it in as the call's second
        // parameter.
        s_session = json::serialize(marshal::toJson(dealer));
        // Kept in g_token so that every request built by post() carries it in its Authorization
        // header.
        g_token = stores->accounts.openSession(dealer.FSirano);
        // A line of the dealer's basket: marking it is the store write the rows below make wait.
        store::BasketLineValues line;
        line.quantity = 1;
        line.placedBy = dealer.FSirano;
        if (!stores->basket.add(dealer.FCARINO, 1, "", "", line, 0))
            throw std::runtime_error("the test basket line was not added");
        const DataTable basket = stores->basket.lines(dealer.FCARINO);
        // The body names the line by the SIRANO of the basket's first row. If that row's SIRANO
        // were 7, the body would be {"_parameters":[7,1]}.
        s_markLine = R"({"_parameters":[)" +
                     std::to_string(basket.integer(0, basket.requireColumn("SIRANO"))) + ",1]}";
        // The picture's byte count is what the HEAD row expects in Content-Length.
        s_pictureBytes = stores->catalogue.picture(1).value().bytes.size();
        appserver::ServeOptions options;
        // Port 0 lets the system pick free ports, which are read back from the server afterwards.
        options.port = options.webPort = 0;
        // This server exists only to measure the search answer. It goes out of scope with its
        // stores when setup returns.
        appserver::AppServer server(std::move(stores), options);
        server.start();
        RawClient client = RawClient::connected(server.port());
        client.send(search());
        // The body size measured here sizes the byte budgets and the answer limit used in the
        // rows.
        s_searchBytes = client.answer().body.size();
    }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }

    // A broad search: one part in three, some megabytes.
    static std::string search() {
        return post("StokAraGetir", R"({"_parameters":["DIZEL",)" + s_session + "]}");
    }

    static inline test::DemoStore *s_db = nullptr;
    static inline std::string s_session;
    static inline std::string s_markLine; // SepetSecimGuncelle's body for that line
    static inline std::size_t s_pictureBytes = 0;
    static inline std::size_t s_searchBytes = 0;
};

// The ports of the server a row runs against.
struct Ports {
    unsigned short methods;
    unsigned short web;
};

// tune adjusts the options before the row's server starts, and provoke drives the sockets and
// returns what the client saw. An empty bodyHas or headerHas matches anything, because find of an
// empty string returns 0.
struct Row {
    const char *name;
    std::function<void(appserver::ServeOptions &)> tune;
    std::function<Seen(const Ports &)> provoke;
    int status;
    std::string bodyHas;
    std::string headerHas;
    std::optional<bool> closed; // unset: not looked at
    // The upper bound on Seen::elapsed. For most rows that is the time of the last answer() call.
    Millis within = 5000ms;
};

} // namespace

TEST_F(HttpLimitsTest, EachLimitAnswersAsDocumented) {
    VARNEL_SQLITE_ONLY(); // holds SQLite's write lock from outside the server
    const std::size_t searchBytes = s_searchBytes;
    // An answer the socket buffers can take whole (the kernel grows a send buffer up to 4 MiB)
    // never waits for its reader in the server.
    ASSERT_GT(searchBytes, 6u * 1024 * 1024) << "the search must outgrow the socket buffers";
    const std::string db = s_db->path();
    // The request declares 1 MiB of body but carries only about a kilobyte of it, so the server
    // keeps each such connection waiting for the rest.
    const std::string oneMebibyteBody =
        "POST /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\nContent-Length: " +
        std::to_string(1024 * 1024) + "\r\n\r\n{\"_parameters\":[\"" + std::string(1000, 'a');
    // Store work that waits: basket writes against a database locked from outside.
    const auto fillPool = [](unsigned short port, int calls) {
        std::vector<RawClient> writers;
        for (int i = 0; i < calls; ++i) {
            writers.push_back(RawClient::connected(port));
            writers.back().send(post("SepetSecimGuncelle", s_markLine));
        }
        std::this_thread::sleep_for(200ms); // one running, the rest queued
        return writers;
    };
    // With one worker and a queue of one, two stuck basket writes fill the pool completely.
    const auto oneWorkerOneQueued = [](appserver::ServeOptions &o) {
        o.workers = 1;
        o.queuedJobs = 1;
    };
    // Prints the time for the test log and passes the answer through unchanged.
    const auto measured = [](const char *what, const Seen &seen) {
        std::cout << what << ": " << std::chrono::duration<double, std::milli>(seen.elapsed).count()
                  << " ms\n";
        return seen;
    };

    const Row rows[] = {
        {"beyond the connection cap under a lowered descriptor limit: 503 at once, closed",
         [](auto &) {},
         [&](const Ports &) {
             // This row talks to test::ServerProcess's own port and ignores the ports of the
             // server that the loop started.
             test::ServerProcess server(db, 128);
             std::vector<RawClient> idle;
             for (int i = 0; i < 150; ++i)
                 idle.push_back(RawClient::connected(server.port()));
             RawClient client = RawClient::connected(server.port());
             // Nothing is sent, so any answer that arrives is the server's refusal of this
             // connection.
             Seen seen = client.answer(2000ms); // refused before it says anything
             // Checked after reading the answer, so it confirms the close comes after the 503 with
             // no further bytes.
             seen.closed = client.closesWithin(2000ms);
             return seen;
         },
         503, "too many connections", "Retry-After: 1", true, 2000ms},
        {"idle connections over the cap are dropped by the first-byte deadline, then calls "
         "are served",
         [](auto &) {},
         [&](const Ports &) {
             test::ServerProcess server(db, 128);
             std::vector<RawClient> idle;
             for (int i = 0; i < 150; ++i)
                 idle.push_back(RawClient::connected(server.port()));
             const auto started = Clock::now();
             Seen seen;
             // Retries every 200 ms until an echo returns 200 or 20 s pass. Elapsed is then
             // replaced by the total, so the 15 s bound measures how long the idle connections
             // held the server off.
             while (seen.status != 200 && Clock::now() - started < 20s) {
                 std::this_thread::sleep_for(200ms);
                 RawClient client = RawClient::connected(server.port());
                 client.send(post("EchoString", kEcho));
                 seen = client.answer(2000ms);
             }
             seen.elapsed = Clock::now() - started;
             return measured("served again after idle connections", seen);
         },
         200, kEchoAnswer, "", std::nullopt, 15000ms},
        {"out of descriptors: the waiting connection is taken and closed at once",
         [](auto &) {},
         [](const Ports &ports) {
             // The client's socket needs no further descriptor to connect. The limit is per
             // process, so the AppServer running in this process cannot get one for the accepted
             // connection.
             RawClient client; // its descriptor is taken before there are none left
             NoFreeDescriptors none;
             client.connect(ports.methods);
             // Expected result: status 0 and the connection closed.
             return client.answer(3000ms);
         },
         0, "", "", true, 2000ms},
        {"under a lowered descriptor limit, beyond the cap with served connections idle: the "
         "longest idle is closed and the caller served at once",
         [](auto &) {},
         [&](const Ports &) {
             test::ServerProcess server(db, 256);
             std::vector<RawClient> idle;
             // Each connection is served once, so it counts as a served connection gone idle
             // rather than one that never spoke.
             for (int i = 0; i < 150; ++i) {
                 idle.push_back(RawClient::connected(server.port()));
                 idle.back().send(post("EchoString", kEcho));
                 EXPECT_EQ(idle.back().answer(2000ms).status, 200) << "connection " << i;
             }
             RawClient client = RawClient::connected(server.port());
             client.send(post("EchoString", kEcho));
             const Seen seen = client.answer(2000ms);
             // The front of the vector was served first, so it has been idle the longest.
             EXPECT_TRUE(idle.front().closesWithin(2000ms)) << "the longest idle stayed open";
             // The most recent connection must still be open and serving.
             idle.back().send(post("EchoString", kEcho));
             EXPECT_EQ(idle.back().answer(2000ms).status, 200) << "a recent one was closed";
             return seen;
         },
         200, kEchoAnswer, "", std::nullopt, 2000ms},
        {"out of descriptors with a served connection idle: it is closed and the caller served",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient idle = RawClient::connected(ports.methods);
             idle.send(post("EchoString", kEcho));
             EXPECT_EQ(idle.answer(2000ms).status, 200);
             // The answer can arrive before the server has set the connection to wait for
             // the next request, which is when it counts as idle.
             std::this_thread::sleep_for(200ms);
             RawClient client;
             Seen seen;
             {
                 // The scope gives the descriptors back before the idle connection's close is
                 // checked and before the row's server is torn down.
                 NoFreeDescriptors none;
                 client.connect(ports.methods);
                 client.send(post("EchoString", kEcho));
                 seen = client.answer(2000ms);
             }
             seen.closed = idle.closesWithin(2000ms);
             return seen;
         },
         200, kEchoAnswer, "", true, 2000ms},
        {"a connection that sends nothing is dropped by the first-byte deadline",
         [](appserver::ServeOptions &o) {
             // The read timeout is set far above the row's bound, so only the first-byte deadline
             // can explain a close within 3 s.
             o.limits.firstByteTimeout = 300ms;
             o.limits.readTimeout = 20s;
         },
         [](const Ports &ports) { return RawClient::connected(ports.methods).answer(10000ms); },
         0, "", "", true, 3000ms},
        {"request bodies past the byte budget: 503, closed",
         [](appserver::ServeOptions &o) { o.limits.bufferedBytes = 5 * 512 * 1024; },
         [&](const Ports &ports) {
             // The holders stay open in the vector so their unfinished bodies stay pending during
             // the third request. Arithmetic: two declared mebibytes are under the 2.5 MiB budget,
             // while a third would make 3 MiB.
             std::vector<RawClient> holders;
             for (int i = 0; i < 2; ++i) {
                 holders.push_back(RawClient::connected(ports.methods));
                 holders.back().send(oneMebibyteBody);
             }
             // Gives the server time to take in both holders' headers before the third request.
             std::this_thread::sleep_for(200ms);
             RawClient client = RawClient::connected(ports.methods);
             client.send(oneMebibyteBody);
             Seen seen = client.answer();
             seen.closed = client.closesWithin(2000ms);
             return seen;
         },
         503, "server busy, try again shortly", "Retry-After: 1", true},
        {"answers past the byte budget while a reader does not take its own: 503, closed",
         [&](appserver::ServeOptions &o) { o.limits.bufferedBytes = searchBytes * 3 / 2; },
         [&](const Ports &ports) {
             // The 4 KiB receive window and a reader that never reads leave nearly the whole
             // search answer held on the server's side. With a budget of 1.5 searches, a second
             // search answer cannot fit.
             RawClient slow = RawClient::connected(ports.methods, 4096);
             slow.send(search());
             // The poll confirms the server has started writing, so its answer is already being
             // held.
             EXPECT_TRUE(slow.answerBegins(10000ms));
             RawClient client = RawClient::connected(ports.methods);
             client.send(search());
             Seen seen = client.answer();
             seen.closed = client.closesWithin(2000ms);
             return seen;
         },
         503, "server busy, try again shortly", "Retry-After: 1", true},
        {"a reader that does not take its answer is dropped by the write deadline, freeing "
         "its bytes",
         [&](appserver::ServeOptions &o) {
             o.limits.bufferedBytes = searchBytes * 3 / 2;
             o.limits.writeTimeout = 1000ms;
         },
         [&](const Ports &ports) {
             RawClient slow = RawClient::connected(ports.methods, 4096);
             slow.send(search());
             EXPECT_TRUE(slow.answerBegins(10000ms));
             // 2.5 s is well past the 1 s write deadline. By then the slow reader's connection is
             // dropped and its bytes are released.
             std::this_thread::sleep_for(2500ms);
             // Status 0 means the slow reader never received a whole answer.
             EXPECT_EQ(slow.answer(2000ms).status, 0) << "the slow reader got its whole answer";
             // The new search's answer fits again only if the dropped reader's bytes were
             // released.
             RawClient client = RawClient::connected(ports.methods);
             client.send(search());
             return client.answer();
         },
         200, "\"STOK_STOKNO\"", "", std::nullopt},
        {"an answer larger than one connection may hold: 503, closed",
         [&](appserver::ServeOptions &o) { o.limits.answerBytes = searchBytes / 2; },
         [&](const Ports &ports) {
             // The answer limit is half the search size. The 503 body names that number, which is
             // computed the same way in the expected text.
             RawClient client = RawClient::connected(ports.methods);
             client.send(search());
             Seen seen = client.answer();
             seen.closed = client.closesWithin(2000ms);
             return seen;
         },
         503, "answer larger than " + std::to_string(searchBytes / 2) + " bytes", "", true},
        // The body of this row is the answer that follows HEAD's on the same connection: it is
        // read whole only if HEAD's answer carried no body.
        {"HEAD on a picture: the GET's Content-Length and no body",
         [](auto &) {},
         [](const Ports &ports) {
             // HEAD and GET go in one send. The HEAD answer is parsed without a body, and the
             // leftover bytes must then parse as the GET answer.
             RawClient client = RawClient::connected(ports.web);
             client.send("HEAD /resimgoster.ashx?id=1 HTTP/1.1\r\nHost: t\r\n\r\n"
                         "GET /ip.php HTTP/1.1\r\nHost: t\r\n\r\n");
             Seen seen = client.answer(5000ms, true);
             seen.body = client.answer().body;
             return seen;
         },
         200, "127.0.0.1", "Content-Length: " + std::to_string(s_pictureBytes) + "\r\n",
         std::nullopt},
        // Status of the interim answer, body of the final one.
        {"Expect: 100-continue: 100 Continue at once, then the answer",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient client = RawClient::connected(ports.methods);
             const std::string request =
                 post("EchoString", kEcho, "1.1", "Expect: 100-continue\r\n");
             // The +4 includes the blank line, so the first send is exactly the header block.
             const std::size_t headerEnd = request.find("\r\n\r\n") + 4;
             client.send(request.substr(0, headerEnd));
             // Returns at the interim 100, which arrives before any body byte has been sent.
             Seen seen = client.answer(2000ms);
             client.send(request.substr(headerEnd));
             // Reads the final answer on the same connection; its body is what the row checks.
             seen.body = client.answer().body;
             return seen;
         },
         100, kEchoAnswer, "", std::nullopt, 2000ms},
        {"Expect: 100-continue with a body over the limit: 413 at once, closed",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient client = RawClient::connected(ports.methods);
             // The declared 2097152 bytes are never sent, so a 413 within 2 s can only come from
             // the header alone.
             client.send("POST /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: "
                         "t\r\nExpect: 100-continue\r\nContent-Length: 2097152\r\n\r\n");
             Seen seen = client.answer(2000ms);
             seen.closed = client.closesWithin(2000ms);
             return seen;
         },
         413, "request body larger than 1048576 bytes", "", true, 2000ms},
        {"HTTP/1.0 with Connection: keep-alive: the connection serves the next call",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient client = RawClient::connected(ports.methods);
             // HTTP/1.0 closes by default. The keep-alive header asks the server to keep the
             // connection open for the second request on the same socket.
             const std::string request =
                 post("EchoString", kEcho, "1.0", "Connection: keep-alive\r\n");
             client.send(request);
             EXPECT_EQ(client.answer().status, 200);
             client.send(request);
             return client.answer();
         },
         200, kEchoAnswer, "Connection: keep-alive", std::nullopt},
        {"GET on the method port: 405 with Allow: POST",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient client = RawClient::connected(ports.methods);
             client.send(
                 "GET /datasnap/rest/TServerMethods1/EchoString HTTP/1.1\r\nHost: t\r\n\r\n");
             return client.answer();
         },
         405, "\"error\"", "Allow: POST\r\n", std::nullopt},
        {"POST on the web port: 405 with Allow: GET, HEAD",
         [](auto &) {},
         [](const Ports &ports) {
             RawClient client = RawClient::connected(ports.web);
             client.send("POST /ip.php HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n");
             return client.answer();
         },
         405, "method not allowed", "Allow: GET, HEAD\r\n", std::nullopt},
        {"store work beyond the pool's queue: 503 with Retry-After",
         oneWorkerOneQueued,
         [&](const Ports &ports) {
             // The lock is held for the whole lambda, so the basket writes cannot finish while the
             // row runs.
             test::LockedDatabase locked(db);
             // One write runs and one is queued, so a third basket write finds the queue full.
             const auto writers = fillPool(ports.methods, 2);
             RawClient client = RawClient::connected(ports.methods);
             client.send(post("SepetSecimGuncelle", s_markLine));
             return client.answer(1000ms);
         },
         503, "server busy, try again shortly", "Retry-After: 1", std::nullopt, 1000ms},
        {"EchoString while the database is locked and the pool is full",
         oneWorkerOneQueued,
         [&](const Ports &ports) {
             test::LockedDatabase locked(db);
             const auto writers = fillPool(ports.methods, 2);
             RawClient client = RawClient::connected(ports.methods);
             // The echo never touches the store, so it must be answered within the 1 s bound while
             // both pool slots are stuck.
             client.send(post("EchoString", kEcho));
             return measured("EchoString while the pool is stuck", client.answer());
         },
         200, kEchoAnswer, "", std::nullopt, 1000ms},
        {"/ip.php while the database is locked and the pool is full",
         oneWorkerOneQueued,
         [&](const Ports &ports) {
             test::LockedDatabase locked(db);
             const auto writers = fillPool(ports.methods, 2);
             RawClient client = RawClient::connected(ports.web);
             client.send("GET /ip.php HTTP/1.1\r\nHost: t\r\n\r\n");
             return measured("/ip.php while the pool is stuck", client.answer());
         },
         200, "127.0.0.1", "", std::nullopt, 1000ms},
    };

    // Each row gets a fresh server over the same database file, with its options tuned. The server
    // is destroyed at the end of the iteration.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        appserver::ServeOptions options;
        options.port = options.webPort = 0;
        row.tune(options);
        appserver::AppServer server(store::openStores(db), options);
        server.start();
        // Rows that start test::ServerProcess ignore these ports.
        const Seen seen = row.provoke({server.port(), server.webPort()});
        EXPECT_EQ(seen.status, row.status) << seen.header << seen.body;
        EXPECT_NE(seen.body.find(row.bodyHas), std::string::npos) << seen.body;
        EXPECT_NE(seen.header.find(row.headerHas), std::string::npos) << seen.header;
        if (row.closed) {
            EXPECT_EQ(seen.closed, *row.closed);
        }
        // For most rows this is the time of a single answer() call. The idle-retry row overwrites
        // elapsed with its whole loop.
        EXPECT_LT(seen.elapsed, row.within);
    }
}

// The front itself, with a handler that fails: the client gets a general text, the log the
// detail, and the connection serves on.
TEST(HttpFrontTest, AnExceptionReachingTheFrontAnswers500WithAGeneralText) {
    boost::asio::io_context ioc;
    appserver::WorkerPool pool(1, 4);
    appserver::BufferBudget budget(1024 * 1024);
    appserver::MemoryTrimmer trimmer;
    const appserver::AddressList fronts;
    std::atomic<std::size_t> inFlight{0};
    // Bound to port 0 on loopback; the chosen port is read back from the listener.
    const auto listener = std::make_shared<appserver::HttpListener>(
        ioc, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0),
        appserver::HttpService{[](const appserver::HttpRequest &request, const std::string &,
                                  std::string &) -> appserver::HttpResponse {
                                   // The thrown text holds a file path that the client's answer
                                   // must not reveal.
                                   if (request.target().ends_with("/throw"))
                                       throw std::runtime_error("cannot open /srv/hidden.db");
                                   // An exception not derived from std::exception, which is logged
                                   // as unknown.
                                   if (request.target().ends_with("/other"))
                                       throw 42;
                                   return appserver::errorResponse(http::status::not_found,
                                                                   "nothing here", 11, true);
                               },
                               [](const appserver::HttpRequest &request) {
                                   return request.target().starts_with("/inline");
                               },
                               "GET"},
        appserver::HttpLimits{}, appserver::HttpShared{pool, budget, trimmer, fronts, inFlight});
    listener->start();
    // One thread runs the io_context until it is stopped at the end of the test.
    std::thread io([&] { ioc.run(); });

    const struct {
        const char *name;
        const char *target;
        std::string logged;
    } cases[] = {
        {"on a worker", "/throw", "GET /throw: cannot open /srv/hidden.db"},
        {"on the connection's strand", "/inline/throw",
         "GET /inline/throw: cannot open /srv/hidden.db"},
        {"not derived from std::exception", "/other", "GET /other: unknown exception"},
    };
    // A single connection for every case, so it must survive each 500 answer.
    RawClient client = RawClient::connected(listener->port());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Standard error is captured around each request to check that the detail went to the log.
        testing::internal::CaptureStderr();
        client.send(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: t\r\n\r\n");
        const Seen seen = client.answer();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(seen.status, 500);
        // The body is exactly the general text, whatever the exception said.
        EXPECT_EQ(seen.body, R"({"error":"internal server error"})");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    client.send("GET /else HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(client.answer().status, 404) << "the connection must serve on after a 500";

    // The listener stops accepting first, then the pool, then the io_context, before the thread is
    // joined.
    listener->stop();
    pool.stop();
    ioc.stop();
    io.join();
}
