#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace varnel::appserver {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// What a listener accepts from one client; anything beyond is refused with an error answer.
struct HttpLimits {
    std::size_t headerBytes = 8 * 1024;
    std::size_t bodyBytes = 1024 * 1024;
    // A request must arrive whole within this time, and an idle keep-alive connection is
    // closed after it.
    std::chrono::milliseconds readTimeout{30000};
    // A client that does not take its answer within this time is dropped.
    std::chrono::milliseconds writeTimeout{60000};
};

// Turns one request into one answer; `remoteAddress` is the peer's IP address as text.
using HttpHandler = std::function<HttpResponse(const HttpRequest &, const std::string &)>;

// A JSON answer {"error": message} with the given status.
HttpResponse errorResponse(http::status status, const std::string &message, unsigned version = 11,
                           bool keepAlive = false);

// Accepts connections on one endpoint and serves each on its own strand. Binding fails hard
// (throws) so that a server that cannot listen does not pretend to run.
class HttpListener : public std::enable_shared_from_this<HttpListener> {
public:
    HttpListener(boost::asio::io_context &ioc, const boost::asio::ip::tcp::endpoint &endpoint,
                 HttpHandler handler, HttpLimits limits);

    void start();
    void stop();
    unsigned short port() const;

private:
    void doAccept();

    boost::asio::io_context &m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::steady_timer m_retry;
    std::shared_ptr<const HttpHandler> m_handler;
    HttpLimits m_limits;
};

} // namespace varnel::appserver
