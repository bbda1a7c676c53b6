/*
 * Implements the store's Database and Statement over libpq. PostgresDatabase owns one PGconn and
 * hands out PostgresStatement objects. These rewrite ? and ?N placeholders to $N and collect bound
 * values until step or run sends them. They read results as text and convert each column by its
 * type into integers, numbers, text or bytes. A kept statement is prepared on the server under a
 * name the first time it runs. Failures pass through check, which throws ConnectionLost if the
 * connection itself broke. A COMMIT whose answer was lost is settled by asking a new connection
 * about the transaction ID that begin noted.
 */
#include "postgres.h"

#include "store.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <poll.h>
#include <thread>
#include <utility>

namespace varnel::store {

namespace {

// Type OIDs of the catalogue pg_type; fixed since PostgreSQL 7.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700,
              kFloat8 = 701, kNumeric = 1700;

// Set as the notice processor in the constructor, so server notices and warnings are dropped
// instead of going to standard error through libpq's default.
void ignoreNotice(void *, const char *) {}

// A statement that only reads: its first word is SELECT (the store's reads call no function
// that writes).
bool onlyReads(std::string_view sql) {
    // Skips leading blanks and opening brackets, then gathers letters in upper case: " (select 1)"
    // gives SELECT, while "WITH ..." gives WITH and so counts as a possible write.
    std::string word;
    for (std::size_t i = sql.find_first_not_of(" \t\r\n(");
         i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i])); ++i)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return word == "SELECT";
}

std::string errorText(PGconn *conn) {
    std::string message = PQerrorMessage(conn);
    // PQerrorMessage ends in a newline; it is cut so the text can go inside a longer message.
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message;
}

} // namespace

// Quoted text and -- comments are copied unchanged, so a ? inside them stays as it is. Every ?
// moves the counter on, numbered or not: "a=? OR b=?1 OR c=?" becomes "a=$1 OR b=$1 OR c=$3", with
// count 3.
std::string postgresParameters(std::string_view sql, int *count) {
    std::string out;
    out.reserve(sql.size() + 8);
    int highest = 0, next = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = sql.find(c, i + 1);
            // An unclosed quote copies the rest of the text as it stands.
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end + 1;
            out.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            const std::size_t stop = end == std::string_view::npos ? sql.size() : end;
            out.append(sql.substr(i, stop - i));
            i = stop;
        } else if (c == '?') {
            std::size_t j = i + 1;
            while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9')
                ++j;
            int number = ++next;
            if (j > i + 1)
                std::from_chars(sql.data() + i + 1, sql.data() + j, number);
            highest = std::max(highest, number);
            out += '$';
            out += std::to_string(number);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    if (count)
        *count = highest;
    return out;
}

PostgresStatement::PostgresStatement(PostgresDatabase &db, std::string_view sql, std::string name)
    : m_db(db), m_name(std::move(name)) {
    int count = 0;
    m_sql = postgresParameters(sql, &count);
    // One slot for each number up to the highest, reached by parameter(n) as slot n-1.
    m_parameters.resize(static_cast<std::size_t>(count));
}

PostgresStatement::~PostgresStatement() {
    PQclear(m_result);
    // DEALLOCATE is sent only for a statement prepared on the server, and only while the
    // connection is open and outside a transaction.
    if (m_prepared && m_db.usable())
        PQclear(PQexec(m_db.handle(), ("DEALLOCATE " + m_name).c_str()));
}

PostgresStatement::Parameter &PostgresStatement::parameter(int index) {
    if (index < 1 || static_cast<std::size_t>(index) > m_parameters.size())
        throw StoreError("store query failed: no parameter " + std::to_string(index));
    return m_parameters[static_cast<std::size_t>(index - 1)];
}

Statement &PostgresStatement::bind(int index, std::int64_t value) {
    Parameter &p = parameter(index);
    // Sent as decimal text typed int8, in text format.
    p = {true, false, kInt8, false, std::to_string(value)};
    return *this;
}

Statement &PostgresStatement::bind(int index, double value) {
    Parameter &p = parameter(index);
    // to_chars writes the shortest text that reads back to the same double; NaN and the infinities
    // get PostgreSQL's float8 spellings.
    p = {true, false, kFloat8, false, {}};
    if (std::isnan(value)) {
        p.value = "NaN";
    } else if (std::isinf(value)) {
        p.value = value > 0 ? "Infinity" : "-Infinity";
    } else {
        char text[32];
        const auto r = std::to_chars(text, text + sizeof text, value);
        p.value.assign(text, r.ptr);
    }
    return *this;
}

