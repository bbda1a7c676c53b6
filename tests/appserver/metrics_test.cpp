// The metrics page over real sockets: who may read it, and that what it shows follows the
// calls made, parsed as a Prometheus scraper parses it. Loopback has many addresses:
// 127.0.0.3 plays the scraper, 127.0.0.2 a front, 127.0.0.1 anyone else.

#include "appserver.h"
#include "metrics.h"
#include "support/demostore.h"
#include "support/lockeddatabase.h"
#include "support/serverprocess.h"
#include "website.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <vector>

using namespace varnel;
using namespace std::chrono_literals;
namespace net = boost::asio;
namespace http = boost::beast::http;

namespace {

constexpr const char *kScraper = "127.0.0.3";
constexpr const char *kFront = "127.0.0.2";
constexpr const char *kOther = "127.0.0.1";
// Shared prefix of every method call. callMethod appends the method name to it, and the last test
// builds its method route table from it, so recorded paths and routes match exactly.
constexpr const char *kMethodPath = "/datasnap/rest/TServerMethods1/";

// Keeps only the status, the Content-Type and the body. That is enough to compare a refused
// /metrics with an unknown path byte for byte.
struct Answer {
    unsigned status = 0;
    std::string contentType;
    std::string body;
};

// A connection from `from` to the server's loopback `port`.
class Client {
  public:
    // The socket is bound to `from` with port 0, so the system picks a free source port, and it is
    // connected at once. A Client that only calls answer() therefore holds an open connection that
    // has sent nothing, as the connection-cap test needs.
    Client(const char *from, unsigned short port) : m_socket(m_ioc) {
        m_socket.open(net::ip::tcp::v4());
        m_socket.bind({net::ip::make_address(from), 0});
        m_socket.connect({net::ip::make_address("127.0.0.1"), port});
    }
    void send(http::verb verb, const std::string &target, const std::string &body = {},
              const std::string &forwarded = {}) {
        // Version 11 means HTTP/1.1. prepare_payload then sets the body length headers from
        // `body`.
        http::request<http::string_body> request{verb, target, 11};
        request.set(http::field::host, "127.0.0.1");
        // The header is only added when a forwarded address is given. Rows with "" therefore test
        // a caller that reaches the server directly.
        if (!forwarded.empty())
            request.set("X-Forwarded-For", forwarded);
        request.body() = body;
        request.prepare_payload();
        http::write(m_socket, request);
    }
    // A request whose announced body never comes: the connection stays in the middle of it.
    void beginRequest(const std::string &target) {
        // Announces ten body bytes and sends none. The server has the headers but waits for the
        // body, so the connection is busy in a request rather than idle.
        net::write(m_socket, net::buffer("POST " + target +
                                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                                         "10\r\n\r\n"));
    }
    Answer answer() {
        http::response<http::string_body> response;
        // Blocks until one whole response is read. m_buffer lives as long as the Client, so bytes
        // read past this response remain for the next answer().
        http::read(m_socket, m_buffer, response);
        return {response.result_int(), std::string(response[http::field::content_type]),
                response.body()};
    }

