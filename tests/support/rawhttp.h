#pragma once

// One HTTP call to a server on loopback, on a connection of its own, exactly as written: a test
// can send any method, target, body or token, or none.

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <string>
#include <utility>
#include <vector>

namespace varnel::test {

struct HttpAnswer {
    unsigned status = 0;
    std::string contentType;
    std::string body;
    boost::beast::http::fields headers;
};

// Throws boost::system::system_error when the port does not answer.
inline HttpAnswer httpCall(unsigned short port, boost::beast::http::verb method,
                           const std::string &target, const std::string &body = {},
                           const std::string &authorization = {},
                           const std::vector<std::pair<std::string, std::string>> &headers = {}) {
    namespace http = boost::beast::http;
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket socket(ioc);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    http::request<http::string_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    if (!authorization.empty())
        request.set(http::field::authorization, authorization);
    for (const auto &[name, value] : headers)
        request.insert(name, value);
    request.body() = body;
    request.prepare_payload();
    http::write(socket, request);
    boost::beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return {response.result_int(), std::string(response[http::field::content_type]),
            response.body(), response.base()};
}

inline HttpAnswer webGet(unsigned short port, const std::string &target) {
    return httpCall(port, boost::beast::http::verb::get, target);
}

} // namespace varnel::test
