#pragma once

// Thin RAII over the SQLite C API, for the store's own use.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::store {

class Statement {
  public:
    Statement() = default;
    Statement(sqlite3 *db, std::string_view sql);
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view value);
    Statement &bind(int index, const char *value) { return bind(index, std::string_view(value)); }
    Statement &bindNull(int index);
    Statement &bindBlob(int index, std::string_view bytes);

    // True while a row is available.
    bool step();
    // Runs a statement that returns no rows, then resets it for the next use.
    void run();
    // Ends the current run and forgets the bindings, so the statement holds no read lock.
    void reset();

    bool isNull(int col) const;
    std::int64_t integer(int col) const;
    double number(int col) const;
    std::string_view text(int col) const;
    std::string_view blob(int col) const;

    sqlite3_stmt *handle() const { return m_stmt; }

  private:
    [[noreturn]] void fail(int rc) const;

    sqlite3_stmt *m_stmt = nullptr;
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

class Database {
  public:
    Database(const std::string &path, int flags);
    Database(Database &&other) noexcept;
    Database &operator=(Database &&) = delete;
    Database(const Database &) = delete;
    ~Database();

    sqlite3 *handle() const { return m_db; }
    void exec(std::string_view sql);
    std::int64_t queryInteger(std::string_view sql);
    std::string queryText(std::string_view sql);

  private:
    sqlite3 *m_db = nullptr;
};

// BEGIN IMMEDIATE … COMMIT, rolled back when left by an exception.
class Transaction {
  public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

  private:
    Database &m_db;
    bool m_open = true;
};

} // namespace varnel::store