  private:
    // Declared before m_socket, so it is constructed first; the constructor hands it to the
    // socket.
    net::io_context m_ioc;
    net::ip::tcp::socket m_socket;
    boost::beast::flat_buffer m_buffer;
};

// Opens a fresh connection for each request. The Client is destroyed on return, which closes the
// socket.
Answer request(const char *from, unsigned short port, http::verb verb, const std::string &target,
               const std::string &body = {}, const std::string &forwarded = {}) {
    Client client(from, port);
    client.send(verb, target, body, forwarded);
    return client.answer();
}

// Method calls always come from kOther, which is never a metrics reader.
Answer callMethod(unsigned short port, const std::string &method, const std::string &body) {
    return request(kOther, port, http::verb::post, kMethodPath + method, body);
}

// One string parameter for EchoString. Tests also send it as the body of calls that are meant to
// be refused by their path.
const std::string kEcho = R"({"_parameters":["merhaba"]})";
// A failed sign-in, each for another unknown workstation so that no account locks.
std::string wrongPassword() {
    // The static counter lives for the whole test binary, so successive calls give NO-SUCH-1,
    // NO-SUCH-2 and so on. Names never repeat, even across tests that share the store.
    static int n = 0;
    return R"({"_parameters":["NO-SUCH-)" + std::to_string(++n) + R"(","X","yanlis",null]})";
}

// One sample of a page.
struct Sample {
    std::string name;
    // A map, so two samples compare equal whatever order their labels were written in.
    std::map<std::string, std::string> labels;
    double value = 0;
};

// A page as a scraper reads it. Every sample must belong to a family announced before it with
// HELP and TYPE, and no series may appear twice; a line that breaks the format fails the test.
class Page {
  public:
    // Splits the text on '\n' and classifies each line. An empty text gives an empty page with no
    // failure. A blank line fails, because parseSample rejects it.
    explicit Page(const std::string &text) {
        // Holds each sample line up to its last space, that is, the name and label block as
        // written. A repeat is caught only when it spells its labels the same way.
        std::set<std::string> seen;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "the page does not end with a newline";
                break;
            }
            const std::string line = text.substr(start, end - start);
            start = end + 1;
            if (line.starts_with("# HELP ")) {
                const std::string rest = line.substr(7);
                // The family name is the word after "# HELP "; the help text that follows is
                // ignored.
                m_helped.insert(rest.substr(0, rest.find(' ')));
            } else if (line.starts_with("# TYPE ")) {
                const std::string rest = line.substr(7);
                const std::size_t blank = rest.find(' ');
                // For example, "# TYPE varnel_calls_total counter" maps varnel_calls_total to
                // "counter".
                m_types[rest.substr(0, blank)] = rest.substr(blank + 1);
            } else if (auto sample = parseSample(line)) {
                // m_types and m_helped are filled as lines are read. The check below therefore
                // only passes when HELP and TYPE came earlier on the page, not later.
                EXPECT_TRUE(seen.insert(line.substr(0, line.rfind(' '))).second)
                    << "series twice: " << line;
                // familyOf consults the types seen so far. A _bucket line folds into its base
                // family only if a histogram TYPE for that base came before it.
                const std::string family = familyOf(sample->name);
                EXPECT_TRUE(m_types.count(family) && m_helped.count(family))
                    << "no HELP and TYPE before " << line;
                m_samples.push_back(std::move(*sample));
            } else {
                ADD_FAILURE() << "not a sample: " << line;
            }
        }
    }

    const std::map<std::string, std::string> &types() const { return m_types; }
    const std::vector<Sample> &samples() const { return m_samples; }

    // The value of the series with exactly these labels; nullopt when the page lacks it.
    std::optional<double> value(const std::string &name,
                                const std::map<std::string, std::string> &labels = {}) const {
        // Needs the exact label set. A query without "le" never matches a bucket, and the first
        // match is returned because the constructor already flags duplicates.
        for (const Sample &s : m_samples)
            if (s.name == name && s.labels == labels)
                return s.value;
        return std::nullopt;
    }
    // The values label `label` takes in the samples of `name` on `port`.
    std::set<std::string> labelValues(const std::string &name, const std::string &port,
                                      const std::string &label) const {
        // Uses at() on the labels, so every sample of `name` must carry "port" and `label`;
        // otherwise std::out_of_range is thrown.
        std::set<std::string> values;
        for (const Sample &s : m_samples)
            if (s.name == name && s.labels.at("port") == port)
                values.insert(s.labels.at(label));
        return values;
    }

  private:
    // A histogram's _bucket, _sum and _count belong to the histogram's family.
    std::string familyOf(const std::string &name) const {
        // For example, varnel_call_duration_seconds_count ends in _count. Its base,
        // varnel_call_duration_seconds, is typed histogram, so the base is returned. A name like
        // foo_count without a histogram foo stays as it is.
        for (const std::string suffix : {"_bucket", "_sum", "_count"})
            if (name.ends_with(suffix)) {
                const std::string base = name.substr(0, name.size() - suffix.size());
                const auto type = m_types.find(base);
                if (type != m_types.end() && type->second == "histogram")
                    return base;
            }
        return name;
    }

    static std::optional<Sample> parseSample(const std::string &line) {
        Sample sample;
        // The name runs up to the first '{' or space. A line that starts with either of them, or
        // contains neither, is not a sample.
        std::size_t at = line.find_first_of("{ ");
        if (at == std::string::npos || at == 0)
            return std::nullopt;
        sample.name = line.substr(0, at);
        if (line[at] == '{') {
            ++at;
            while (at < line.size() && line[at] != '}') {
                // The key is the text from `at` up to the next `="`. The value runs to the next
                // unescaped quote.
                const std::size_t eq = line.find("=\"", at);
                if (eq == std::string::npos)
                    return std::nullopt;
                const std::string key = line.substr(at, eq - at);
                std::string value;
                at = eq + 2;
                for (; at < line.size() && line[at] != '"'; ++at) {
                    // Takes the character after a backslash as it is. For example, \" yields a
                    // quote and does not end the value.
                    if (line[at] == '\\' && at + 1 < line.size())
                        ++at;
                    value.push_back(line[at]);
                }
                // A value with no closing quote, or a label name given twice in one line, rejects
                // the line.
                if (at >= line.size() || !sample.labels.emplace(key, value).second)
                    return std::nullopt;
                ++at; // the closing quote
                // The comma between labels is optional here. A trailing comma before '}' is also
                // accepted, because the loop then stops on '}'.
                if (at < line.size() && line[at] == ',')
                    ++at;
            }
            if (at >= line.size())
                return std::nullopt;
            ++at; // '}'
        }
        // Exactly one space must separate the labels from the value.
        if (at >= line.size() || line[at] != ' ')
            return std::nullopt;
        const std::string number = line.substr(at + 1);
        char *end = nullptr;
        // strtod reads forms such as 3, 1e-06 and +Inf. A trailing timestamp leaves `end` on its
        // space, so such a line is rejected below.
        sample.value = std::strtod(number.c_str(), &end);
        // The empty check is needed because strtod on "" leaves `end` on the terminator, which
        // would otherwise read as a valid 0.
        if (number.empty() || *end != '\0')
            return std::nullopt;
        return sample;
    }

    // Family names seen on HELP lines.
    std::set<std::string> m_helped;
    // Family name mapped to its TYPE word.
    std::map<std::string, std::string> m_types;
    // Samples in page order. The bucket checks below rely on buckets being listed from the lowest
    // bound up.
    std::vector<Sample> m_samples;
};

