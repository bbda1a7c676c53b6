#pragma once

#include "accesslog.h"
#include "bufferbudget.h"
#include "calleraddress.h"
#include "metrics.h"
#include "workerpool.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace varnel::appserver {

struct SessionContext;

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// What a listener accepts from one client; anything beyond is refused with an error answer.
// docs/protocol.md lists every limit with the answer it gives.
struct HttpLimits {
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 1024 * 1024;
    // Connections served at once by one listener. A new caller beyond it takes the place of the
    // keep-alive connection idle longest; with none idle it is answered 503 and closed. The
    // server lowers the cap further when the descriptor limit would not cover it.
    std::size_t maxConnections = 1000;
    // Bytes held at once for request bodies being received and answers being sent, over all
    // connections of a server; a request or answer that does not fit is answered 503.
    std::size_t bufferedBytes = 128 * 1024 * 1024;
    // The largest answer one connection may hold.
    std::size_t answerBytes = 64 * 1024 * 1024;
    // A new connection must send its first byte within this time.
    std::chrono::milliseconds firstByteTimeout{5000};
    // A request must arrive whole within this time from its first byte, and an idle keep-alive
    // connection is closed after it.
    std::chrono::milliseconds readTimeout{30000};
    // A client that does not take its whole answer within this time is dropped.
    std::chrono::milliseconds writeTimeout{20000};
};

// Turns one request into one answer; `remoteAddress` is the caller's IP address as text: the
// peer's, or the one a trusted front named. The handler sets `user` to the signed-in caller's
// name, for the access log, when there is one.
using HttpHandler = std::function<HttpResponse(const HttpRequest &, const std::string &remoteAddress,
                                               std::string &user)>;

// What one listener serves.
struct HttpService {
    HttpHandler handle;
    // True for requests that never wait on the store: they are answered on the connection's own
    // strand. The others go to the worker pool. Unset: every request goes to the pool.
    std::function<bool(const HttpRequest &)> answersInline;
    // The methods a 405 answer names in Allow.
    std::string allow;
    // Which port's calls its answers count as.
    ServerPort port = ServerPort::Methods;
};

// What the listeners of one server share; it must outlive them and their connections.
struct HttpShared {
    WorkerPool &pool;
    BufferBudget &budget;
    MemoryTrimmer &trimmer;
    const AddressList &fronts;
    // Requests read whole and not yet answered, over both listeners.
    std::atomic<std::size_t> &inFlight;
    const AccessLog *log = nullptr; // none: nothing is logged
    CallMetrics *metrics = nullptr; // none: nothing is counted
};

// A JSON answer {"error": message} with the given status.
HttpResponse errorResponse(http::status status, const std::string &message, unsigned version = 11,
                           bool keepAlive = false);

// 503 {"error": message} with Retry-After: the client may try again shortly.
HttpResponse busyResponse(const std::string &message, bool keepAlive = false);

// The connection cap that fits `descriptors` open files for `listeners` listeners, keeping
// `spare` descriptors for everything else the server opens.
std::size_t connectionsWithin(std::size_t wanted, std::size_t descriptors, unsigned listeners,
                              std::size_t spare);

// Accepts connections on one endpoint and serves each on its own strand. Binding fails hard
// (throws) so that a server that cannot listen does not pretend to run.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    HttpListener(boost::asio::io_context &ioc, const boost::asio::ip::tcp::endpoint &endpoint,
                 HttpService service, HttpLimits limits, HttpShared shared);
    ~HttpListener();

    void start();
    void stop();
    unsigned short port() const;
    std::size_t openConnections() const { return m_open->load(std::memory_order_relaxed); }
    // Connections refused at the cap since the listener started.
    std::uint64_t refusedConnections() const { return m_refused.load(std::memory_order_relaxed); }

private:
    void doAccept();
    void onAccept(boost::system::error_code ec, boost::asio::ip::tcp::socket socket);
    bool admits();
    bool shedOneWaiting();
    void acceptAfter(std::chrono::milliseconds delay);

    boost::asio::io_context &m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;
    std::shared_ptr<const SessionContext> m_context;
    std::shared_ptr<std::atomic<std::size_t>> m_open;
    std::atomic<std::uint64_t> m_refused{0};
    int m_reserve = -1; // a descriptor kept for accepting and closing when there are no others
    // Accepts tried again, 5 ms apart, while an idle connection closed for a caller lets go of
    // its descriptor.
    static constexpr int kWaitsForClose = 40;
    int m_waitsForClose = 0;
    std::chrono::steady_clock::time_point m_lastShedLog;
};

} // namespace varnel::appserver
