#pragma once

// haproxy in master-worker mode with a configuration the test writes, as an operator runs it:
// reload() makes it read its configuration and certificates again the way `systemctl reload
// haproxy` does (SIGUSR2 to the master), while the old worker finishes what it serves.

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace varnel::test {

inline unsigned short freeLoopbackPort() {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::acceptor acceptor(ioc, {boost::asio::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

inline bool acceptsConnections(unsigned short port) {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket socket(ioc);
    boost::system::error_code ec;
    socket.connect({boost::asio::ip::address_v4::loopback(), port}, ec);
    return !ec;
}

class HaproxyFront {
public:
    // Starts haproxy on `config` (a file) and waits until `port` accepts connections.
    HaproxyFront(const std::filesystem::path &config, unsigned short port) : m_port(port) {
        const std::string file = config.string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/sbin/haproxy", "haproxy", "-W", "-db", "-q", "-f", file.c_str(),
                    nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !acceptsConnections(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!acceptsConnections(m_port)) {
            stop();
            throw std::runtime_error("haproxy did not start (scripts/setup installs it)");
        }
    }
    ~HaproxyFront() { stop(); }
    HaproxyFront(const HaproxyFront &) = delete;
    HaproxyFront &operator=(const HaproxyFront &) = delete;

    unsigned short port() const { return m_port; }

    void reload() { ::kill(m_pid, SIGUSR2); }

private:
    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    unsigned short m_port;
    pid_t m_pid = -1;
};

} // namespace varnel::test
