// The reference server under load on loopback, measured from requests written with Beast
// directly, so that the figures are the server's and not a client library's:
//  - a tiny call (EchoString) beside a bare TCP echo of the same byte counts;
//  - a 1-row search and EchoString on 50 open connections while a 62,000-row search runs in a
//    loop on some of them;
//  - the server's own time for a sign-in (OturumAc), and its round trip.
// The store comes from VARNEL_BENCH_DB (scripts/bench makes a 1,000,000-part one).

#include "allocator.h"
#include "appserver.h"
#include "appserver/store/stores.h"
#include "json.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace varnel;

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;

constexpr int kConnections = 50;
constexpr const char *kLargeSearch = "FIL";         // about 62,000 parts of the demo store
constexpr const char *kOneRowSearch = "0986494123"; // one part number
constexpr const char *kEchoText = "varnel";
// Nothing here may run away: the whole program is cut off after this.
constexpr unsigned kHardLimitSeconds = 900;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Summary {
    std::size_t count = 0;
    double p50 = 0, p99 = 0, max = 0;
};

Summary summarize(std::vector<double> samples) {
    Summary s;
    s.count = samples.size();
    if (samples.empty())
        return s;
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        const auto rank = static_cast<std::size_t>(std::ceil(q * samples.size()));
        return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
    };
    s.p50 = at(0.50);
    s.p99 = at(0.99);
    s.max = samples.back();
    return s;
}

Request makeCall(std::string_view method, const std::string &parameters,
                 const std::string &token) {
    Request request{http::verb::post, "/datasnap/rest/TServerMethods1/" + std::string(method), 11};
    request.set(http::field::host, "127.0.0.1");
    request.set(http::field::content_type, "application/json; charset=utf-8");
    request.set(http::field::accept, "application/json");
    if (!token.empty())
        request.set(http::field::authorization, "Bearer " + token);
    request.keep_alive(true);
    request.body() = "{\"_parameters\":[" + parameters + "]}";
    request.prepare_payload();
    return request;
}

std::size_t wireSize(const Request &request) {
    std::ostringstream out;
    out << request;
    return out.str().size();
}

struct Answer {
    unsigned status = 0;
    std::string body;
    std::size_t bytes = 0; // header and body as they came over the wire
};

// One keep-alive connection to the server, used by one thread at a time.
class Client {
public:
    explicit Client(const tcp::endpoint &server) : m_socket(m_ioc) {
        m_socket.connect(server);
        m_socket.set_option(tcp::no_delay(true));
    }

    Answer call(const Request &request) {
        http::write(m_socket, request);
        http::response_parser<http::string_body> parser;
        parser.header_limit(64 * 1024);
        parser.body_limit(512u * 1024u * 1024u);
        Answer answer;
        answer.bytes = http::read(m_socket, m_buffer, parser);
        auto response = parser.release();
        answer.status = response.result_int();
        answer.body = std::move(response.body());
        return answer;
    }

    // The call must succeed; its answer's body is returned.
    std::string expect(const Request &request) {
        Answer answer = call(request);
        if (answer.status != 200)
            throw std::runtime_error(std::string(request.target()) + " answered " +
                                     std::to_string(answer.status) + ": " +
                                     answer.body.substr(0, 300));
        return std::move(answer.body);
    }

private:
    net::io_context m_ioc;
    tcp::socket m_socket;
    // Room for large answers: a small buffer makes a 20 MB answer read several times slower.
    beast::flat_buffer m_buffer{1 << 20};
};

// {"result":[…]} → the slots.
boost::json::array resultSlots(const std::string &body) {
    boost::json::value v = json::parse(body);
    return v.as_object().at("result").as_array();
}

// A bare loopback echo: reads `in` bytes, writes `out` bytes back, until the client hangs up.
class RawEcho {
public:
    RawEcho(std::size_t in, std::size_t out)
        : m_acceptor(m_ioc, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)), m_in(in),
          m_out(out, 'x') {
        m_thread = std::thread([this] { serve(); });
    }
    ~RawEcho() { m_thread.join(); }

    tcp::endpoint endpoint() const { return m_acceptor.local_endpoint(); }

private:
    void serve() {
        tcp::socket socket(m_ioc);
        m_acceptor.accept(socket);
        socket.set_option(tcp::no_delay(true));
        std::string in(m_in, '\0');
        boost::system::error_code ec;
        while (true) {
            net::read(socket, net::buffer(in), ec);
            if (ec)
                return;
            net::write(socket, net::buffer(m_out), ec);
            if (ec)
                return;
        }
    }

    net::io_context m_ioc;
    tcp::acceptor m_acceptor;
    std::size_t m_in;
    std::string m_out;
    std::thread m_thread;
};

struct Session {
    std::string token;    // empty while the server has no sign-in
    std::string object;   // the session object as JSON, for the calls that take one
    std::string howGot;
};

Request signInRequest() {
    return makeCall("OturumAc", "\"DEMO-BAYI\",\"BAYI\",\"1234\",null", {});
}

bool notSupported(const Answer &answer) {
    return answer.status != 200 && answer.body.find("not supported") != std::string::npos;
}

