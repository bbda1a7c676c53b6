#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace varnel {

struct HttpGetResult {
    unsigned status = 0;
    std::string body;
};

// One plain GET of an http:// address (no TLS), with a connect and a read time-out. Throws
// ConnectionError when the server cannot be reached, does not answer in time or answers more
// than `maxBytes`; an answer with any status is returned as it is.
HttpGetResult httpGet(const std::string &url, std::chrono::milliseconds connectTimeout,
                      std::chrono::milliseconds readTimeout,
                      std::size_t maxBytes = 16 * 1024 * 1024);

} // namespace varnel