// All tests of the suite share one demo store. Each test starts its own servers over it, with
// ports and options of its own.
class MetricsTest : public ::testing::Test {
  protected:
    // The store is created once before the first test and deleted after the last one. The pointer
    // is reset so nothing uses it afterwards.
    static void SetUpTestSuite() { s_db = new test::DemoStore(200); }
    static void TearDownTestSuite() {
        delete s_db;
        s_db = nullptr;
    }

    // Port 0 on both listeners lets the system choose; port() and webPort() read the choice back.
    // `tune` edits the options before the server is built.
    static std::unique_ptr<appserver::AppServer>
    startServer(const std::function<void(appserver::ServeOptions &)> &tune) {
        appserver::ServeOptions options;
        options.port = 0;
        options.webPort = 0;
        tune(options);
        auto server =
            std::make_unique<appserver::AppServer>(store::openStores(s_db->path()), options);
        server->start();
        return server;
    }

    // The page read by the scraper; fails the test unless it is answered.
    Page scrape(const appserver::AppServer &server) {
        // Counted before the request is made, including polls inside scrapeUntil. The counts test
        // expects m_scrapes - 1 answered /metrics calls before its final page.
        ++m_scrapes;
        const Answer a = request(kScraper, server.webPort(), http::verb::get, "/metrics");
        EXPECT_EQ(a.status, 200u) << a.body;
        return Page(a.body);
    }

    // Scrapes until `done` holds for the page, for at most `patience`; returns the last page.
    Page scrapeUntil(const appserver::AppServer &server,
                     const std::function<bool(const Page &)> &done,
                     std::chrono::milliseconds patience = 3000ms) {
        // Always scrapes at least once. On timeout it returns the last page without failing, so
        // the caller's own expectations report what was wrong.
        const auto deadline = std::chrono::steady_clock::now() + patience;
        for (;;) {
            Page page = scrape(server);
            if (done(page) || std::chrono::steady_clock::now() > deadline)
                return page;
            std::this_thread::sleep_for(20ms);
        }
    }

    static inline test::DemoStore *s_db = nullptr;
    int m_scrapes = 0; // pages read by the test so far
};

} // namespace

