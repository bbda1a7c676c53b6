#include "connection.h"

#include "errors.h"
#include "methodtable.h"
#include "tableanswer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <thread>

namespace varnel {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

struct ServerConnection::Transport {
    net::io_context ioc;
    beast::tcp_stream plain{ioc};
    // Over TLS the stream is made for each connection, over its own TCP stream.
    std::optional<ssl::context> tlsContext;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
    beast::flat_buffer buffer;
    bool open = false;
    // A whole answer has come back on this TCP connection: a later close before an answer is
    // the server dropping an idle keep-alive connection, not our request failing.
    bool exchanged = false;

    // Runs the queued asynchronous operation to its end on this thread.
    void run() {
        ioc.restart();
        ioc.run();
    }

    beast::tcp_stream &tcpStream() { return tls ? beast::get_lowest_layer(*tls) : plain; }

    // Runs `io` on the stream the requests travel on.
    template <class Io> void onStream(Io &&io) {
        if (tls)
            io(*tls);
        else
            io(plain);
    }

    // True when the server has closed this idle connection or begun to: nothing comes unasked
    // on an idle HTTP connection, so bytes waiting (a TLS close_notify, an unasked 408) or the
    // end of the stream mean a request sent now would be lost.
    bool peerHasClosed() {
        if (buffer.size() > 0)
            return true;
        pollfd p{tcpStream().socket().native_handle(), POLLIN | POLLRDHUP, 0};
        return ::poll(&p, 1, 0) != 0;
    }

    void shutdown() {
        beast::error_code ignored;
        tcpStream().socket().shutdown(tcp::socket::shutdown_both, ignored);
        tcpStream().close();
        tls.reset();
        buffer.clear();
        open = false;
        exchanged = false;
    }
};

ServerConnection::ServerConnection()
    : m_params{{"DriverName", "DataSnap"},     {"CommunicationProtocol", "tcp/ip"},
               {"HostName", "localhost"},      {"Port", "9090"},
               {"DatasnapContext", "datasnap/"}, {"DSProxyPort", "8090"},
               {"Filters", "{}"}},
      m_transport(std::make_unique<Transport>()) {}

ServerConnection::~ServerConnection() = default;

std::unique_ptr<ServerConnection> ServerConnection::copy() const {
    auto other = std::make_unique<ServerConnection>();
    other->m_params = m_params;
    other->m_token = m_token;
    other->m_connectTimeout = m_connectTimeout;
    other->m_callTimeout = m_callTimeout;
    other->m_serverKeepsKeys = m_serverKeepsKeys;
    return other;
}

std::string ServerConnection::param(std::string_view name) const {
    const auto found = m_params.find(name);
    return found == m_params.end() ? std::string() : found->second;
}

void ServerConnection::setParam(std::string_view name, std::string value) {
    m_params[std::string(name)] = std::move(value);
}

void ServerConnection::setToken(std::string token) {
    // The characters of a bearer token (RFC 6750): letters, digits, "-._~+/", trailing "=".
    const auto tokenChar = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("-._~+/").find(c) != std::string_view::npos;
    };
    const std::size_t padding = token.find_last_not_of('=') + 1;
    if (!std::all_of(token.begin(), token.begin() + std::ptrdiff_t(padding), tokenChar) ||
        (padding == 0 && !token.empty()))
        throw std::invalid_argument("the session token holds characters a token cannot hold");
    m_token = std::move(token);
}

void ServerConnection::beginAction(std::string actionKey) {
    m_actionKey = std::move(actionKey);
    m_keyedCalls = 0;
}

std::string ServerConnection::nextRequestKey() {
    if (m_actionKey.empty())
        return {};
    return m_actionKey + "." + std::to_string(m_keyedCalls++);
}

bool ServerConnection::connected() const { return m_transport->open; }

void ServerConnection::close() {
    if (m_transport->open)
        m_transport->shutdown();
}

void ServerConnection::open() {
    close();
    const std::string host = param("HostName");
    const std::string portText = param("Port");
    unsigned port = 0;
    const auto [end, err] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (err != std::errc() || end != portText.data() + portText.size() || port == 0 ||
        port > 65535)
        throw ConnectionError("invalid server port \"" + portText + "\"");

    const std::string protocol = param("CommunicationProtocol");
    const bool overTls = protocol == "https";
    if (!overTls && protocol != "tcp/ip" && protocol != "http")
        throw ConnectionError("unknown communication protocol \"" + protocol + "\"");

    Transport &t = *m_transport;
    beast::error_code ec;
    tcp::resolver resolver(t.ioc);
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(host, std::to_string(port),
                           [&](beast::error_code e, tcp::resolver::results_type r) {
                               ec = e;
                               endpoints = std::move(r);
                           });
    t.run();
    if (ec)
        throw ConnectionError("cannot resolve server host \"" + host + "\": " + ec.message());

    if (overTls)
        startTls(host);
    t.tcpStream().expires_after(m_connectTimeout);
    t.tcpStream().async_connect(endpoints,
                                [&](beast::error_code e, const tcp::endpoint &) { ec = e; });
    t.run();
    if (ec) {
        t.shutdown();
        throw ConnectionError("cannot connect to " + host + ":" + portText + ": " +
                              ec.message());
    }
    t.tcpStream().socket().set_option(tcp::no_delay(true), ec);
    if (overTls) {
        t.tcpStream().expires_after(m_connectTimeout);
        t.tls->async_handshake(ssl::stream_base::client, [&](beast::error_code e) { ec = e; });
        t.run();
        if (ec) {
            t.shutdown();
            throw ConnectionError("no secure connection to " + host + ":" + portText + ": " +
                                  ec.message());
        }
    }
    t.open = true;
}

