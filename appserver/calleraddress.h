#pragma once

// The caller's real address behind a front (load balancer): the front names it in a PROXY
// protocol v2 header before the request, or in X-Forwarded-For. Either is believed only from
// the fronts the server is configured to trust; from anyone else the socket's peer stands.

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::appserver {

// A list of addresses from the configuration: the fronts whose word on the caller's address
// is taken, the addresses the metrics are answered to.
class AddressList {
  public:
    AddressList() = default;
    explicit AddressList(std::vector<boost::asio::ip::address> addresses)
        : m_addresses(std::move(addresses)) {}

    // "10.0.0.5,10.0.0.6": throws std::invalid_argument for anything but IP addresses.
    static AddressList parse(std::string_view list);

    bool contains(const boost::asio::ip::address &address) const;
    bool contains(std::string_view address) const;
    bool empty() const { return m_addresses.empty(); }

  private:
    std::vector<boost::asio::ip::address> m_addresses;
};

// What the first bytes of a connection say about a PROXY protocol v2 header.
struct ProxyHeader {
    enum class State {
        Absent,    // the bytes are not such a header (a plain request follows)
        Incomplete, // they may be one: read more
        Malformed, // the signature, then something that is not a valid header
        Complete,
    };
    State state = State::Absent;
    std::size_t length = 0; // the header's bytes, to be skipped, when Complete
    // The original source when Complete and the front proxied a TCP connection; nullopt for
    // the front's own (LOCAL) connections, e.g. its health checks.
    std::optional<boost::asio::ip::address> source;
};

// Reads a PROXY v2 header at the start of `bytes`; headers above `maxLength` are Malformed.
ProxyHeader readProxyHeader(std::string_view bytes, std::size_t maxLength = 1024);

// The address the front appended last to X-Forwarded-For (`values`, the header's fields in
// order); nullopt when there is none or it is no IP address. Entries before it came from the
// caller and prove nothing.
std::optional<boost::asio::ip::address>
lastForwardedFor(const std::vector<std::string_view> &values);

} // namespace varnel::appserver