Statement &PostgresStatement::bind(int index, std::string_view value) {
    Parameter &p = parameter(index);
    // Type 0 lets the server infer the type from where the parameter stands.
    p = {true, false, 0, false, std::string(value)};
    return *this;
}

Statement &PostgresStatement::bindNull(int index) {
    parameter(index) = {true, true, 0, false, {}};
    return *this;
}

Statement &PostgresStatement::bindBlob(int index, std::string_view bytes) {
    // Binary format, so the bytes go raw, with no escaping, typed bytea.
    parameter(index) = {true, false, kBytea, true, std::string(bytes)};
    return *this;
}

void PostgresStatement::execute() {
    const std::size_t n = m_parameters.size();
    std::vector<const char *> values(n);
    std::vector<int> lengths(n), formats(n);
    std::vector<Oid> types(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Parameter &p = m_parameters[i];
        values[i] = p.null ? nullptr : p.value.data();
        lengths[i] = static_cast<int>(p.value.size());
        formats[i] = p.binary ? 1 : 0;
        types[i] = p.type;
    }
    const int count = static_cast<int>(n);
    PGconn *conn = m_db.handle();
    // Decided before sending, from the transaction state the statement runs in; after a failure
    // that state has changed.
    const bool mayWrite = m_db.writesOnItsOwn(m_sql);
    PGresult *result = nullptr;
    // A named statement is prepared with the types of its first run. A later run whose types
    // differ (a parameter bound as text that was int8 before) runs unnamed through PQexecParams
    // and is not prepared again.
    if (!m_name.empty() && (!m_prepared || types == m_preparedTypes)) {
        if (!m_prepared) {
            m_db.check(PQprepare(conn, m_name.c_str(), m_sql.c_str(), count, types.data()),
                       "cannot prepare statement", false);
            m_prepared = true;
            m_preparedTypes = types;
        }
        result = PQexecPrepared(conn, m_name.c_str(), count, values.data(), lengths.data(),
                                formats.data(), 0);
    } else {
        result = PQexecParams(conn, m_sql.c_str(), count, types.data(), values.data(),
                              lengths.data(), formats.data(), 0);
    }
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // check throws for every status but these two; a successful result is kept here, not given to
    // check, which would clear it.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        m_db.check(result, "store query failed", mayWrite);
    m_result = result;
    // -1, so the first step moves to row 0.
    m_row = -1;
    m_rows = PQntuples(result);
}

// Runs the statement on the first call, then moves one row per call; once past the last row it
// stays there and keeps returning false.
bool PostgresStatement::step() {
    if (!m_result)
        execute();
    if (m_row < m_rows)
        ++m_row;
    return m_row < m_rows;
}

std::int64_t PostgresStatement::run() {
    StatementUse use(*this);
    if (!m_result)
        execute();
    const char *tuples = PQcmdTuples(m_result);
    // PQcmdTuples gives the affected-row count as text, or an empty string for commands without
    // one, which reads as 0.
    return tuples && *tuples ? std::strtoll(tuples, nullptr, 10) : 0;
}

void PostgresStatement::reset() {
    PQclear(m_result);
    m_result = nullptr;
    m_row = -1;
    m_rows = 0;
    // Bound values are cleared, so the next run needs fresh binds; the server-side prepared
    // statement stays.
    for (Parameter &p : m_parameters)
        p = {};
}

int PostgresStatement::columnCount() const {
    return m_result ? PQnfields(m_result) : 0;
}

// bool counts as an integer and numeric as a number; every other type, dates included, reads as
// text.
ValueKind PostgresStatement::kind(int col) const {
    if (isNull(col))
        return ValueKind::Null;
    switch (PQftype(m_result, col)) {
    case kBool:
    case kInt2:
    case kInt4:
    case kInt8: return ValueKind::Integer;
    case kFloat4:
    case kFloat8:
    case kNumeric: return ValueKind::Number;
    case kBytea: return ValueKind::Blob;
    default: return ValueKind::Text;
    }
}

const char *PostgresStatement::value(int col) const {
    // A read with no current row or an out-of-range column gives nullptr, so it looks like NULL.
    if (!m_result || m_row < 0 || m_row >= m_rows || col < 0 || col >= PQnfields(m_result))
        return nullptr;
    return PQgetisnull(m_result, m_row, col) ? nullptr : PQgetvalue(m_result, m_row, col);
}

