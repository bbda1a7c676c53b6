/*
 * Parses the configured address lists and reads the two ways a front names the caller: a binary
 * PROXY v2 header at the start of the connection, or X-Forwarded-For. Text addresses go through
 * addressOf, which strips spaces and tabs and yields nullopt for anything unparsable.
 * readProxyHeader only inspects the bytes it is given and reports a State and a length; it neither
 * consumes them nor checks who sent them.
 */
#include "calleraddress.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace varnel::appserver {

namespace net = boost::asio;

namespace {

constexpr std::string_view kSignature{"\r\n\r\n\0\r\nQUIT\n", 12};
constexpr std::size_t kFixedPart = 16; // signature, version and command, family, length

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<net::ip::address> addressOf(std::string_view text) {
    boost::system::error_code ec;
    const auto address = net::ip::make_address(std::string(trimmed(text)), ec);
    if (ec)
        return std::nullopt;
    return address;
}

ProxyHeader only(ProxyHeader::State state) {
    ProxyHeader header;
    header.state = state;
    return header;
}

} // namespace

AddressList AddressList::parse(std::string_view list) {
    std::vector<net::ip::address> addresses;
    // Items are split at commas; an empty item, as in "a,,b" or after a leading comma, throws,
    // while a single trailing comma just ends the loop.
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const std::string_view item = list.substr(0, comma);
        const auto address = addressOf(item);
        if (!address)
            throw std::invalid_argument("not an IP address: \"" + std::string(item) + "\"");
        addresses.push_back(*address);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return AddressList(std::move(addresses));
}

bool AddressList::contains(const net::ip::address &address) const {
    // A peer on an IPv6 socket may be an IPv4 address in mapped form.
    const net::ip::address plain =
        address.is_v6() && address.to_v6().is_v4_mapped()
            ? net::ip::address(net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6()))
            : address;
    return std::find(m_addresses.begin(), m_addresses.end(), plain) != m_addresses.end();
}

bool AddressList::contains(std::string_view address) const {
    const auto parsed = addressOf(address);
    return parsed && contains(*parsed);
}

ProxyHeader readProxyHeader(std::string_view bytes, std::size_t maxLength) {
    using State = ProxyHeader::State;
    // Only the bytes received so far are compared, so five matching bytes give Incomplete rather
    // than Absent.
    const std::size_t compared = std::min(bytes.size(), kSignature.size());
    if (bytes.substr(0, compared) != kSignature.substr(0, compared))
        return only(State::Absent);
    if (bytes.size() < kFixedPart)
        return only(State::Incomplete);
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned version = byte(12) >> 4, command = byte(12) & 0x0f;
    const unsigned family = byte(13);
    // The length in bytes 14 and 15 is big-endian and counts only what follows the fixed part:
    // 0x00 0x0C makes a 28-byte header.
    const std::size_t length = kFixedPart + (std::size_t{byte(14)} << 8 | byte(15));
    // These are checked before the whole header has arrived, so an oversized length is Malformed
    // at once instead of being read.
    if (version != 2 || command > 1 || length > maxLength)
        return only(State::Malformed);
    if (bytes.size() < length)
        return only(State::Incomplete);
    ProxyHeader header = only(State::Complete);
    header.length = length;
    if (command == 0) // LOCAL: the front's own connection
        return header;
    const std::string_view body = bytes.substr(kFixedPart, length - kFixedPart);
    // Only the source address, the body's first 4 or 16 bytes, is kept; destination and ports are
    // not read.
    if (family == 0x11 || family == 0x12) { // IPv4, TCP or UDP
        if (body.size() < 12)
            return only(State::Malformed);
        net::ip::address_v4::bytes_type source;
        std::copy_n(body.begin(), source.size(), reinterpret_cast<char *>(source.data()));
        header.source = net::ip::address_v4(source);
    } else if (family == 0x21 || family == 0x22) { // IPv6
        if (body.size() < 36)
            return only(State::Malformed);
        net::ip::address_v6::bytes_type source;
        std::copy_n(body.begin(), source.size(), reinterpret_cast<char *>(source.data()));
        header.source = net::ip::address_v6(source);
    }
    // Other families (UNSPEC, UNIX sockets) name no IP source: the peer stands.
    return header;
}

std::optional<net::ip::address> lastForwardedFor(const std::vector<std::string_view> &values) {
    if (values.empty())
        return std::nullopt;
    const std::string_view last = values.back();
    const std::size_t comma = last.rfind(',');
    return addressOf(comma == std::string_view::npos ? last : last.substr(comma + 1));
}

} // namespace varnel::appserver