Session signIn(Client &client) {
    Session session;
    const Answer answer = client.call(signInRequest());
    if (answer.status == 200) {
        const boost::json::array slots = resultSlots(answer.body);
        session.token = std::string(slots.at(0).as_string());
        session.object = json::serialize(slots.at(1));
        session.howGot = "OturumAc (token sent as a bearer header)";
        return session;
    }
    if (!notSupported(answer))
        throw std::runtime_error("OturumAc answered " + std::to_string(answer.status) + ": " +
                                 answer.body);
    // A server without sign-in: no token, and the session object from the workstation.
    const boost::json::array slots =
        resultSlots(client.expect(makeCall("BuyukGetir", "\"DEMO-BAYI\"", {})));
    session.object = json::serialize(slots.at(0));
    session.howGot = "BuyukGetir (OturumAc not supported: no token)";
    return session;
}

std::string textParameter(std::string_view text) {
    std::string out;
    json::appendString(out, text);
    return out;
}

Request searchRequest(const std::string &text, const Session &session) {
    return makeCall("StokAraGetir", textParameter(text) + "," + session.object, session.token);
}

std::size_t tableRows(const std::string &body) {
    return static_cast<std::size_t>(resultSlots(body).at(0).as_object().at("rows").to_number<
                                    std::int64_t>());
}

void printRow(const char *what, const Summary &s) {
    std::printf("  %-34s n=%5zu  p50 %9.1f µs  p99 %9.1f µs  max %9.1f µs\n", what, s.count, s.p50,
                s.p99, s.max);
}

// EchoString against a bare echo of the same byte counts, in alternating rounds: back to back,
// and paced as the probes under load are (an idle processor first has to wake up).
void echoAgainstRaw(const tcp::endpoint &server, const Session &session) {
    Client client(server);
    const Request echo = makeCall("EchoString", textParameter(kEchoText), session.token);
    const std::size_t requestBytes = wireSize(echo);
    const std::size_t answerBytes = client.call(echo).bytes;

    RawEcho raw(requestBytes, answerBytes);
    net::io_context ioc;
    tcp::socket rawSocket(ioc);
    rawSocket.connect(raw.endpoint());
    rawSocket.set_option(tcp::no_delay(true));
    const std::string rawOut(requestBytes, 'x');
    std::string rawIn(answerBytes, '\0');

    auto callEcho = [&] {
        const Answer answer = client.call(echo);
        if (answer.status != 200)
            throw std::runtime_error("EchoString answered " + answer.body);
    };
    auto callRaw = [&] {
        net::write(rawSocket, net::buffer(rawOut));
        net::read(rawSocket, net::buffer(rawIn));
    };
    auto measure = [](auto &&call, int count, std::chrono::microseconds pause,
                      std::vector<double> &into) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            call();
            into.push_back(microseconds(Clock::now() - start));
            if (pause.count())
                std::this_thread::sleep_for(pause);
        }
    };

    constexpr int kWarmUp = 200;
    std::vector<double> ignored;
    measure(callEcho, kWarmUp, {}, ignored);
    measure(callRaw, kWarmUp, {}, ignored);
    std::vector<double> echoTimes, rawTimes, echoPaced, rawPaced;
    for (int round = 0; round < 6; ++round) {
        measure(callEcho, 500, {}, echoTimes);
        measure(callRaw, 500, {}, rawTimes);
    }
    for (int round = 0; round < 4; ++round) {
        measure(callEcho, 100, std::chrono::milliseconds(2), echoPaced);
        measure(callRaw, 100, std::chrono::milliseconds(2), rawPaced);
    }
    rawSocket.close();

    std::printf("tiny call: EchoString(\"%s\"), %zu bytes out, %zu bytes back\n", kEchoText,
                requestBytes, answerBytes);
    const Summary e = summarize(echoTimes), r = summarize(rawTimes);
    printRow("EchoString through the server", e);
    printRow("bare loopback echo, same bytes", r);
    std::printf("  ratio of medians %.2f×, of p99 %.2f×\n", e.p50 / r.p50, e.p99 / r.p99);
    const Summary ep = summarize(echoPaced), rp = summarize(rawPaced);
    printRow("EchoString, 2 ms apart", ep);
    printRow("bare echo, 2 ms apart", rp);
    std::printf("  ratio of medians %.2f×, of p99 %.2f×\n\n", ep.p50 / rp.p50, ep.p99 / rp.p99);
}

