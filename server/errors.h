#pragma once

#include <stdexcept>
#include <string>

namespace varnel {

// The server answered {"error": …}; what() is the server's own message.
class ServerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer (or request) that does not fit the wire contract: malformed, truncated, mistyped.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The transport failed: no connection, refused, reset, timed out.
class ConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table or value was used against its shape (missing column, wrong cell kind).
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace varnel
