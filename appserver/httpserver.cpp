#include "httpserver.h"

#include "json.h"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>

#include <iostream>
#include <stdexcept>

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

namespace {

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket &&socket, std::shared_ptr<const HttpHandler> handler,
                HttpLimits limits)
        : m_stream(std::move(socket)), m_handler(std::move(handler)), m_limits(limits) {
        beast::error_code ec;
        const auto remote = m_stream.socket().remote_endpoint(ec);
        m_remoteAddress = ec ? std::string() : remote.address().to_string();
        m_stream.socket().set_option(tcp::no_delay(true), ec);
    }

    void start() {
        net::dispatch(m_stream.get_executor(),
                      beast::bind_front_handler(&HttpSession::doRead, shared_from_this()));
    }

private:
    void doRead() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_limits.headerBytes));
        m_parser->body_limit(m_limits.bodyBytes);
        // Our own deadline rather than the stream's: the stream's would close the socket, and
        // a client that sent half a request is still owed an answer.
        m_stream.expires_never();
        m_timedOut = false;
        m_readDeadline.expires_after(m_limits.readTimeout);
        m_readDeadline.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return;
            self->m_timedOut = true;
            beast::error_code ignored;
            self->m_stream.socket().cancel(ignored);
        });
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t) {
        m_readDeadline.cancel();
        if (m_timedOut && ec == net::error::operation_aborted)
            ec = beast::error::timeout;
        if (ec == http::error::end_of_stream || ec == net::error::connection_reset ||
            ec == net::error::eof)
            return close();
        if (ec == beast::error::timeout) {
            // Only a client that began a request hears why it is dropped.
            if (m_parser->got_some())
                return send(errorResponse(http::status::request_timeout,
                                          "request not received in time"));
            return close();
        }
        if (ec == http::error::body_limit)
            return send(errorResponse(http::status::payload_too_large,
                                      "request body larger than " +
                                          std::to_string(m_limits.bodyBytes) + " bytes"));
        if (ec == http::error::header_limit)
            return send(errorResponse(http::status::request_header_fields_too_large,
                                      "request header larger than " +
                                          std::to_string(m_limits.headerBytes) + " bytes"));
        if (ec)
            return send(errorResponse(http::status::bad_request,
                                      "malformed HTTP request: " + ec.message()));

        HttpRequest request = m_parser->release();
        HttpResponse response;
        try {
            response = (*m_handler)(request, m_remoteAddress);
        } catch (const std::exception &e) {
            response = errorResponse(http::status::internal_server_error, e.what());
        }
        response.version(request.version());
        response.keep_alive(request.keep_alive() && response.keep_alive());
        send(std::move(response));
    }

    void send(HttpResponse response) {
        m_response = std::make_shared<HttpResponse>(std::move(response));
        m_response->prepare_payload();
        m_stream.expires_after(m_limits.writeTimeout);
        http::async_write(m_stream, *m_response,
                          beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(),
                                                    m_response->keep_alive()));
    }

    void onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        m_response.reset();
        if (ec || !keepAlive)
            return close();
        doRead();
    }

    void close() {
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.close();
    }

    beast::tcp_stream m_stream;
    net::steady_timer m_readDeadline{m_stream.get_executor()};
    bool m_timedOut = false;
    beast::flat_buffer m_buffer{64 * 1024};
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::shared_ptr<HttpResponse> m_response;
    std::shared_ptr<const HttpHandler> m_handler;
    HttpLimits m_limits;
    std::string m_remoteAddress;
};

} // namespace

HttpListener::HttpListener(net::io_context &ioc, const tcp::endpoint &endpoint,
                           HttpHandler handler, HttpLimits limits)
    : m_ioc(ioc), m_acceptor(net::make_strand(ioc)), m_retry(ioc),
      m_handler(std::make_shared<const HttpHandler>(std::move(handler))), m_limits(limits) {
    beast::error_code ec;
    m_acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        m_acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        m_acceptor.bind(endpoint, ec);
    if (!ec)
        m_acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + endpoint.address().to_string() + ":" +
                                 std::to_string(endpoint.port()) + ": " + ec.message());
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
    m_acceptor.async_accept(
        net::make_strand(m_ioc), [self = shared_from_this()](beast::error_code ec,
                                                             tcp::socket socket) {
            if (ec == net::error::operation_aborted || !self->m_acceptor.is_open())
                return;
            if (ec) {
                // Out of descriptors and the like: try again shortly instead of going deaf.
                std::cerr << "appserver: accept failed: " << ec.message() << '\n';
                self->m_retry.expires_after(std::chrono::milliseconds(100));
                self->m_retry.async_wait([self](beast::error_code waitError) {
                    if (!waitError)
                        self->doAccept();
                });
                return;
            }
            std::make_shared<HttpSession>(std::move(socket), self->m_handler, self->m_limits)
                ->start();
            self->doAccept();
        });
}

} // namespace varnel::appserver
