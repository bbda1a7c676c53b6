#include "httpsession.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>

#include <iostream>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::appserver {

namespace beast = boost::beast;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr const char *kBusy = "server busy, try again shortly";

// What an answer needs of its request once the request itself is gone.
struct RequestFacts {
    http::verb method = http::verb::unknown;
    unsigned version = 11;
    bool keepAlive = false;
};

RequestFacts factsOf(const HttpRequest &request) {
    return {request.method(), request.version(), request.keep_alive()};
}

bool expectsContinue(const HttpRequest &request) {
    return request.version() >= 11 && beast::iequals(request[http::field::expect], "100-continue");
}

// A request target fit for a log line: bounded, without control characters.
std::string loggable(beast::string_view target) {
    std::string text(target.substr(0, 200));
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return text;
}

class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket &&socket, std::shared_ptr<const SessionContext> context,
                std::shared_ptr<std::atomic<std::size_t>> open)
        : m_stream(std::move(socket)), m_context(std::move(context)), m_open(std::move(open)) {
        beast::error_code ec;
        const auto remote = m_stream.socket().remote_endpoint(ec);
        m_remoteAddress = ec ? std::string() : remote.address().to_string();
        m_fromFront = !ec && m_context->shared.fronts.contains(remote.address());
        m_stream.socket().set_option(tcp::no_delay(true), ec);
    }
    ~HttpSession() {
        leaveIdle();
        if (m_answering)
            m_context->shared.inFlight.fetch_sub(1);
        m_open->fetch_sub(1, std::memory_order_relaxed);
    }

    void start() {
        net::dispatch(m_stream.get_executor(),
                      beast::bind_front_handler(&HttpSession::awaitRequest, shared_from_this()));
    }

