#pragma once

// A loopback proxy between the client and the real server that spoils the calls the test
// names: the request is dropped before the server sees it or held back past the client's wait
// before it goes on; or the server acts and what the client gets back is dropped (the
// connection closed without an answer), held past the client's timeout, cut short, replaced by
// an HTML error page, or rewritten (a column removed or retyped, a result value). It counts the
// requests of every method that reached the server.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/tableanswer.h"
#include "server/wirecodec.h"
#include "support/reshapedtable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace varnel::test {

class FaultProxy {
public:
    enum class Fault {
        Pass,
        DropRequest,  // the server never sees the request; the connection closes
        DelayRequest, // the request reaches the server after stallFor, when the client gave up
        DropAnswer,   // the server acted; the client gets nothing and the connection closes
        Stall,        // the server acted; the answer is held for stallFor, then the connection closes
        Cut,          // the server acted; half the answer comes, then the connection closes
        Html500,      // the server acted; the client gets a front's HTML "500" page instead
        Rewrite,      // the answer's body with `from` replaced by `to` (the first time it occurs)
        RemoveColumn, // the table answer without its column named `from`
    };
    struct Rule {
        Rule(Fault f = Fault::Pass, std::string rewriteFrom = {}, std::string rewriteTo = {})
            : fault(f), from(std::move(rewriteFrom)), to(std::move(rewriteTo)) {}
        Fault fault;
        std::string from, to; // for Rewrite
        int times = 1;        // how many answers of the method it spoils

        // Spoils every call of the method, resends included.
        static Rule always(Fault f) {
            Rule rule(f);
            rule.times = std::numeric_limits<int>::max();
            return rule;
        }
    };

    FaultProxy(unsigned short serverPort, std::chrono::milliseconds stallFor)
        : m_serverPort(serverPort), m_stallFor(stallFor),
          m_acceptor(m_ioc, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
        m_thread = std::thread([this] { accept(); });
    }

    ~FaultProxy() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        boost::system::error_code ignored;
        boost::asio::ip::tcp::socket poke(m_ioc);
        poke.connect({boost::asio::ip::make_address("127.0.0.1"), port()}, ignored);
        m_thread.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(m_mutex);
            workers.swap(m_workers);
            for (auto &socket : m_open)
                socket->shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        }
        for (std::thread &worker : workers)
            worker.join();
    }

    unsigned short port() const { return m_acceptor.local_endpoint().port(); }

    void spoil(const std::string &method, Rule rule) {
        std::lock_guard lock(m_mutex);
        m_rules[method] = std::move(rule);
    }
    void passAll() {
        std::lock_guard lock(m_mutex);
        m_rules.clear();
    }
    // The Idempotency-Key of each request of `method` the proxy was sent ("" for none).
    std::vector<std::string> keys(const std::string &method) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_keys.find(method);
        return found == m_keys.end() ? std::vector<std::string>() : found->second;
    }
    // Requests of `method` that reached the server.
    int requests(const std::string &method) const {
        std::lock_guard lock(m_mutex);
        const auto found = m_requests.find(method);
        return found == m_requests.end() ? 0 : found->second;
    }

private:
    using Socket = boost::asio::ip::tcp::socket;

    void accept() {
        for (;;) {
            auto client = std::make_shared<Socket>(m_ioc);
            boost::system::error_code ec;
            m_acceptor.accept(*client, ec);
            std::lock_guard lock(m_mutex);
            if (ec || m_stopping)
                return;
            m_open.push_back(client);
            m_workers.emplace_back([this, client] { serve(*client); });
        }
    }

    // One client connection on its own connection to the server, request by request.
    void serve(Socket &client) {
        namespace http = boost::beast::http;
        boost::asio::io_context ioc;
        Socket server(ioc);
        boost::system::error_code ec;
        server.connect({boost::asio::ip::make_address("127.0.0.1"), m_serverPort}, ec);
        boost::beast::flat_buffer fromClient, fromServer;
        while (!ec) {
            http::request<http::string_body> request;
            http::read(client, fromClient, request, ec);
            if (ec)
                break;
            const std::string target(request.target());
            const std::string method = target.substr(target.rfind('/') + 1);
            Rule rule;
            {
                std::lock_guard lock(m_mutex);
                m_keys[method].emplace_back(request["Idempotency-Key"]);
                const auto found = m_rules.find(method);
                if (found != m_rules.end() && found->second.times > 0) {
                    rule = found->second;
                    --found->second.times;
                }
            }
            if (rule.fault == Fault::DropRequest)
                break;
            if (rule.fault == Fault::DelayRequest && !wait())
                break;
            http::write(server, request, ec);
            {
                std::lock_guard lock(m_mutex);
                ++m_requests[method];
            }
            http::response<http::string_body> response;
            if (!ec)
                http::read(server, fromServer, response, ec);
            if (ec)
                break;
            if (rule.fault == Fault::DropAnswer)
                break;
            if (rule.fault == Fault::Stall) {
                wait();
                break;
            }
            if (rule.fault == Fault::Cut) {
                std::ostringstream whole;
                whole << response;
                const std::string text = whole.str();
                boost::asio::write(client, boost::asio::buffer(text.data(), text.size() / 2), ec);
                break;
            }
            if (rule.fault == Fault::Html500) {
                response.result(http::status::internal_server_error);
                response.set(http::field::content_type, "text/html");
                response.body() = "<html><body><h1>500 Internal Server Error</h1></body></html>";
                response.prepare_payload();
            }
            if (rule.fault == Fault::RemoveColumn) {
                const DataTable table = wire::decodeTableAnswer(response.body());
                response.body() = "{\"result\":[" +
                                  wire::encodeTable(reshapedTable(table, rule.from, ColumnChange::Remove)) +
                                  "]}";
                response.prepare_payload();
            }
            if (rule.fault == Fault::Rewrite) {
                std::string &body = response.body();
                if (const auto at = body.find(rule.from); at != std::string::npos)
                    body.replace(at, rule.from.size(), rule.to);
                response.prepare_payload();
            }
            http::write(client, response, ec);
        }
        boost::system::error_code ignored;
        client.shutdown(Socket::shutdown_both, ignored);
        client.close(ignored);
    }

    // Holds for stallFor; false when the proxy is stopping.
    bool wait() {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_for(lock, m_stallFor, [this] { return m_stopping; });
    }

    unsigned short m_serverPort;
    std::chrono::milliseconds m_stallFor;
    boost::asio::io_context m_ioc;
    boost::asio::ip::tcp::acceptor m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::map<std::string, Rule> m_rules;
    std::map<std::string, int> m_requests;
    std::map<std::string, std::vector<std::string>> m_keys;
    std::vector<std::shared_ptr<Socket>> m_open;
    std::vector<std::thread> m_workers;
    std::thread m_thread;
};

} // namespace varnel::test
