#pragma once

// A TCP peer that answers every request with bytes the test scripts, to show how the client
// takes answers no honest server would send (truncated, malformed, wrong shape).

#include <boost/asio.hpp>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace varnel::test {

class ScriptedServer {
public:
    // `answer` gets the request body and returns the raw bytes to write before closing.
    explicit ScriptedServer(std::function<std::string(const std::string &)> answer)
        : m_acceptor(m_ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}),
          m_answer(std::move(answer)) {
        m_thread = std::thread([this] { serve(); });
    }

    ~ScriptedServer() {
        m_stopping = true;
        boost::system::error_code ignored;
        // Wake a blocking accept with a connection of our own.
        boost::asio::ip::tcp::socket poke(m_ioc);
        poke.connect({boost::asio::ip::make_address("127.0.0.1"), port()}, ignored);
        m_thread.join();
    }

    unsigned short port() const { return m_acceptor.local_endpoint().port(); }

    // An HTTP answer with the given status and body; Content-Length as given or the body's.
    static std::string http(const std::string &body, int status = 200, long contentLength = -1) {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(contentLength < 0 ? long(body.size()) : contentLength) +
               "\r\n\r\n" + body;
    }

private:
    void serve() {
        while (!m_stopping) {
            boost::asio::ip::tcp::socket socket(m_ioc);
            boost::system::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec || m_stopping)
                return;
            // One answer per connection, then close: the client must not depend on keep-alive.
            std::string buffer;
            const std::string body = readRequest(socket, buffer);
            if (body != kClosed)
                boost::asio::write(socket, boost::asio::buffer(m_answer(body)), ec);
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
        }
    }

    static constexpr const char *kClosed = "\x01closed";

    static std::string readRequest(boost::asio::ip::tcp::socket &socket, std::string &buffer) {
        boost::system::error_code ec;
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
            if (ec)
                return kClosed;
            buffer.append(chunk, n);
        }
        std::size_t length = 0;
        const std::string header = buffer.substr(0, headerEnd);
        const auto at = header.find("Content-Length: ");
        if (at != std::string::npos)
            length = std::stoul(header.substr(at + 16));
        while (buffer.size() < headerEnd + 4 + length) {
            char chunk[4096];
            const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
            if (ec)
                return kClosed;
            buffer.append(chunk, n);
        }
        std::string body = buffer.substr(headerEnd + 4, length);
        buffer.erase(0, headerEnd + 4 + length);
        return body;
    }

    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::function<std::string(const std::string &)> m_answer;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

} // namespace varnel::test
