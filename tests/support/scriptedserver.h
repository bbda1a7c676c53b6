#pragma once

// A TCP peer that answers every request with bytes the test scripts, to show how the client
// takes answers no honest server would send (truncated, malformed, wrong shape).

#include <boost/asio.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace varnel::test {

class ScriptedServer {
public:
    // What arrived: the request line and header lines as sent, and the body.
    struct Request {
        std::string head;
        std::string body;

        // "POST /datasnap/rest/TServerMethods1/X HTTP/1.1" -> "/datasnap/rest/TServerMethods1/X"
        std::string target() const {
            const auto from = head.find(' ') + 1;
            return head.substr(from, head.find(' ', from) - from);
        }
        // The value of the header `name` (any case), or nullopt when the request has none.
        std::optional<std::string> header(std::string_view name) const {
            std::size_t line = head.find("\r\n");
            while (line != std::string::npos) {
                line += 2;
                const std::size_t end = std::min(head.find("\r\n", line), head.size());
                const std::string_view text(head.data() + line, end - line);
                if (text.size() > name.size() && text[name.size()] == ':' &&
                    std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) ==
                               std::tolower(static_cast<unsigned char>(b));
                    })) {
                    const std::size_t value = text.find_first_not_of(' ', name.size() + 1);
                    return std::string(value == std::string_view::npos ? std::string_view()
                                                                       : text.substr(value));
                }
                line = end < head.size() ? end : std::string::npos;
            }
            return std::nullopt;
        }
    };

    // `answer` gets the request body and returns the raw bytes to write before closing.
    explicit ScriptedServer(std::function<std::string(const std::string &)> answer)
        : ScriptedServer(
              [answer = std::move(answer)](const Request &r) { return answer(r.body); }) {}

    // For answers that depend on the method called or on the request's headers.
    explicit ScriptedServer(std::function<std::string(const Request &)> answer)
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

    // Connections closed so far.
    int closed() const { return m_closed.load(); }
    // Returns once more than `before` connections are closed.
    void waitForCloseAfter(int before) const {
        for (int now = m_closed.load(); now <= before; now = m_closed.load())
            m_closed.wait(now);
    }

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
            Request request;
            if (readRequest(socket, buffer, request))
                boost::asio::write(socket, boost::asio::buffer(m_answer(request)), ec);
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            ++m_closed;
            m_closed.notify_all();
        }
    }

    // False when the peer closed before a whole request arrived.
    static bool readRequest(boost::asio::ip::tcp::socket &socket, std::string &buffer,
                            Request &request) {
        boost::system::error_code ec;
        std::size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            char chunk[4096];
            const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
            if (ec)
                return false;
            buffer.append(chunk, n);
        }
        std::size_t length = 0;
        request.head = buffer.substr(0, headerEnd);
        if (const auto value = request.header("Content-Length"))
            length = std::stoul(*value);
        while (buffer.size() < headerEnd + 4 + length) {
            char chunk[4096];
            const std::size_t n = socket.read_some(boost::asio::buffer(chunk), ec);
            if (ec)
                return false;
            buffer.append(chunk, n);
        }
        request.body = buffer.substr(headerEnd + 4, length);
        buffer.erase(0, headerEnd + 4 + length);
        return true;
    }

    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    std::function<std::string(const Request &)> m_answer;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_closed{0};
    std::thread m_thread;
};

} // namespace varnel::test