TEST_F(MetricsTest, OnlyTheListedCallersReadThePageAndToOthersItIsNoPage) {
    const struct {
        const char *name;
        const char *readers; // --metrics-from; "" for none
        const char *from;
        std::string forwarded;
        bool answered;
    } rows[] = {
        {"a listed caller", kScraper, kScraper, "", true},
        {"one of several listed", "10.1.2.3,127.0.0.3", kScraper, "", true},
        {"a caller not listed", kScraper, kOther, "", false},
        {"nobody listed", "", kScraper, "", false},
        {"a listed caller behind the trusted front", kScraper, kFront, kScraper, true},
        {"a stranger behind the front, listed as it is", kFront, kFront, kOther, false},
        {"a caller not listed naming a listed one", kScraper, kOther, kScraper, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto server = startServer([&](appserver::ServeOptions &o) {
            o.trustedFronts = appserver::AddressList::parse(kFront);
            o.metricsReaders = appserver::AddressList::parse(row.readers);
        });
        // The query string is added to show that the page is matched by path alone.
        const Answer page = request(row.from, server->webPort(), http::verb::get, "/metrics?x=1",
                                    {}, row.forwarded);
        if (row.answered) {
            EXPECT_EQ(page.status, 200u);
            // The text exposition format that scrapers expect.
            EXPECT_EQ(page.contentType, "text/plain; version=0.0.4; charset=utf-8");
            const Page parsed(page.body);
            for (const char *family :
                 {"varnel_calls_total", "varnel_call_duration_seconds", "varnel_workers_busy",
                  "varnel_jobs_queued", "varnel_jobs_refused_total",
                  "varnel_sign_in_failures_total", "varnel_connections_open",
                  "varnel_connections_refused_total", "varnel_requests_in_flight"})
                EXPECT_TRUE(parsed.types().count(family)) << family;
            EXPECT_EQ(parsed.types().at("varnel_calls_total"), "counter");
            EXPECT_EQ(parsed.types().at("varnel_call_duration_seconds"), "histogram");
            EXPECT_EQ(parsed.types().at("varnel_connections_open"), "gauge");
        } else {
            // Exactly what a path the site does not have gets.
            const Answer none = request(row.from, server->webPort(), http::verb::get,
                                        "/no-such-page", {}, row.forwarded);
            // A refused reader gets exactly what an unknown path gets: the same 404 status,
            // content type and body.
            EXPECT_EQ(page.status, 404u);
            EXPECT_EQ(page.status, none.status);
            EXPECT_EQ(page.contentType, none.contentType);
            EXPECT_EQ(page.body, none.body);
        }
    }
}

TEST_F(MetricsTest, TheCountsFollowTheCallsMadeAndStrangersAddNoNames) {
    const auto server = startServer([](appserver::ServeOptions &o) {
        o.metricsReaders = appserver::AddressList::parse(kScraper);
    });
    const Page before = scrape(*server);
    // The scrape that returned this page is not counted in it yet.
    EXPECT_FALSE(before.value("varnel_calls_total",
                              {{"port", "web"}, {"method", "/metrics"}, {"status", "200"}}))
        << "a scrape counts once it is answered";

    // Three answered echoes. The GET below is also counted under EchoString, with status 405.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(callMethod(server->port(), "EchoString", kEcho).status, 200u);
    ASSERT_EQ(
        request(kOther, server->port(), http::verb::get, kMethodPath + std::string("EchoString"))
            .status,
        405u);
    // An unknown method and an unknown path on the method port are both counted under "other".
    ASSERT_EQ(callMethod(server->port(), "GizliYontem", kEcho).status, 404u);
    ASSERT_EQ(request(kOther, server->port(), http::verb::post, "/wp-login.php", kEcho).status,
              404u);
    // A wrong password is still answered with 200 and an empty result. It counts as an OturumAc
    // 200 call and as one sign-in failure.
    const Answer refused = callMethod(server->port(), "OturumAc", wrongPassword());
    ASSERT_EQ(refused.status, 200u);
    ASSERT_EQ(refused.body, R"({"result":["",null]})");
    // A sign-in with no parameters is answered 400 and is not counted as a failed sign-in; the
    // final total is 1.
    ASSERT_EQ(callMethod(server->port(), "OturumAc", R"({"_parameters":[]})").status, 400u);
    // With or without a query string, both requests count under /ip.php.
    ASSERT_EQ(request(kOther, server->webPort(), http::verb::get, "/ip.php").status, 200u);
    ASSERT_EQ(request(kOther, server->webPort(), http::verb::get, "/ip.php?v=2").status, 200u);
    ASSERT_EQ(request(kOther, server->webPort(), http::verb::get, "/../etc/passwd").status, 404u);
    ASSERT_EQ(request(kOther, server->webPort(), http::verb::get, "/metrics").status, 404u);

    // Answers are counted as they go out, so the gauges settle a moment after the clients saw
    // them: only the scrape itself is left.
    const Page page = scrapeUntil(*server, [](const Page &p) {
        // The one request in flight, and the one open web connection, belong to the scrape itself.
        return p.value("varnel_requests_in_flight") == 1.0 &&
               p.value("varnel_connections_open", {{"port", "methods"}}) == 0.0 &&
               p.value("varnel_connections_open", {{"port", "web"}}) == 1.0;
    });
    EXPECT_EQ(page.value("varnel_requests_in_flight"), 1.0);
    EXPECT_EQ(page.value("varnel_connections_open", {{"port", "methods"}}), 0.0);
    EXPECT_EQ(page.value("varnel_connections_open", {{"port", "web"}}), 1.0);

    const struct {
        const char *port;
        const char *method;
        const char *status;
        double calls;
    } counted[] = {
        {"methods", "EchoString", "200", 3},
        {"methods", "EchoString", "405", 1},
        {"methods", "other", "404", 2}, // the unknown method and the unknown path
        {"methods", "OturumAc", "200", 1},
        {"methods", "OturumAc", "400", 1},
        {"web", "/ip.php", "200", 2},
        {"web", "other", "404", 1},
        {"web", "/metrics", "200", m_scrapes - 1.0}, // those before this page
        {"web", "/metrics", "404", 1},               // a caller not listed
    };
    // Sums the expected rows so that the page total can show no extra counted calls.
    double total = 0;
    for (const auto &row : counted) {
        SCOPED_TRACE(std::string(row.port) + " " + row.method + " " + row.status);
        EXPECT_EQ(page.value("varnel_calls_total",
                             {{"port", row.port}, {"method", row.method}, {"status", row.status}}),
                  row.calls);
        total += row.calls;
    }
    double pageTotal = 0;
    for (const Sample &s : page.samples())
        if (s.name == "varnel_calls_total")
            pageTotal += s.value;
    EXPECT_EQ(pageTotal, total) << "calls counted that were not made";
    // Made-up names fold into "other": the label values are the server's own names only.
    EXPECT_EQ(page.labelValues("varnel_calls_total", "methods", "method"),
              (std::set<std::string>{"EchoString", "OturumAc", "other"}));
    EXPECT_EQ(page.labelValues("varnel_calls_total", "web", "method"),
              (std::set<std::string>{"/ip.php", "/metrics", "other"}));
    EXPECT_EQ(page.labelValues("varnel_call_duration_seconds_count", "methods", "method"),
              (std::set<std::string>{"EchoString", "OturumAc", "other"}));

    // Each histogram counts every call of its method, whatever the answer, in buckets that
    // only grow up to +Inf.
    for (const Sample &count : page.samples()) {
        if (count.name != "varnel_call_duration_seconds_count")
            continue;
        const std::string port = count.labels.at("port"), method = count.labels.at("method");
        SCOPED_TRACE(port + " " + method);
        double calls = 0;
        for (const Sample &s : page.samples())
            if (s.name == "varnel_calls_total" && s.labels.at("port") == port &&
                s.labels.at("method") == method)
                calls += s.value;
        // The histogram count covers every status of its port and method together.
        EXPECT_EQ(count.value, calls);
        double previous = 0;
        std::size_t buckets = 0;
        for (const Sample &s : page.samples())
            if (s.name == "varnel_call_duration_seconds_bucket" && s.labels.at("port") == port &&
                s.labels.at("method") == method) {
                // Cumulative buckets never decrease in page order.
                EXPECT_GE(s.value, previous) << "le=" << s.labels.at("le");
                previous = s.value;
                ++buckets;
            }
        // One bucket for each bound, plus +Inf.
        EXPECT_EQ(buckets, appserver::CallMetrics::kBucketMicros.size() + 1);
        // The +Inf bucket holds every call, so it equals the count.
        EXPECT_EQ(page.value("varnel_call_duration_seconds_bucket",
                             {{"port", port}, {"method", method}, {"le", "+Inf"}}),
                  count.value);
        const auto sum =
            page.value("varnel_call_duration_seconds_sum", {{"port", port}, {"method", method}});
        ASSERT_TRUE(sum);
        // Every real call takes some time, so the sum of durations is above zero.
        EXPECT_GT(*sum, 0.0);
        EXPECT_LT(*sum, count.value * 5.0) << "loopback calls of seconds each?";
    }
    // Four: the three echoes answered 200 plus the GET answered 405.
    EXPECT_EQ(page.value("varnel_call_duration_seconds_count",
                         {{"port", "methods"}, {"method", "EchoString"}}),
              4.0);
    EXPECT_EQ(page.value("varnel_sign_in_failures_total"), 1.0);
    // No connection was turned away here, but the series is still shown, at zero.
    EXPECT_EQ(page.value("varnel_connections_refused_total", {{"port", "methods"}}), 0.0);
}

TEST_F(MetricsTest, ConnectionsAtTheCapAreCountedOpenAndRefused) {
    const auto server = startServer([](appserver::ServeOptions &o) {
        o.metricsReaders = appserver::AddressList::parse(kScraper);
        // Two connections is the cap on the method port.
        o.limits.maxConnections = 2;
    });
    // Connections in the middle of a request: none is idle, so a new caller cannot take the
    // place of one.
    std::vector<std::unique_ptr<Client>> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(std::make_unique<Client>(kOther, server->port()));
        held.back()->beginRequest(kMethodPath + std::string("EchoString"));
    }
    // Waits until both held connections are counted before testing the cap.
    scrapeUntil(*server, [](const Page &p) {
        return p.value("varnel_connections_open", {{"port", "methods"}}) == 2.0;
    });
    for (int i = 0; i < 3; ++i) {
        // Sends nothing and only reads. A connection over the cap is answered 503 and closed; the
        // temporary Client then goes away.
        const Answer turnedAway = Client(kOther, server->port()).answer();
        EXPECT_EQ(turnedAway.status, 503u);
        EXPECT_NE(turnedAway.body.find("too many connections"), std::string::npos);
    }
    // The refused connections were never counted as open, so the gauge stays at the two held ones.
    const Page page = scrapeUntil(*server, [](const Page &p) {
        return p.value("varnel_connections_open", {{"port", "methods"}}) == 2.0;
    });
    EXPECT_EQ(page.value("varnel_connections_open", {{"port", "methods"}}), 2.0);
    EXPECT_EQ(page.value("varnel_connections_refused_total", {{"port", "methods"}}), 3.0);
    // The cap and its refusals apply per port; the web port has refused none.
    EXPECT_EQ(page.value("varnel_connections_refused_total", {{"port", "web"}}), 0.0);
}