bool PostgresStatement::isNull(int col) const {
    return value(col) == nullptr;
}

std::int64_t PostgresStatement::integer(int col) const {
    const char *v = value(col);
    if (!v)
        return 0;
    // PostgreSQL's text form of a bool is 't' or 'f'.
    if (PQftype(m_result, col) == kBool)
        return *v == 't' ? 1 : 0;
    const char *end = v + PQgetlength(m_result, m_row, col);
    std::int64_t n = 0;
    const auto r = std::from_chars(v, end, n);
    // The whole text must parse: "12.7" stops at '.', so it falls back to number(), giving 12.7
    // and then 12; "-12.7" gives -12.
    if (r.ec == std::errc() && r.ptr == end)
        return n;
    // A number with a fraction reads as SQLite reads it: cut towards zero.
    return static_cast<std::int64_t>(number(col));
}

double PostgresStatement::number(int col) const {
    const char *v = value(col);
    if (!v)
        return 0;
    if (PQftype(m_result, col) == kBool)
        return *v == 't' ? 1 : 0;
    double d = 0;
    // If parsing fails, d keeps its 0.
    std::from_chars(v, v + PQgetlength(m_result, m_row, col), d);
    return d;
}

std::string_view PostgresStatement::text(int col) const {
    const char *v = value(col);
    if (!v)
        return {};
    return {v, static_cast<std::size_t>(PQgetlength(m_result, m_row, col))};
}

std::string_view PostgresStatement::blob(int col) const {
    const char *v = value(col);
    if (!v)
        return {};
    // A column that is not bytea is returned as its own text.
    if (PQftype(m_result, col) != kBytea)
        return text(col);
    std::size_t length = 0;
    unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &length);
    if (!bytes)
        throw StoreError("store query failed: unreadable bytes");
    // The decoded copy lives in m_blob, so the view stays valid only until the next blob call on
    // this statement.
    m_blob.assign(reinterpret_cast<const char *>(bytes), length);
    PQfreemem(bytes);
    return m_blob;
}

PostgresDatabase::PostgresDatabase(const std::string &location) : m_location(location) {
    m_conn = PQconnectdb(location.c_str());
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        // The location may carry a password: it is not repeated here.
        std::string message =
            "cannot open the PostgreSQL store: " + (m_conn ? errorText(m_conn) : "no memory");
        // libpq's "no password supplied" does not say where it looked; a password file it
        // ignored for its mode is only a warning on standard error.
        if (m_conn && PQconnectionNeedsPassword(m_conn))
            message += " (the database asks for a password: a line host:port:database:user:"
                       "password in the file PGPASSFILE names or in ~/.pgpass, mode 0600, or "
                       "PGPASSWORD)";
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StoreError(message);
    }
    PQsetNoticeProcessor(m_conn, ignoreNotice, nullptr);
    // All text binds and reads assume UTF-8; a connection that cannot use it is closed.
    if (PQsetClientEncoding(m_conn, "UTF8") != 0) {
        PQfinish(m_conn);
        m_conn = nullptr;
        throw StoreError("the PostgreSQL store does not take UTF-8 text");
    }
    // A kept statement is planned for the values of each run: a generic plan cannot see the
    // search's LIKE patterns and reads every part instead of the trigram indexes.
    exec("SET plan_cache_mode = force_custom_plan");
}

PostgresDatabase::~PostgresDatabase() {
    PQfinish(m_conn);
}

std::unique_ptr<Statement> PostgresDatabase::prepare(std::string_view sql, bool kept) {
    std::string name;
    // Names s1, s2, … are unique on this connection; a statement that is not kept has an empty
    // name and always runs unnamed.
    if (kept)
        name = "s" + std::to_string(++m_statements);
    return std::make_unique<PostgresStatement>(*this, sql, std::move(name));
}

// Takes ownership of result and clears it on every path, including the throwing ones.
void PostgresDatabase::check(PGresult *result, std::string_view what, bool mayHaveWritten) {
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        PQclear(result);
        return;
    }
    std::string message(what);
    message += ": ";
    const char *text = result ? PQresultErrorMessage(result) : nullptr;
    message += text && *text ? std::string(text) : errorText(m_conn);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    PQclear(result);
    // ConnectionLost only when the connection itself is gone; an SQL error on a working connection
    // is a plain StoreError.
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw ConnectionLost(message, mayHaveWritten);
    throw StoreError(message);
}

