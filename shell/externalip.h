#pragma once

#include <QString>

#include <atomic>

namespace varnel {

// The workstation's external IP address from the echo page at `echoPage`: GET with a 15 s
// connect and a 1.5 s read time-out, repeated every second until one succeeds. Returns the
// answer trimmed, or empty text as soon as `cancelled` is set.
QString externalIp(const QString &echoPage, const std::atomic<bool> &cancelled);

} // namespace varnel
