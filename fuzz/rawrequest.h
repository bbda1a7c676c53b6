#pragma once

// Raw bytes as a client could send them, through Beast's request parser with the server's
// limits, for the fuzz targets that feed the server's routes without sockets.

#include "httpserver.h"

#include <cstdint>
#include <optional>

namespace varnel::fuzz {

// The request the bytes make, or nothing when the parser refuses them or they end early.
inline std::optional<appserver::HttpRequest> parseRequest(const std::uint8_t *data,
                                                          std::size_t size) {
    namespace http = boost::beast::http;
    const appserver::HttpLimits limits;
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(limits.headerBytes));
    parser.body_limit(limits.bodyBytes);
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(data, size), ec);
    // Beast takes an end of input only after some bytes (an assertion otherwise).
    if (ec == http::error::need_more && parser.got_some())
        parser.put_eof(ec);
    if (ec || !parser.is_done())
        return std::nullopt;
    return parser.release();
}

} // namespace varnel::fuzz