// A TLS stream that verifies the server's certificate for `host`: the system's authorities
// and those of the configured CA file; the host name goes out for the server to pick its
// certificate.
void ServerConnection::startTls(const std::string &host) {
    Transport &t = *m_transport;
    const std::string caFile = param("CAFile");
    if (!t.tlsContext || m_tlsCaFile != caFile) {
        t.tlsContext.reset();
        ssl::context context(ssl::context::tls_client);
        context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                            ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                            ssl::context::no_tlsv1_1);
        beast::error_code ec;
        context.set_default_verify_paths(ec);
        if (!caFile.empty()) {
            context.load_verify_file(caFile, ec);
            if (ec)
                throw ConnectionError("cannot read the CA file \"" + caFile + "\": " +
                                      ec.message());
        }
        context.set_verify_mode(ssl::verify_peer);
        t.tlsContext.emplace(std::move(context));
        m_tlsCaFile = caFile;
    }
    t.tls.emplace(t.ioc, *t.tlsContext);
    t.tls->set_verify_callback(ssl::host_name_verification(host));
    if (!SSL_set_tlsext_host_name(t.tls->native_handle(), host.c_str()))
        throw ConnectionError("cannot name the host \"" + host + "\" for a secure connection");
}

std::string ServerConnection::methodTarget(std::string_view method) const {
    std::string context = param("DatasnapContext");
    if (context.empty() || context.back() != '/')
        context.push_back('/');
    std::string target = "/" + context + "rest/TServerMethods1/";
    target.append(method);
    return target;
}

namespace {

// The peer closed (or reset) an idle keep-alive connection before our request reached it.
bool closedWhileIdle(const beast::error_code &ec) {
    return ec == http::error::end_of_stream || ec == net::error::eof ||
           ec == net::error::connection_reset || ec == net::error::broken_pipe ||
           ec == ssl::error::stream_truncated;
}

} // namespace

ServerConnection::Reply ServerConnection::post(const std::string &target, std::string body,
                                               Resend resend, const Headers &headers) {
    http::request<http::string_body> request{http::verb::post, target, 11};
    request.set(http::field::host, param("HostName") + ":" + param("Port"));
    request.set(http::field::content_type, "application/json; charset=utf-8");
    request.set(http::field::accept, "application/json");
    if (!m_token.empty())
        request.set(http::field::authorization, "Bearer " + m_token);
    for (const auto &[name, value] : headers)
        request.set(name, value);
    request.keep_alive(true);
    request.body() = std::move(body);
    request.prepare_payload();

    // A connection the server closed while it lay idle is left before anything is sent on it,
    // so that also a call that changes data goes out on a fresh one.
    if (connected() && m_transport->exchanged && m_transport->peerHasClosed())
        close();
    // The server may also close it just as the request goes out; then a request that changes
    // nothing is sent once more on a fresh connection. Only then: on a connection that never
    // carried a whole exchange, once the server has begun to answer, or for a request that
    // changes data, a failure is final, so a call is never carried out twice.
    const bool reused = connected() && m_transport->exchanged;
    for (int attempt = 0;; ++attempt) {
        if (!connected())
            open();
        Transport &t = *m_transport;
        beast::error_code ec;
        t.tcpStream().expires_after(m_callTimeout);
        t.onStream([&](auto &stream) {
            http::async_write(stream, request, [&](beast::error_code e, std::size_t) { ec = e; });
        });
        t.run();

        http::response_parser<http::string_body> parser;
        parser.header_limit(64 * 1024);
        parser.body_limit(kMaxAnswerBytes);
        if (!ec) {
            t.tcpStream().expires_after(m_callTimeout);
            t.onStream([&](auto &stream) {
                http::async_read_header(stream, t.buffer, parser, [&](beast::error_code e,
                                                                      std::size_t) {
                    ec = e;
                    if (ec)
                        return;
                    // Reserved before the body arrives, so that a large answer is not copied
                    // again to make room for the decoder's padding.
                    if (const auto length = parser.content_length())
                        parser.get().body().reserve(*length + wire::kAnswerPadding);
                    http::async_read(stream, t.buffer, parser,
                                     [&](beast::error_code e2, std::size_t) { ec = e2; });
                });
            });
            t.run();
        }
        if (ec) {
            t.shutdown();
            if (resend == Resend::WhenClosedIdle && reused && attempt == 0 &&
                !parser.got_some() && closedWhileIdle(ec))
                continue;
            if (ec == http::error::body_limit)
                throw ConnectionError("the server's answer is larger than " +
                                      std::to_string(kMaxAnswerBytes) + " bytes");
            if (ec == beast::error::timeout)
                throw ConnectionError("the server did not answer in time");
            throw ConnectionError("the call to the server failed: " + ec.message());
        }
        auto response = parser.release();
        t.exchanged = true;
        if (!response.keep_alive())
            t.shutdown();
        if (response.find(kKeysKeptField) != response.end())
            m_serverKeepsKeys->store(true);
        return Reply{response.result_int(), std::move(response.body())};
    }
}

bool openWithRetries(ServerConnection &connection, const RetryPause &pause) {
    constexpr int kAttempts = 11;
    constexpr auto kPause = std::chrono::milliseconds(500);
    connection.close();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            connection.open();
            return true;
        } catch (const ConnectionError &) {
            connection.close();
            if (pause)
                pause(kPause);
            else
                std::this_thread::sleep_for(kPause);
        }
    }
    return connection.connected();
}

} // namespace varnel
