/*
 * Writes one access line per answered request: a UTC timestamp with milliseconds, address, user,
 * method and the path without its query, then status, bytes and time taken. Each text field is
 * capped and cleaned so a line always splits into the same space-separated fields. The descriptor
 * is either a file opened for appending in the constructor, or standard error (2), which is never
 * closed.
 */
#include "accesslog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace varnel::appserver {

namespace {

// Bounded, and without control characters or blanks that would split a line into fields.
void appendField(std::string &line, std::string_view text, std::size_t limit = 200) {
    // An empty field becomes "-" so the line keeps its number of fields.
    if (text.empty()) {
        line += '-';
        return;
    }
    for (char c : text.substr(0, limit))
        line += static_cast<unsigned char>(c) <= 0x20 || c == 0x7f ? '?' : c;
}

} // namespace

AccessLog::AccessLog(const std::string &path) {
    if (path.empty())
        return;
    // O_APPEND sends every write to the end of the file even with other writers. O_CLOEXEC keeps
    // the descriptor out of child processes. A new file is created with mode 0640.
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (m_fd < 0)
        throw std::runtime_error("cannot open the access log " + path + ": " +
                                 std::strerror(errno));
    // Only a file opened here is closed by the destructor; descriptor 2 is left open.
    m_owned = true;
}

AccessLog::~AccessLog() {
    if (m_owned)
        ::close(m_fd);
}

void AccessLog::write(const AccessRecord &r) const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    // The milliseconds within the second: 1234567 ms since the epoch gives 567.
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(millis));
    std::string line = stamp;
    line += ' ';
    appendField(line, r.address, 64);
    line += ' ';
    appendField(line, r.user, 64);
    line += ' ';
    appendField(line, r.method, 16);
    line += ' ';
    // Everything from the first '?' is dropped; with no '?', find gives npos and substr keeps the
    // whole target, which the default limit then caps at 200 bytes.
    appendField(line, r.target.substr(0, r.target.find('?')));
    char numbers[64];
    // The time taken prints in milliseconds with one decimal, so 2500 microseconds shows as
    // "2.5ms".
    std::snprintf(numbers, sizeof numbers, " %u %zu %.1fms\n", r.status, r.bytes,
                  duration<double, std::milli>(r.took).count());
    line += numbers;
    // A failed write of the log must not fail the call.
    [[maybe_unused]] const auto written = ::write(m_fd, line.data(), line.size());
}

} // namespace varnel::appserver
