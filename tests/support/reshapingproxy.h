#pragma once

// A loopback peer in front of the real server that passes every call on and, for one method,
// answers the server's own table with one column removed or of the other kind (numbers as
// texts, texts as numbers), as a server of another version or a broken one would answer.

#include "server/tableanswer.h"
#include "server/wirecodec.h"
#include "support/rawhttp.h"
#include "support/scriptedserver.h"

#include <mutex>
#include <string>

namespace varnel::test {

class ReshapingProxy {
  public:
    enum class Change { Remove, Retype };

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

    static DataTable reshaped(const DataTable &table, const std::string &name, Change change) {
        DataTable out;
        const std::size_t rows = table.rowCount();
        for (std::size_t c = 0; c < table.columnCount(); ++c) {
            const TableColumn &column = table.column(c);
            if (!equalsIgnoringAsciiCase(column.name, name)) {
                out.adoptColumn(column, rows);
                continue;
            }
            if (change == Change::Remove)
                continue;
            TableColumn other;
            other.name = column.name;
            other.nulls.assign(rows, 0);
            if (column.type == ColumnType::String) {
                other.type = ColumnType::Float64;
                other.reals.assign(rows, 1.0);
            } else {
                other.type = ColumnType::String;
                for (std::size_t r = 0; r < rows; ++r)
                    other.texts.push_back(std::to_string(table.number(r, c)));
            }
            out.adoptColumn(std::move(other), rows);
        }
        return out;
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
                "{\"result\":[" + wire::encodeTable(reshaped(table, m_column, m_change)) + "]}";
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
