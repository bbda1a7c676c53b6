#pragma once

// haproxy (Debian's /usr/sbin/haproxy) terminating TLS for "localhost" in front of application
// servers, as a child process of the test, in master-worker mode as an operator runs it. Calls
// are shared round robin; a call whose server refuses the connection goes to another; nothing
// already sent is sent again.

#include "serverprocess.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {

inline unsigned short freePort() {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::acceptor acceptor(ioc, {net::ip::address_v4::loopback(), 0});
    return acceptor.local_endpoint().port();
}

inline bool accepts(unsigned short port) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    boost::system::error_code ec;
    socket.connect({net::ip::address_v4::loopback(), port}, ec);
    return !ec;
}

class HaproxyFront {
  public:
    // Servers named s0, s1 … by their method ports, without health checks.
    HaproxyFront(const std::filesystem::path &folder, const std::string &certificateAndKeyPem,
                 const std::vector<unsigned short> &servers)
        : m_folder(folder), m_port(freePort()) {
        std::string lines;
        for (std::size_t i = 0; i < servers.size(); ++i)
            lines +=
                "  server " + serverName(i) + " 127.0.0.1:" + std::to_string(servers[i]) + "\n";
        start(certificateAndKeyPem, "", lines);
    }

    // As docs/operations.md writes it: each server's /health/ready asked on its web port every
    // `checkEvery` (two failures take it out, two successes bring it back; a draining server's
    // 404 stops new calls at once and lets those under way finish), calls waiting on a server
    // taken out ended, and a PROXY v2 header naming the caller on every connection.
    HaproxyFront(const std::filesystem::path &folder, const std::string &certificateAndKeyPem,
                 const std::vector<ServerPorts> &servers, std::chrono::milliseconds checkEvery)
        : m_folder(folder), m_port(freePort()) {
        const std::string defaults = "  timeout check 1s\n"
                                     "  option httpchk GET /health/ready\n"
                                     "  http-check disable-on-404\n"
                                     "  default-server inter " +
                                     std::to_string(checkEvery.count()) +
                                     " fall 2 rise 2 on-marked-down shutdown-sessions\n";
        std::string lines;
        for (std::size_t i = 0; i < servers.size(); ++i)
            lines += "  server " + serverName(i) +
                     " 127.0.0.1:" + std::to_string(servers[i].methods) +
                     " send-proxy-v2 check port " + std::to_string(servers[i].web) + "\n";
        start(certificateAndKeyPem, defaults, lines);
    }

    ~HaproxyFront() {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    HaproxyFront(const HaproxyFront &) = delete;
    HaproxyFront &operator=(const HaproxyFront &) = delete;

    static std::string serverName(std::size_t index) { return "s" + std::to_string(index); }

    unsigned short port() const { return m_port; }

    // Reads the configuration and the certificate file (folder/front.pem) again, as
    // `systemctl reload haproxy` does: a new worker takes new connections while the old one
    // finishes what it serves.
    void reload() const { ::kill(m_pid, SIGUSR2); }

    // What haproxy holds of a server now: "UP", "DOWN", "NOLB" (draining), "MAINT", or a
    // transition such as "UP 1/2"; empty when it cannot be asked.
    std::string state(const std::string &server) const {
        namespace net = boost::asio;
        using local = net::local::stream_protocol;
        std::string text;
        try {
            net::io_context ioc;
            local::socket socket(ioc);
            socket.connect(local::endpoint((m_folder / "admin.sock").string()));
            net::write(socket, net::buffer(std::string("show stat\n")));
            boost::system::error_code ec;
            net::read(socket, net::dynamic_buffer(text), ec);
        } catch (const boost::system::system_error &) {
            return {};
        }
        // CSV: "# pxname,svname,…,status,…", then one line per frontend, server and backend.
        std::istringstream lines(text);
        std::string line;
        std::getline(lines, line);
        const std::vector<std::string> header = fields(line.substr(line.find_first_not_of("# ")));
        std::size_t status = 0;
        while (status < header.size() && header[status] != "status")
            ++status;
        while (std::getline(lines, line)) {
            const std::vector<std::string> row = fields(line);
            if (row.size() > status && row[0] == "servers" && row[1] == server)
                return row[status];
        }
        return {};
    }

    // Waits up to `timeout` for a server's state; true when it was reached.
    bool waitForState(const std::string &server, const std::string &wanted,
                      std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (state(server) != wanted) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

  private:
    static std::vector<std::string> fields(const std::string &line) {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');)
            out.push_back(field);
        return out;
    }

    void start(const std::string &certificateAndKeyPem, const std::string &defaults,
               const std::string &serverLines) {
        std::ofstream(m_folder / "front.pem") << certificateAndKeyPem;
        const std::string config =
            "global\n  maxconn 200\n  stats socket " + (m_folder / "admin.sock").string() +
            " mode 600 level admin\n"
            "defaults\n  mode http\n  timeout connect 2s\n"
            "  timeout client 30s\n  timeout server 30s\n"
            "  retries 2\n  option redispatch 1\n" +
            defaults + "frontend methods\n  bind 127.0.0.1:" + std::to_string(m_port) +
            " ssl crt " + (m_folder / "front.pem").string() +
            "\n  default_backend servers\n"
            "backend servers\n  balance roundrobin\n  http-reuse never\n" +
            serverLines;
        std::ofstream(m_folder / "haproxy.cfg") << config;
        const std::string cfg = (m_folder / "haproxy.cfg").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/usr/sbin/haproxy", "haproxy", "-W", "-f", cfg.c_str(), "-db", "-q",
                    nullptr);
            ::_exit(127);
        }
        for (int i = 0; i < 100 && !accepts(m_port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!accepts(m_port))
            throw std::runtime_error("haproxy did not start (scripts/setup installs it)");
    }

    std::filesystem::path m_folder;
    unsigned short m_port;
    pid_t m_pid = -1;
};

} // namespace varnel::test