TEST_F(MetricsTest, StoreWorkStuckOnTheDatabaseShowsAsBusyQueuedAndRefused) {
    VARNEL_SQLITE_ONLY(); // holds SQLite's write lock from outside the server
    const auto server = startServer([](appserver::ServeOptions &o) {
        o.metricsReaders = appserver::AddressList::parse(kScraper);
        // One worker and room for one queued job, so the third stuck sign-in finds no room.
        o.workers = 1;
        o.queuedJobs = 1;
    });
    // Holds the SQLite write lock, so the first sign-in blocks while writing its failure count.
    test::LockedDatabase lock(s_db->path());
    // A failed sign-in writes its count: one waits on the lock, one waits for the worker, the
    // third finds no room.
    std::vector<std::unique_ptr<Client>> guesses;
    for (int i = 0; i < 3; ++i) {
        guesses.push_back(std::make_unique<Client>(kOther, server->port()));
        guesses.back()->send(http::verb::post, kMethodPath + std::string("OturumAc"),
                             wrongPassword());
        // The pauses make the server take the three requests in this order: running, queued,
        // refused.
        if (i < 2)
            std::this_thread::sleep_for(100ms); // taken in this order
    }
    // The third is refused at once, while the other two are still stuck.
    EXPECT_EQ(guesses[2]->answer().status, 503u);
    const Page stuck = scrapeUntil(*server, [](const Page &p) {
        return p.value("varnel_workers_busy") == 1.0 && p.value("varnel_jobs_queued") == 1.0 &&
               p.value("varnel_requests_in_flight") == 3.0;
    });
    EXPECT_EQ(stuck.value("varnel_workers_busy"), 1.0);
    EXPECT_EQ(stuck.value("varnel_jobs_queued"), 1.0);
    // Counts the job refused above.
    EXPECT_EQ(stuck.value("varnel_jobs_refused_total"), 1.0);
    EXPECT_EQ(stuck.value("varnel_requests_in_flight"), 3.0) << "two waiting and the scrape";

    lock.release();
    // Once the lock is gone, the two stuck sign-ins finish with their 200 failure answers.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(guesses[i]->answer().status, 200u) << i;
    const Page after = scrapeUntil(*server, [](const Page &p) {
        return p.value("varnel_workers_busy") == 0.0 && p.value("varnel_requests_in_flight") == 1.0;
    });
    EXPECT_EQ(after.value("varnel_workers_busy"), 0.0);
    EXPECT_EQ(after.value("varnel_jobs_queued"), 0.0);
    // Two failures: the refused third never ran its sign-in.
    EXPECT_EQ(after.value("varnel_sign_in_failures_total"), 2.0);
    EXPECT_EQ(after.value("varnel_calls_total",
                          {{"port", "methods"}, {"method", "OturumAc"}, {"status", "200"}}),
              2.0);
    // The refused call is still counted, under its method with status 503.
    EXPECT_EQ(after.value("varnel_calls_total",
                          {{"port", "methods"}, {"method", "OturumAc"}, {"status", "503"}}),
              1.0);
}

