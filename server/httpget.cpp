/*
 * Performs one blocking HTTP/1.1 GET by driving asynchronous Boost.Beast operations on a private
 * io_context one phase at a time. parseUrl splits the address; then resolve, connect, write and
 * read each run the context until done and leave their outcome in the shared error code, which is
 * checked before the next phase. Connecting and each of the write and the read get their own
 * deadline through expires_after.
 */
#include "httpget.h"

#include "errors.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace varnel {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

struct Address {
    std::string host;
    std::string port = "80";
    std::string target = "/";
};

Address parseUrl(const std::string &url) {
    constexpr std::string_view scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        throw ConnectionError("not an http:// address: " + url);
    Address a;
    const std::string rest = url.substr(scheme.size());
    const auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos)
        a.target = rest.substr(slash);
    const auto colon = authority.rfind(':');
    if (colon != std::string::npos) {
        a.port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    a.host = authority;
    if (a.host.empty() || a.port.empty())
        throw ConnectionError("incomplete address: " + url);
    return a;
}

} // namespace

HttpGetResult httpGet(const std::string &url, std::chrono::milliseconds connectTimeout,
                      std::chrono::milliseconds readTimeout, std::size_t maxBytes) {
    const Address address = parseUrl(url);
    net::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    // restart() is needed because run() leaves the context stopped once its work is done; each
    // phase below queues one operation and then calls this.
    auto run = [&ioc] {
        ioc.restart();
        ioc.run();
    };

    tcp::resolver resolver(ioc);
    tcp::resolver::results_type endpoints;
    resolver.async_resolve(address.host, address.port,
                           [&](beast::error_code e, tcp::resolver::results_type r) {
                               ec = e;
                               endpoints = std::move(r);
                           });
    run();
    if (ec)
        throw ConnectionError("cannot resolve " + address.host + ": " + ec.message());

    stream.expires_after(connectTimeout);
    stream.async_connect(endpoints, [&](beast::error_code e, const tcp::endpoint &) { ec = e; });
    run();
    if (ec)
        throw ConnectionError("cannot connect to " + address.host + ": " + ec.message());

    http::request<http::empty_body> request{http::verb::get, address.target, 11};
    request.set(http::field::host, address.host);
    // Sends Connection: close, as the stream serves this one exchange only.
    request.keep_alive(false);
    stream.expires_after(readTimeout);
    http::async_write(stream, request, [&](beast::error_code e, std::size_t) { ec = e; });
    run();
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // A body larger than this fails the read, which surfaces as ConnectionError below.
    parser.body_limit(maxBytes);
    // The read is skipped when the write failed, so the single check below reports whichever step
    // went wrong.
    if (!ec) {
        stream.expires_after(readTimeout);
        http::async_read(stream, buffer, parser, [&](beast::error_code e, std::size_t) { ec = e; });
        run();
    }
    if (ec)
        throw ConnectionError("GET " + url + " failed: " + ec.message());
    // A failed shutdown is ignored: the whole answer has already been read.
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    auto response = parser.release();
    return {response.result_int(), std::move(response.body())};
}

} // namespace varnel
