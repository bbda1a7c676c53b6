#pragma once

// A loopback peer in front of the real server that passes every call on and, for one method,
// answers the server's own table reshaped (support/reshapedtable.h).

#include "server/tableanswer.h"
#include "support/reshapedtable.h"
#include "server/wirecodec.h"
#include "support/rawhttp.h"
#include "support/scriptedserver.h"

#include <mutex>
#include <string>

namespace varnel::test {

class ReshapingProxy {
  public:
    using Change = ColumnChange;

    explicit ReshapingProxy(unsigned short serverPort) : m_serverPort(serverPort) {}

    unsigned short port() const { return m_peer.port(); }

    // From now on the answers of `method` lose `column` or have it retyped.
    void reshape(std::string method, std::string column, Change change) {
        std::lock_guard lock(m_mutex);
        m_method = std::move(method);
        m_column = std::move(column);
        m_change = change;
    }
    void passAll() {
        std::lock_guard lock(m_mutex);
        m_method.clear();
    }

  private:
    std::string answer(const ScriptedServer::Request &request) {
        namespace http = boost::beast::http;
        const std::string verb = request.head.substr(0, request.head.find(' '));
        const std::string target = request.target();
        HttpAnswer answered =
            httpCall(m_serverPort, http::string_to_verb(verb), target, request.body,
                     request.header("Authorization").value_or(std::string()));
        std::lock_guard lock(m_mutex);
        const std::string called = target.substr(target.rfind('/') + 1);
        if (!m_method.empty() && called == m_method && answered.status == 200) {
            const DataTable table = wire::decodeTableAnswer(answered.body);
            answered.body =
                "{\"result\":[" + wire::encodeTable(reshapedTable(table, m_column, m_change)) + "]}";
        }
        return ScriptedServer::http(answered.body, int(answered.status));
    }

    unsigned short m_serverPort;
    std::mutex m_mutex;
    std::string m_method, m_column;
    Change m_change = Change::Remove;
    ScriptedServer m_peer{std::function<std::string(const ScriptedServer::Request &)>(
        [this](const ScriptedServer::Request &r) { return answer(r); })}; // last: it serves at once
};

} // namespace varnel::test
