#pragma once

// What the subject stores need of a database engine: statements with numbered parameters
// (?1, ?2 … in the SQL text), rows read one at a time, and transactions. SQLite (sqlite.h) and
// PostgreSQL (postgres.h) implement it; SQL that only one of them understands is chosen by
// engine() at the few places that need it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::store {

enum class Engine { SQLite, PostgreSQL };

// The kind of a result value as the engine holds it.
enum class ValueKind { Null, Integer, Number, Text, Blob };

class Statement {
  public:
    virtual ~Statement() = default;

    virtual Statement &bind(int index, std::int64_t value) = 0;
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    virtual Statement &bind(int index, double value) = 0;
    virtual Statement &bind(int index, std::string_view value) = 0;
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    virtual Statement &bindNull(int index) = 0;
    virtual Statement &bindBlob(int index, std::string_view bytes) = 0;

    // True while a row is available.
    virtual bool step() = 0;
    // Runs a statement that returns no rows, then resets it for the next use; returns the
    // number of rows it inserted, changed or deleted.
    virtual std::int64_t run() = 0;
    // Ends the current run and forgets the bindings, so the statement holds no read lock.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual ValueKind kind(int col) const = 0;
    virtual bool isNull(int col) const = 0;
    virtual std::int64_t integer(int col) const = 0;
    virtual double number(int col) const = 0;
    virtual std::string_view text(int col) const = 0;
    virtual std::string_view blob(int col) const = 0;
};

// Resets a statement when the scope that uses it ends, also by an exception.
class StatementUse {
  public:
    explicit StatementUse(Statement &stmt) : m_stmt(stmt) {}
    ~StatementUse() { m_stmt.reset(); }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    Statement *operator->() { return &m_stmt; }
    Statement &operator*() { return m_stmt; }

  private:
    Statement &m_stmt;
};

// One connection; used by one thread at a time.
class Database {
  public:
    virtual ~Database() = default;

    virtual Engine engine() const = 0;
    // A statement for one use or a few; `kept` ones may be prepared once on the server and
    // reused, which the connection pool does for the statements every call runs.
    virtual std::unique_ptr<Statement> prepare(std::string_view sql, bool kept = false) = 0;
    // Runs one or more statements without parameters.
    virtual void exec(std::string_view sql) = 0;
    // False once the connection is broken and must not go back to a pool.
    virtual bool usable() const { return true; }
    // Reads what the database sent while the connection sat idle: false when it has closed
    // the connection since (a restart, an administrator's kill).
    virtual bool stillConnected() { return true; }

    // Starts a write transaction: SQLite takes the write lock at once, so two writers never
    // deadlock on upgrading a read lock.
    virtual void begin() = 0;
    virtual void rollbackQuietly() noexcept = 0;

    std::int64_t queryInteger(std::string_view sql);
    std::string queryText(std::string_view sql);
};

// begin() … COMMIT, rolled back when left by an exception.
class Transaction {
  public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction() {
        if (m_open)
            m_db.rollbackQuietly();
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    // Also claims the request key of the request this thread serves, in this transaction
    // (requestkeys.h).
    void commit();

  private:
    Database &m_db;
    bool m_open = true;
};

// "postgresql://…" or "postgres://…" names a PostgreSQL database; anything else is the path of
// an SQLite file.
bool isPostgresLocation(std::string_view location);

} // namespace varnel::store