void PostgresDatabase::exec(std::string_view sql) {
    const std::string text(sql);
    const bool commit = text == "COMMIT";
    bool mayHaveWritten = writesOnItsOwn(text);
    // The ID begin() noted belongs to the transaction this ends.
    std::string transaction;
    // The noted ID is taken out for every transaction command, so it never outlives the
    // transaction it named.
    if (commit || text == "BEGIN" || text == "ROLLBACK")
        transaction = std::exchange(m_transaction, {});
    PGresult *result = PQexec(m_conn, text.c_str());
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
        PQclear(result);
        return;
    }
    // Only a COMMIT on a broken connection is looked up: true counts as success, false means
    // nothing was written, and no answer leaves mayHaveWritten true.
    if (commit && PQstatus(m_conn) != CONNECTION_OK) {
        // The connection broke before the answer to COMMIT came, whether the database had
        // committed or not: the database is asked.
        const std::optional<bool> done =
            transaction.empty() ? std::nullopt : committed(transaction);
        if (done == true) {
            PQclear(result);
            return;
        }
        mayHaveWritten = !done.has_value();
    }
    check(result, "store statement failed", mayHaveWritten);
}

void PostgresDatabase::begin() {
    m_transaction.clear();
    // PQexec returns the result of the last statement, so one row from the SELECT shows that BEGIN
    // succeeded too.
    PGresult *result = PQexec(m_conn, "BEGIN; SELECT pg_current_xact_id()");
    if (result && PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1) {
        m_transaction = PQgetvalue(result, 0, 0);
        PQclear(result);
        return;
    }
    check(result, "cannot begin a transaction", false);
}

bool PostgresDatabase::writesOnItsOwn(std::string_view sql) const {
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    const bool inBlock = status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
    // Inside a transaction only COMMIT makes writes lasting; outside one, any statement except
    // BEGIN and a leading SELECT is counted as a possible write.
    return sql == "COMMIT" || (!inBlock && sql != "BEGIN" && !onlyReads(sql));
}

// The connection of its own is broken, so each attempt opens a new one from the same location,
// every 200 ms for up to 5 s.
std::optional<bool> PostgresDatabase::committed(const std::string &id) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        PGconn *conn = PQconnectdb(m_location.c_str());
        std::string status = "unreachable";
        if (PQstatus(conn) == CONNECTION_OK) {
            const char *values[] = {id.c_str()};
            PGresult *result = PQexecParams(conn, "SELECT pg_xact_status($1::xid8)", 1, nullptr,
                                            values, nullptr, nullptr, 0);
            if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
                status = PQgetisnull(result, 0, 0) ? "" : PQgetvalue(result, 0, 0);
            else
                status.clear();
            PQclear(result);
        }
        PQfinish(conn);
        if (status == "committed")
            return true;
        if (status == "aborted")
            return false;
        // Unreachable while the database restarts, or "in progress" while the transaction's own
        // session is still finishing it: asked again. Anything else cannot be told.
        if ((status != "unreachable" && status != "in progress") ||
            std::chrono::steady_clock::now() + std::chrono::milliseconds(200) > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

bool PostgresDatabase::usable() const {
    // A connection inside a transaction, or one whose transaction failed, counts as unusable;
    // giveBack then closes it instead of keeping it.
    return m_conn && PQstatus(m_conn) == CONNECTION_OK &&
           PQtransactionStatus(m_conn) == PQTRANS_IDLE;
}

bool PostgresDatabase::stillConnected() {
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return false;
    // An idle connection is sent nothing but its end: the error the database sends when it
    // closes it (a shutdown, an administrator's kill), or the close itself. Anything to read
    // means the connection is not worth a call's statement.
    pollfd readable{PQsocket(m_conn), POLLIN, 0};
    // Zero timeout: 0 means nothing to read. A readable socket (1) or a poll error (-1) both give
    // false.
    return ::poll(&readable, 1, 0) == 0;
}

void PostgresDatabase::rollbackQuietly() noexcept {
    m_transaction.clear();
    // The result is discarded, so a failed ROLLBACK on a broken connection throws nothing.
    PQclear(PQexec(m_conn, "ROLLBACK"));
}

} // namespace varnel::store
