#include "idleconnections.h"

#include <utility>

namespace varnel::appserver {

IdleConnections::Ticket IdleConnections::add(std::function<void()> close) {
    const std::lock_guard lock(m_mutex);
    const Ticket ticket = m_next++;
    m_idle.emplace(ticket, std::move(close));
    return ticket;
}

void IdleConnections::remove(Ticket ticket) {
    const std::lock_guard lock(m_mutex);
    m_idle.erase(ticket);
}

bool IdleConnections::closeLongestIdle() {
    std::function<void()> close;
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return false;
        auto longest = m_idle.begin();
        close = std::move(longest->second);
        m_idle.erase(longest);
    }
    close();
    return true;
}

} // namespace varnel::appserver