TEST_F(MetricsTest, TheCommandLineListsTheReaders) {
    {
        // The readers come from the command line of a separate server process.
        test::ServerProcess server(s_db->path(), 0, {"--metrics-from", "10.9.9.9,127.0.0.3"});
        EXPECT_EQ(request(kScraper, server.webPort(), http::verb::get, "/metrics").status, 200u);
        EXPECT_EQ(request(kOther, server.webPort(), http::verb::get, "/metrics").status, 404u);
    }
    {
        // Without the flag, nobody may read the page, not even 127.0.0.3.
        test::ServerProcess server(s_db->path());
        EXPECT_EQ(request(kScraper, server.webPort(), http::verb::get, "/metrics").status, 404u);
    }
    // An address range is not accepted in the list. The process does not start, which
    // ServerProcess reports by throwing.
    EXPECT_THROW(test::ServerProcess(s_db->path(), 0, {"--metrics-from", "127.0.0.0/8"}),
                 std::runtime_error)
        << "a server must not start with a list it cannot read";
}

// The registry alone: where a duration falls, and which name a target counts under.
TEST(CallMetricsTest, EachCallLandsInItsBucketAndUnderItsName) {
    using namespace std::chrono;
    // Method routes and web routes are given separately. A target on the Methods port is matched
    // only against the method routes, by its path before any '?', so /w there and the case variant
    // /m/a both fall to "other".
    appserver::CallMetrics metrics({{"/m/A", "A"}, {"/m/B", "B"}, {"/m/AB", "AB"}}, {{"/w", "/w"}});
    // Bucket bounds include their edge. 5ms lands in 0.005, 5ms plus 1ns in 0.01, 10s in 10, and
    // anything longer only in +Inf.
    const struct {
        const char *target;
        nanoseconds took;
        const char *label;
        const char *le; // the lowest bucket that holds it
    } rows[] = {
        {"/m/A", 0ns, "A", "0.005"},
        {"/m/A?x=/m/B", 5ms, "A", "0.005"},
        {"/m/B", 5ms + 1ns, "B", "0.01"},
        {"/m/AB", 10s, "AB", "10"},
        {"/m/A", 10s + 1ns, "A", "+Inf"},
        {"/m/", 1ms, "other", "0.005"},
        {"/m/a", 1ms, "other", "0.005"},
        {"/m/ABC", 30ms, "other", "0.05"},
        {"", 300ms, "other", "0.5"},
        {"/w", 2s, "other", "2.5"}, // a web path on the method port
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.target) + " " + std::to_string(row.took.count()) + "ns");
        // Fresh pages taken right before and right after each record, so only that one call
        // differs between them.
        const Page before(appserver::writeMetrics(metrics, {}));
        metrics.record(appserver::ServerPort::Methods, row.target, 200, row.took);
        const Page after(appserver::writeMetrics(metrics, {}));
        const auto grew = [&](const std::map<std::string, std::string> &labels) {
            const std::string name =
                labels.count("le") ? "varnel_call_duration_seconds_bucket" : "varnel_calls_total";
            // A series missing from a page counts as 0, so a series that appears for the first
            // time grows by its whole value.
            return after.value(name, labels).value_or(0) - before.value(name, labels).value_or(0);
        };
        EXPECT_EQ(grew({{"port", "methods"}, {"method", row.label}, {"status", "200"}}), 1.0);
        // Cumulative buckets: the first that grew is the call's own.
        std::string first;
        // Every bucket at or above the call's own grows by one. The first that grew, with bounds
        // in ascending page order, is the lowest bucket that holds the call.
        for (const Sample &s : after.samples())
            if (first.empty() && s.name == "varnel_call_duration_seconds_bucket" &&
                s.labels.at("method") == row.label &&
                grew({{"port", "methods"}, {"method", row.label}, {"le", s.labels.at("le")}}) ==
                    1.0)
                first = s.labels.at("le");
        EXPECT_EQ(first, row.le);
    }
    // A status outside the known set, such as 299 here, is counted under status "other". 431 keeps
    // its own status.
    metrics.recordUnread(appserver::ServerPort::Web, 431);
    metrics.recordUnread(appserver::ServerPort::Web, 299);
    const Page page(appserver::writeMetrics(metrics, {}));
    EXPECT_EQ(
        page.value("varnel_calls_total", {{"port", "web"}, {"method", "other"}, {"status", "431"}}),
        1.0);
    EXPECT_EQ(page.value("varnel_calls_total",
                         {{"port", "web"}, {"method", "other"}, {"status", "other"}}),
              1.0);
    EXPECT_FALSE(
        page.value("varnel_call_duration_seconds_count", {{"port", "web"}, {"method", "other"}}))
        << "a request never read whole has no duration";
}