private:
    const HttpLimits &limits() const { return m_context->limits; }

    void awaitRequest() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(limits().headerBytes));
        m_parser->body_limit(limits().bodyBytes);
        m_stream.expires_never();
        // A connection that has been served may idle for the usual time before its next
        // request, which must then arrive whole in that time: one deadline, one read, so that
        // a keep-alive call costs no more wake-ups than it must.
        if (m_served > 0 || m_buffer.size() > 0) {
            if (m_buffer.size() == 0)
                becomeIdle();
            return readHeader();
        }
        // A connection that has not sent a byte holds its slot only briefly.
        armDeadline(limits().firstByteTimeout);
        m_stream.socket().async_wait(
            tcp::socket::wait_read,
            beast::bind_front_handler(&HttpSession::onReadable, shared_from_this()));
    }

    void onReadable(beast::error_code ec) {
        disarmDeadline();
        if (ec)
            return close();
        if (m_fromFront)
            return readProxyHeader();
        readHeader();
    }

    // A trusted front may name the caller in a PROXY v2 header before the first request.
    void readProxyHeader() {
        armDeadline(limits().readTimeout);
        const auto data = m_buffer.data();
        const ProxyHeader header = appserver::readProxyHeader(
            {static_cast<const char *>(data.data()), data.size()}, limits().headerBytes);
        switch (header.state) {
        case ProxyHeader::State::Absent:
            return readHeader();
        case ProxyHeader::State::Malformed:
            return refuse(errorResponse(http::status::bad_request, "malformed PROXY header"), {});
        case ProxyHeader::State::Complete:
            m_buffer.consume(header.length);
            m_proxied = true;
            if (header.source)
                m_remoteAddress = header.source->to_string();
            return readHeader();
        case ProxyHeader::State::Incomplete:
            break;
        }
        m_stream.socket().async_read_some(
            m_buffer.prepare(512),
            beast::bind_front_handler(&HttpSession::onProxyBytes, shared_from_this()));
    }

    void onProxyBytes(beast::error_code ec, std::size_t bytes) {
        if (ec)
            return failRead(ec);
        m_buffer.commit(bytes);
        readProxyHeader();
    }

    // The caller's address for one request: a trusted front that sent no PROXY header may
    // name it in X-Forwarded-For.
    std::string callerAddress(const HttpRequest &request) const {
        if (!m_fromFront || m_proxied)
            return m_remoteAddress;
        std::vector<std::string_view> forwarded;
        const auto [first, last] = request.equal_range("X-Forwarded-For");
        for (auto field = first; field != last; ++field)
            forwarded.emplace_back(field->value().data(), field->value().size());
        const auto address = lastForwardedFor(forwarded);
        return address ? address->to_string() : m_remoteAddress;
    }

    void readHeader() {
        // Our own deadline rather than the stream's: the stream's would close the socket, and a
        // client that sent half a request is still owed an answer.
        armDeadline(limits().readTimeout);
        http::async_read_header(
            m_stream, m_buffer, *m_parser,
            beast::bind_front_handler(&HttpSession::onHeader, shared_from_this()));
    }

    void onHeader(beast::error_code ec, std::size_t) {
        leaveIdle();
        if (ec)
            return failRead(ec);
        // The parser allocates the announced body as soon as it reads on, so the budget is
        // taken first. A chunked body may grow to the limit.
        std::size_t body = 0;
        if (const auto length = m_parser->content_length())
            body = static_cast<std::size_t>(*length);
        else if (m_parser->chunked())
            body = limits().bodyBytes;
        if (body > 0) {
            m_bodyLease = m_context->shared.budget.reserve(body);
            if (!m_bodyLease)
                return refuse(busyResponse(kBusy), factsOf(m_parser->get()));
        }
        if (!m_parser->is_done() && expectsContinue(m_parser->get())) {
            net::async_write(
                m_stream, net::buffer(kContinue.data(), kContinue.size()),
                beast::bind_front_handler(&HttpSession::onContinueSent, shared_from_this()));
            return;
        }
        readBody();
    }

    void onContinueSent(beast::error_code ec, std::size_t) {
        if (ec)
            return m_timedOut ? failRead(beast::error::timeout) : close();
        readBody();
    }

    void readBody() {
        if (m_parser->is_done())
            return onBody({}, 0);
        http::async_read(m_stream, m_buffer, *m_parser,
                         beast::bind_front_handler(&HttpSession::onBody, shared_from_this()));
    }

    void onBody(beast::error_code ec, std::size_t) {
        if (ec)
            return failRead(ec);
        disarmDeadline();
        auto request = std::make_shared<HttpRequest>(m_parser->release());
        const RequestFacts facts = factsOf(*request);
        m_context->shared.inFlight.fetch_add(1);
        m_answering = true;
        m_call = {callerAddress(*request), {}, std::string(request->method_string()),
                  loggable(request->target()), std::chrono::steady_clock::now()};
        const auto &answersInline = m_context->service.answersInline;
        if (answersInline && answersInline(*request))
            return answer(facts, handle(*request, m_call.address, m_call.user));

        // Store work runs on the pool; the answer comes back to this connection's strand.
        auto job = [self = shared_from_this(), request = std::move(request), facts,
                    address = m_call.address]() mutable {
            std::string user;
            HttpResponse response = self->handle(*request, address, user);
            request.reset();
            net::post(self->m_stream.get_executor(),
                      [self, facts, response = std::move(response),
                       user = std::move(user)]() mutable {
                          self->m_call.user = std::move(user);
                          self->answer(facts, std::move(response));
                      });
        };
        if (!m_context->shared.pool.tryPost(std::move(job)))
            answer(facts, busyResponse(kBusy, true));
    }

    void failRead(beast::error_code ec) {
        leaveIdle();
        disarmDeadline();
        if (m_timedOut && ec == net::error::operation_aborted)
            ec = beast::error::timeout;
        if (ec == http::error::end_of_stream || ec == net::error::connection_reset ||
            ec == net::error::eof || ec == net::error::operation_aborted)
            return close();
        if (ec == beast::error::timeout) {
            // Only a client that began a request hears why it is dropped.
            if (m_parser->got_some())
                return refuse(errorResponse(http::status::request_timeout,
                                            "request not received in time"),
                              {});
            return close();
        }
        if (ec == http::error::body_limit)
            return refuse(errorResponse(http::status::payload_too_large,
                                        "request body larger than " +
                                            std::to_string(limits().bodyBytes) + " bytes"),
                          {});
        if (ec == http::error::header_limit)
            return refuse(errorResponse(http::status::request_header_fields_too_large,
                                        "request header larger than " +
                                            std::to_string(limits().headerBytes) + " bytes"),
                          {});
        refuse(errorResponse(http::status::bad_request, "malformed HTTP request: " + ec.message()),
               {});
    }

    // Runs on the strand for inline requests and on a worker otherwise: reads only what does
    // not change after construction.
    HttpResponse handle(const HttpRequest &request, const std::string &caller,
                        std::string &user) const {
        std::string detail = "unknown exception";
        try {
            return m_context->service.handle(request, caller, user);
        } catch (const std::exception &e) {
            detail = e.what();
        } catch (...) {
        }
        // The detail may name files or queries: it goes to the log, the client learns only
        // that the server failed.
        std::cerr << "appserver: " << request.method_string() << ' '
                  << loggable(request.target()) << ": " << detail << std::endl;
        return errorResponse(http::status::internal_server_error, "internal server error", 11,
                             true);
    }

    void answer(const RequestFacts &facts, HttpResponse response) {
        releaseBody();
        ++m_served;
        shapeAnswer(response, facts.method, facts.version, facts.keepAlive,
                    m_context->service.allow);
        const std::size_t bytes = response.body().size();
        std::optional<BufferLease> lease;
        if (bytes <= limits().answerBytes)
            lease = m_context->shared.budget.reserve(bytes);
        if (lease)
            return send(std::move(response), std::move(lease));

        std::string().swap(response.body());
        m_context->shared.trimmer.released(bytes);
        if (bytes > limits().answerBytes) {
            std::cerr << "appserver: refused an answer of " << bytes << " bytes\n";
            return refuse(errorResponse(http::status::service_unavailable,
                                        "answer larger than " +
                                            std::to_string(limits().answerBytes) + " bytes"),
                          facts);
        }
        refuse(busyResponse(kBusy), facts);
    }

    // Answers and then closes: whatever else the client sent is not read.
    void refuse(HttpResponse response, const RequestFacts &facts) {
        releaseBody();
        m_parser.reset();
        shapeAnswer(response, facts.method, facts.version, false, m_context->service.allow);
        send(std::move(response), std::nullopt);
    }

    void send(HttpResponse response, std::optional<BufferLease> lease) {
        recordCall(response);
        m_answer = std::make_unique<HttpResponse>(std::move(response));
        m_answerLease = std::move(lease);
        const bool keepAlive = m_answer->keep_alive();
        // A reader that does not take its answer in time is dropped, freeing what it holds.
        m_stream.expires_after(limits().writeTimeout);
        http::async_write(m_stream, *m_answer,
                          beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(),
                                                    keepAlive));
    }

    void onWrite(bool keepAlive, beast::error_code ec, std::size_t) {
        const std::size_t sent = m_answer->body().size();
        if (std::exchange(m_answering, false))
            m_context->shared.inFlight.fetch_sub(1);
        m_answer.reset();
        m_answerLease.reset();
        m_context->shared.trimmer.released(sent);
        if (ec || !keepAlive)
            return close();
        awaitRequest();
    }

    // One count in the metrics and one line in the access log per answer; an answer to no
    // whole request (a timeout, a malformed request) names no method or path.
    void recordCall(const HttpResponse &response) {
        CallMetrics *metrics = m_context->shared.metrics;
        const AccessLog *log = m_context->shared.log;
        const unsigned status = response.result_int();
        const std::size_t bytes = response.body().size();
        const ServerPort port = m_context->service.port;
        if (!m_answering) {
            if (metrics)
                metrics->recordUnread(port, status);
            if (log)
                log->write({m_remoteAddress, {}, {}, {}, status, bytes, {}});
            return;
        }
        const auto took = std::chrono::steady_clock::now() - m_call.started;
        if (metrics)
            metrics->record(port, m_call.target, status, took);
        if (log)
            log->write({m_call.address, m_call.user, m_call.method, m_call.target, status, bytes,
                        took});
    }

    // A served connection waiting for its next request may be closed to make room (see
    // IdleConnections); the close comes through this connection's strand.
    void becomeIdle() {
        m_idleTicket = m_context->idle->add([weak = weak_from_this(),
                                             executor = m_stream.get_executor()] {
            net::post(executor, [weak] {
                if (const auto self = weak.lock())
                    self->closeIfIdle();
            });
        });
    }

    void leaveIdle() {
        if (m_idleTicket != 0)
            m_context->idle->remove(std::exchange(m_idleTicket, 0));
    }

    // Bytes of the next request already here make the connection a working one after all.
    void closeIfIdle() {
        if (m_idleTicket == 0 || m_buffer.size() > 0 || (m_parser && m_parser->got_some()))
            return;
        close();
    }

    void close() {
        leaveIdle();
        disarmDeadline();
        releaseBody();
        m_parser.reset();
        beast::error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        m_stream.close();
    }

    void releaseBody() {
        if (!m_bodyLease)
            return;
        const std::size_t bytes = m_bodyLease->bytes();
        m_bodyLease.reset();
        m_context->shared.trimmer.released(bytes);
    }

    void armDeadline(std::chrono::milliseconds after) {
        m_timedOut = false;
        const unsigned generation = ++m_deadlineGeneration;
        m_deadline.expires_after(after);
        m_deadline.async_wait([self = shared_from_this(), generation](beast::error_code ec) {
            // A deadline re-armed after this one was queued is not this one's to enforce.
            if (ec || generation != self->m_deadlineGeneration)
                return;
            self->m_timedOut = true;
            beast::error_code ignored;
            self->m_stream.socket().cancel(ignored);
        });
    }

    void disarmDeadline() {
        ++m_deadlineGeneration;
        m_deadline.cancel();
    }

    beast::tcp_stream m_stream;
    net::steady_timer m_deadline{m_stream.get_executor()};
    unsigned m_deadlineGeneration = 0;
    bool m_timedOut = false;
    std::size_t m_served = 0;
    IdleConnections::Ticket m_idleTicket = 0; // not 0 while listed as idle
    beast::flat_buffer m_buffer{64 * 1024};
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<BufferLease> m_bodyLease;
    std::unique_ptr<HttpResponse> m_answer;
    std::optional<BufferLease> m_answerLease;
    const std::shared_ptr<const SessionContext> m_context;
    const std::shared_ptr<std::atomic<std::size_t>> m_open;
    std::string m_remoteAddress; // the peer's, or the one a trusted front's PROXY header named
    bool m_fromFront = false;
    bool m_proxied = false;
    bool m_answering = false; // counted in inFlight
    struct CallInProgress {
        std::string address, user, method, target;
        std::chrono::steady_clock::time_point started;
    };
    CallInProgress m_call; // the request being answered, for the access log and the metrics
};

} // namespace

void shapeAnswer(HttpResponse &response, http::verb method, unsigned version, bool keepAlive,
                 const std::string &allow) {
    // Read before the version changes: what keep_alive() reports depends on the version.
    const bool handlerKeeps = response.keep_alive();
    response.version(version);
    response.keep_alive(keepAlive && handlerKeeps);
    if (response.result() == http::status::method_not_allowed && !allow.empty() &&
        response.find(http::field::allow) == response.end())
        response.set(http::field::allow, allow);
    response.prepare_payload();
    if (method == http::verb::head)
        std::string().swap(response.body()); // the header keeps the GET's Content-Length
}

void startSession(tcp::socket &&socket, std::shared_ptr<const SessionContext> context,
                  std::shared_ptr<std::atomic<std::size_t>> open) {
    std::make_shared<HttpSession>(std::move(socket), std::move(context), std::move(open))->start();
}

} // namespace varnel::appserver
