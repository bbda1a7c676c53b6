#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnel {

// The client connection to the application server (HTTP/1.1 keep-alive over TCP, or over TLS
// when "CommunicationProtocol" is "https"). It is open while its TCP connection is established
// (and, over TLS, the server's certificate was verified for "HostName" against the system's
// trusted authorities and those of the PEM file "CAFile", when set). Settings are named parameters as the connection
// has always been configured; copy() gives a new, closed connection with the same settings
// for an operation on another thread. Once signed in it carries the session token, which every
// call sends and every copy takes along.
class ServerConnection {
public:
    static constexpr std::string_view kConnectionName = "DataSnapCONNECTION";

    struct Reply {
        unsigned status = 0;
        std::string body;
    };

    using Headers = std::vector<std::pair<std::string, std::string>>;

    ServerConnection();
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    std::unique_ptr<ServerConnection> copy() const;

    std::string_view connectionName() const { return kConnectionName; }
    bool loginPrompt() const { return false; }
    // "DriverName", "CommunicationProtocol", "HostName", "Port", "DatasnapContext",
    // "DSProxyPort", "Filters", "CAFile"; an unknown name reads as empty.
    std::string param(std::string_view name) const;
    void setParam(std::string_view name, std::string value);

    // The token the server answered at sign-in; empty before (and sends nothing then). Throws
    // std::invalid_argument for characters a bearer token cannot hold, so that nothing taken
    // from an answer can end up as a header line of its own.
    void setToken(std::string token);
    const std::string &token() const { return m_token; }

    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setCallTimeout(std::chrono::milliseconds timeout) { m_callTimeout = timeout; }
    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds callTimeout() const { return m_callTimeout; }

    // Throws ConnectionError when the server cannot be reached, or over TLS when its
    // certificate is not valid for the host (expired, another name, an unknown authority).
    void open();
    void close();
    bool connected() const;

    // "/datasnap/rest/TServerMethods1/<method>" under the configured context.
    std::string methodTarget(std::string_view method) const;
    // Whether a request may go out once more when the server closed the connection under it.
    enum class Resend {
        Never,           // the request changes data: a second copy could act twice
        WhenClosedIdle,  // only on a connection that completed an exchange, before any answer
    };

    // Sends one POST with `headers` besides the usual ones and reads the whole answer; opens the
    // connection first when it is closed. Throws ConnectionError on any transport failure (the
    // connection is closed then).
    Reply post(const std::string &target, std::string body, Resend resend = Resend::Never,
               const Headers &headers = {});

    // One user action's data-changing calls are sent with the keys "<action>.<n>", n counting
    // them from 0 since beginAction(); the action run once more after beginAction() with the same
    // key sends each call with the key it had the first time, and the server answers a key it
    // has seen with its first answer instead of acting again. Without an action: no key.
    void beginAction(std::string actionKey);
    // The key for the next data-changing call of the action; empty without one.
    std::string nextRequestKey();
    // Whether a call of the action since beginAction() went out with a key.
    bool sentKeyedCall() const { return m_keyedCalls > 0; }
    // Whether the server has said, in an answer on this connection or a copy, that it keeps
    // keys: only then may an action whose answer was lost be sent once more.
    bool serverKeepsKeys() const { return m_serverKeepsKeys->load(); }

    // Header fields for the next call only, e.g. what the user confirmed of an order.
    void setNextCallHeaders(Headers headers) { m_nextCallHeaders = std::move(headers); }
    Headers takeNextCallHeaders() { return std::exchange(m_nextCallHeaders, {}); }

    // Largest answer body accepted.
    static constexpr std::size_t kMaxAnswerBytes = 512u * 1024u * 1024u;

private:
    struct Transport;
    void startTls(const std::string &host);

    std::map<std::string, std::string, std::less<>> m_params;
    std::string m_token;
    std::chrono::milliseconds m_connectTimeout{5000};
    std::chrono::milliseconds m_callTimeout{120000};
    std::unique_ptr<Transport> m_transport;
    std::string m_actionKey;
    std::uint32_t m_keyedCalls = 0;
    std::shared_ptr<std::atomic<bool>> m_serverKeepsKeys = std::make_shared<std::atomic<bool>>(false);
    Headers m_nextCallHeaders;
    std::string m_tlsCaFile; // the CA file the transport's TLS context was made with
};

// Opens `connection` with up to 11 attempts 500 ms apart (also waiting after the last one),
// waiting by `pause` (a sleep when empty). Returns whether the connection is open; the caller
// tells the user when it is not.
using RetryPause = std::function<void(std::chrono::milliseconds)>;
bool openWithRetries(ServerConnection &connection, const RetryPause &pause = {});

} // namespace varnel
