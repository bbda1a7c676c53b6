#include "httpserver.h"

#include "httpsession.h"
#include "idleconnections.h"
#include "json.h"

#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::appserver {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpResponse errorResponse(http::status status, const std::string &message, unsigned version,
                           bool keepAlive) {
    HttpResponse response{status, version};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(keepAlive);
    std::string body = "{\"error\":";
    json::appendString(body, message);
    body.push_back('}');
    response.body() = std::move(body);
    response.prepare_payload();
    return response;
}

HttpResponse busyResponse(const std::string &message, bool keepAlive) {
    HttpResponse response =
        errorResponse(http::status::service_unavailable, message, 11, keepAlive);
    response.set(http::field::retry_after, "1");
    return response;
}

std::size_t connectionsWithin(std::size_t wanted, std::size_t descriptors, unsigned listeners,
                              std::size_t spare) {
    const std::size_t room = descriptors > spare ? (descriptors - spare) / listeners : 0;
    return std::max<std::size_t>(1, std::min(wanted, room));
}

namespace {

// Beyond the cap: a short answer written at once and the connection closed, so the descriptor
// is held for a moment only and the client hears why instead of waiting.
void refuseConnection(tcp::socket socket) {
    static const std::string kTooMany = [] {
        std::ostringstream out;
        out << busyResponse("too many connections, try again shortly");
        return out.str();
    }();
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(net::buffer(kTooMany), ignored);
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    socket.close(ignored);
}

int openReserveDescriptor() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

} // namespace

HttpListener::HttpListener(net::io_context &ioc, const tcp::endpoint &endpoint,
                           HttpService service, HttpLimits limits, HttpShared shared)
    : m_ioc(ioc), m_acceptor(net::make_strand(ioc)), m_retry(m_acceptor.get_executor()),
      m_context(std::make_shared<const SessionContext>(
          SessionContext{std::move(service), limits, shared,
                         std::make_shared<IdleConnections>()})),
      m_open(std::make_shared<std::atomic<std::size_t>>(0)), m_reserve(openReserveDescriptor()) {
    beast::error_code ec;
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        m_acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (!ec)
        m_acceptor.listen(net::socket_base::max_listen_connections, ec);
    // Shedding a waiting connection by hand must not block when none is waiting.
    if (!ec)
        m_acceptor.non_blocking(true, ec);
    if (ec) {
        if (m_reserve >= 0)
            ::close(m_reserve);
        throw std::runtime_error("cannot listen on " + endpoint.address().to_string() + ":" +
                                 std::to_string(endpoint.port()) + ": " + ec.message());
    }
}

HttpListener::~HttpListener() {
    if (m_reserve >= 0)
        ::close(m_reserve);
}

void HttpListener::start() { doAccept(); }

void HttpListener::stop() {
    net::post(m_acceptor.get_executor(), [self = shared_from_this()] {
        beast::error_code ignored;
        self->m_acceptor.close(ignored);
        self->m_retry.cancel();
    });
}

unsigned short HttpListener::port() const { return m_acceptor.local_endpoint().port(); }

void HttpListener::doAccept() {
    m_acceptor.async_accept(net::make_strand(m_ioc),
                            beast::bind_front_handler(&HttpListener::onAccept, shared_from_this()));
}

void HttpListener::onAccept(beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !m_acceptor.is_open())
        return;
    if (ec == net::error::no_descriptors ||
        ec == boost::system::errc::too_many_files_open_in_system) {
        // An idle keep-alive connection gives its descriptor to the caller in the backlog. Its
        // close runs on its own strand: the caller waits for it a little before being shed,
        // and no second one is closed meanwhile.
        if (m_waitsForClose == 0 && m_context->idle->closeLongestIdle())
            m_waitsForClose = kWaitsForClose;
        if (m_waitsForClose > 0) {
            --m_waitsForClose;
            return acceptAfter(std::chrono::milliseconds(5));
        }
        if (shedOneWaiting())
            return doAccept();
    }
    if (ec) {
        // Anything else, or no reserve to shed with: try again shortly instead of going deaf.
        std::cerr << "appserver: accept failed: " << ec.message() << '\n';
        return acceptAfter(std::chrono::milliseconds(100));
    }
    m_waitsForClose = 0;
    if (admits()) {
        m_open->fetch_add(1, std::memory_order_relaxed);
        startSession(std::move(socket), m_context, m_open);
    } else {
        m_refused.fetch_add(1, std::memory_order_relaxed);
        refuseConnection(std::move(socket));
    }
    doAccept();
}

// Below the cap a caller is taken. At the cap the keep-alive connection idle longest is asked to
// close and the caller takes its place: the count runs over the cap only until the closes land,
// and never by more than a few, so the descriptors kept spare are not used up.
bool HttpListener::admits() {
    constexpr std::size_t kOverWhileClosing = 8;
    const std::size_t open = m_open->load(std::memory_order_relaxed);
    const std::size_t cap = m_context->limits.maxConnections;
    if (open < cap)
        return true;
    return open < cap + kOverWhileClosing && m_context->idle->closeLongestIdle();
}

// Out of descriptors: the reserve descriptor is given up for a moment to take the waiting
// connection and close it. Its client hears at once, and accept neither spins on the same
// error nor leaves the backlog full of clients waiting on a deaf server.
bool HttpListener::shedOneWaiting() {
    if (m_reserve >= 0)
        ::close(m_reserve);
    const int fd = ::accept4(m_acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC);
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    m_reserve = openReserveDescriptor();
    const auto now = std::chrono::steady_clock::now();
    if (fd >= 0 && now - m_lastShedLog > std::chrono::seconds(1)) {
        m_lastShedLog = now;
        std::cerr << "appserver: out of file descriptors, closing new connections\n";
    }
    return m_reserve >= 0 && (fd >= 0 || error == EAGAIN || error == EWOULDBLOCK);
}

void HttpListener::acceptAfter(std::chrono::milliseconds delay) {
    m_retry.expires_after(delay);
    m_retry.async_wait([self = shared_from_this()](beast::error_code waitError) {
        if (!waitError)
            self->doAccept();
    });
}

} // namespace varnel::appserver