TEST(CallMetricsTest, CallsCountedFromManyThreadsAddUpAndThePageStaysBounded) {
    std::vector<appserver::CallMetrics::Route> methods;
    // Builds the real route tables: every method name under kMethodPath, and every web path mapped
    // to itself.
    for (const std::string_view name : appserver::MethodRouter::methodNames())
        methods.push_back({std::string(kMethodPath) + std::string(name), std::string(name)});
    std::vector<appserver::CallMetrics::Route> web;
    for (const std::string_view path : appserver::kWebRoutes)
        web.push_back({std::string(path), std::string(path)});
    appserver::CallMetrics metrics(methods, web);
    constexpr int kThreads = 4, kCalls = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&metrics] {
            // Durations cycle through 0, 1 and 2 µs, while four threads record at once into the
            // same series.
            for (int i = 0; i < kCalls; ++i)
                metrics.record(appserver::ServerPort::Methods,
                               std::string(kMethodPath) + "EchoString", 200,
                               std::chrono::microseconds(i % 3));
        });
    for (std::thread &t : threads)
        t.join();
    const Page counted(appserver::writeMetrics(metrics, {}));
    EXPECT_EQ(counted.value("varnel_calls_total",
                            {{"port", "methods"}, {"method", "EchoString"}, {"status", "200"}}),
              double(kThreads) * kCalls);
    EXPECT_EQ(counted.value("varnel_call_duration_seconds_count",
                            {{"port", "methods"}, {"method", "EchoString"}}),
              double(kThreads) * kCalls);
    // Over 20000 calls this gives 6666 full cycles of 3 µs plus 0 and 1, so 19999 µs per thread.
    // For four threads that is 0.079996 s.
    double micros = 0;
    for (int i = 0; i < kCalls; ++i)
        micros += i % 3;
    EXPECT_NEAR(*counted.value("varnel_call_duration_seconds_sum",
                               {{"port", "methods"}, {"method", "EchoString"}}),
                kThreads * micros / 1e6, 1e-9);

    // Every name with every status, and a made-up name for each: the page holds every series
    // once and no more.
    for (const auto &[port, routes] : {std::pair{appserver::ServerPort::Methods, &methods},
                                       std::pair{appserver::ServerPort::Web, &web}})
        for (const auto &route : *routes)
            for (const unsigned status : appserver::CallMetrics::kStatuses) {
                // Covers every route with every known status. The route path with "x" appended is
                // a made-up name that must fold into "other", so each port shows its routes plus
                // one name.
                metrics.record(port, route.path, status, 1ms);
                metrics.record(port, route.path + "x", status, 1ms);
            }
    const std::string full = appserver::writeMetrics(metrics, {});
    const Page page(full);
    EXPECT_EQ(page.labelValues("varnel_calls_total", "methods", "method").size(),
              methods.size() + 1);
    EXPECT_EQ(page.labelValues("varnel_calls_total", "web", "method").size(), web.size() + 1);
    // The page's size must stay below 256 KiB even when every possible series is present.
    EXPECT_LT(full.size(), 256u * 1024) << "docs/operations.md names this bound";
}
