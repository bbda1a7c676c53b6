#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace varnel::appserver {

// The keep-alive connections of one listener that wait for their next request, longest idle
// first. A listener at its cap closes the longest idle one rather than turning a new caller
// away: a client must expect an idle keep-alive connection to be closed, and opens another.
class IdleConnections {
public:
    using Ticket = std::uint64_t;

    // `close` is called at most once, from the listener's strand: it must hand the close to the
    // connection's own strand, where the connection checks that it is still idle.
    Ticket add(std::function<void()> close);
    void remove(Ticket ticket);
    // Asks the connection idle longest to close; false when none is idle.
    bool closeLongestIdle();

private:
    std::mutex m_mutex;
    Ticket m_next = 1;
    std::map<Ticket, std::function<void()>> m_idle; // tickets grow: the first is idle longest
};

} // namespace varnel::appserver
