#pragma once

// `appserver serve` over a store, as a child process of the test: on free ports, or on given
// ones (a server started again where the previous one listened).

#include <chrono>
#include <csignal>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace varnel::test {

// The ports a server listens on; 0 lets the system choose a free one.
struct ServerPorts {
    unsigned short methods = 0;
    unsigned short web = 0;
};

class ServerProcess {
public:
    // `descriptorLimit`, when not 0, is the child's limit of open files; `extra` are more
    // options of `serve`.
    explicit ServerProcess(const std::string &db, rlim_t descriptorLimit = 0,
                           const std::vector<std::string> &extra = {})
        : ServerProcess(db, ServerPorts{}, extra, descriptorLimit) {}

    ServerProcess(const std::string &db, ServerPorts ports,
                  const std::vector<std::string> &extra = {}, rlim_t descriptorLimit = 0) {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe failed");
        // Everything the child needs is prepared before fork: it only sets the limit and execs.
        std::string binary = APPSERVER_BINARY;
        std::vector<std::string> args{binary, "serve", "--db", db,
                                      "--port", std::to_string(ports.methods),
                                      "--web-port", std::to_string(ports.web)};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const rlimit limit{descriptorLimit, descriptorLimit};
        m_pid = ::fork();
        if (m_pid < 0)
            throw std::runtime_error("fork failed");
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            if (descriptorLimit != 0 && ::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                ::_exit(126);
            ::execv(binary.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_output = out[0];
        m_port = readPorts();
    }
    ~ServerProcess() {
        kill();
        ::close(m_output);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    unsigned short port() const { return m_port; }
    unsigned short webPort() const { return m_webPort; }
    ServerPorts ports() const { return {m_port, m_webPort}; }

    // Sends SIGTERM; then waitForExit tells how the server ended.
    void terminate() { ::kill(m_pid, SIGTERM); }
    // Stops the process where it stands (SIGSTOP), as a server that hangs or swaps does, and
    // lets it go on (SIGCONT).
    void freeze() { ::kill(m_pid, SIGSTOP); }
    void thaw() { ::kill(m_pid, SIGCONT); }
    // The exit status once the server has ended within `timeout`; -1 when it has not.
    int waitForExit(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }

    void kill() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    // From "appserver: server methods on HOST:PORT, web site on …".
    unsigned short readPorts() {
        using Clock = std::chrono::steady_clock;
        std::string text;
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        constexpr std::string_view kMarker = "server methods on ";
        while (Clock::now() < deadline) {
            const std::size_t at = text.find(kMarker);
            const std::size_t end = at == std::string::npos ? at : text.find(',', at);
            const std::size_t line = end == std::string::npos ? end : text.find('\n', end);
            if (line != std::string::npos) {
                m_webPort = static_cast<unsigned short>(
                    std::stoi(text.substr(text.rfind(':', line) + 1)));
                return static_cast<unsigned short>(
                    std::stoi(text.substr(text.rfind(':', end) + 1)));
            }
            pollfd p{m_output, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        kill();
        throw std::runtime_error("appserver did not start: " + text);
    }

    pid_t m_pid = 0;
    int m_output = -1;
    unsigned short m_port = 0;
    unsigned short m_webPort = 0;
};

} // namespace varnel::test
