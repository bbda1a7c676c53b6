#pragma once

// One line per answered request, for the operator: when, who (real address and user), what
// (method and path, never the query, a header or a body) and how it went (status, bytes,
// time taken). Standard error unless a file is named.

#include <chrono>
#include <string>
#include <string_view>

namespace varnel::appserver {

struct AccessRecord {
    std::string_view address;
    std::string_view user; // empty: no signed-in caller
    std::string_view method;
    std::string_view target; // the path; the query is left out
    unsigned status = 0;
    std::size_t bytes = 0;
    std::chrono::steady_clock::duration took{};
};

class AccessLog {
  public:
    // Appends to `path`, or writes to standard error when it is empty. Throws
    // std::runtime_error when the file cannot be opened.
    explicit AccessLog(const std::string &path = {});
    ~AccessLog();
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    // Safe from any thread: each line goes out in one write.
    void write(const AccessRecord &record) const;

  private:
    int m_fd = 2;
    bool m_owned = false;
};

} // namespace varnel::appserver