// `heavy` connections search kLargeSearch in a loop while one prober goes round the others,
// alternating a 1-row search and EchoString, for `seconds` or kMaxProbes probes in all.
void underLoad(const tcp::endpoint &server, const Session &session, int heavy, double seconds) {
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < kConnections; ++i)
        clients.push_back(std::make_unique<Client>(server));

    const Request large = searchRequest(kLargeSearch, session);
    std::atomic<bool> stop{false};
    std::vector<std::vector<double>> heavyTimes(heavy);
    std::vector<std::thread> loopers;
    for (int h = 0; h < heavy; ++h)
        loopers.emplace_back([&, h] {
            try {
                // Bounded by count too, in case the stop flag is never reached.
                for (int n = 0; n < 1000 && !stop.load(); ++n) {
                    const auto start = Clock::now();
                    const Answer answer = clients[h]->call(large);
                    if (answer.status != 200)
                        throw std::runtime_error("answered " + std::to_string(answer.status));
                    heavyTimes[h].push_back(microseconds(Clock::now() - start));
                }
            } catch (const std::exception &e) {
                std::fprintf(stderr, "server_load_bench: large search: %s\n", e.what());
                std::exit(1);
            }
        });

    const Request small = searchRequest(kOneRowSearch, session);
    const Request echo = makeCall("EchoString", textParameter(kEchoText), session.token);
    constexpr int kMaxProbes = 3000;
    std::vector<double> smallTimes, echoTimes;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    // Let the large searches get going before the first probe.
    std::this_thread::sleep_for(std::chrono::milliseconds(heavy ? 300 : 0));
    int next = heavy;
    for (int probe = 0; probe < kMaxProbes && Clock::now() < until; ++probe) {
        Client &client = *clients[next];
        next = next + 1 < kConnections ? next + 1 : heavy;
        const bool isSearch = probe % 2 == 0;
        const auto start = Clock::now();
        const Answer answer = client.call(isSearch ? small : echo);
        const double took = microseconds(Clock::now() - start);
        if (answer.status != 200)
            throw std::runtime_error("probe answered " + std::to_string(answer.status) + ": " +
                                     answer.body.substr(0, 300));
        (isSearch ? smallTimes : echoTimes).push_back(took);
        // A short pause, so that probes land at every phase of the large searches.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread &t : loopers)
        t.join();

    std::vector<double> allHeavy;
    for (const auto &times : heavyTimes)
        allHeavy.insert(allHeavy.end(), times.begin(), times.end());
    std::printf("%d connections open, %d of them searching \"%s\" in a loop:\n", kConnections,
                heavy, kLargeSearch);
    printRow("1-row StokAraGetir", summarize(smallTimes));
    printRow("EchoString", summarize(echoTimes));
    if (heavy)
        printRow("the large search itself", summarize(allHeavy));
    std::printf("\n");
}

// The sign-in's time inside the server (the method router, no network), and its round trip.
void signInTimes(const appserver::AppServer &server, const tcp::endpoint &endpoint) {
    const Request request = signInRequest();
    constexpr int kCalls = 20;
    constexpr double kSeconds = 20;
    std::vector<double> inside, trip;
    unsigned status = 0;
    auto until = Clock::now() + std::chrono::duration<double>(kSeconds);
    for (int i = 0; i < kCalls && Clock::now() < until; ++i) {
        const auto start = Clock::now();
        const auto response = server.router().handle(request, "127.0.0.1");
        inside.push_back(microseconds(Clock::now() - start));
        status = response.result_int();
    }
    Client client(endpoint);
    until = Clock::now() + std::chrono::duration<double>(kSeconds);
    for (int i = 0; i < kCalls && Clock::now() < until; ++i) {
        const auto start = Clock::now();
        client.call(request);
        trip.push_back(microseconds(Clock::now() - start));
    }
    std::printf("sign-in OturumAc(\"DEMO-BAYI\", \"BAYI\", …), status %u%s:\n", status,
                status == 200 ? "" : " (not served: the time to refuse it)");
    printRow("inside the server (router)", summarize(inside));
    printRow("round trip on loopback", summarize(trip));
}

} // namespace

int main(int argc, char **argv) {
    alarm(kHardLimitSeconds);
    keepLargeBlocksInHeap();
    const char *path = std::getenv("VARNEL_BENCH_DB");
    if (!path) {
        std::fprintf(stderr, "set VARNEL_BENCH_DB to a store made with appserver init-demo\n");
        return 2;
    }
    double seconds = 20;
    if (argc > 1)
        seconds = std::atof(argv[1]);

    try {
        appserver::ServeOptions options;
        options.port = 0;
        options.webPort = 0;
        appserver::AppServer server(store::openStores(path), options);
        server.start();
        const tcp::endpoint endpoint(net::ip::make_address("127.0.0.1"), server.port());

        Client setup(endpoint);
        const Session session = signIn(setup);
        const std::size_t largeRows = tableRows(setup.expect(searchRequest(kLargeSearch, session)));
        const std::size_t smallRows =
            tableRows(setup.expect(searchRequest(kOneRowSearch, session)));
        if (smallRows != 1)
            throw std::runtime_error(std::string(kOneRowSearch) + " found " +
                                     std::to_string(smallRows) + " rows, not 1");
        std::printf("store %s; %u cores; session from %s\n", path,
                    std::thread::hardware_concurrency(), session.howGot.c_str());
        std::printf("large search \"%s\": %zu rows; 1-row search \"%s\"\n\n", kLargeSearch,
                    largeRows, kOneRowSearch);

        echoAgainstRaw(endpoint, session);
        for (int heavy : {0, 1, 2})
            underLoad(endpoint, session, heavy, seconds);
        signInTimes(server, endpoint);
        server.stop();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "server_load_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
