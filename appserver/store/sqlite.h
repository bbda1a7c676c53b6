/*
 * Declares the SQLite implementations of the store's Statement and Database interfaces. Each owns
 * one raw SQLite handle and frees it in its destructor. Copying is deleted so each handle has
 * exactly one owner.
 */
#pragma once

// The store's engine over the SQLite C API. The demo data builder and the SQLite schema use
// these types directly.

#include "engine.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::store {

class SqliteStatement final : public Statement {
  public:
    SqliteStatement(sqlite3 *db, std::string_view sql);
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    ~SqliteStatement() override;

    using Statement::bind;
    // The using-declaration above keeps the base class's other bind overloads visible, since these
    // overrides would otherwise hide them.
    Statement &bind(int index, std::int64_t value) override;
    Statement &bind(int index, double value) override;
    Statement &bind(int index, std::string_view value) override;
    Statement &bindNull(int index) override;
    Statement &bindBlob(int index, std::string_view bytes) override;

    bool step() override;
    std::int64_t run() override;
    void reset() override;

    int columnCount() const override;
    ValueKind kind(int col) const override;
    bool isNull(int col) const override;
    std::int64_t integer(int col) const override;
    double number(int col) const override;
    std::string_view text(int col) const override;
    std::string_view blob(int col) const override;

  private:
    [[noreturn]] void fail(int rc) const;

    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteDatabase final : public Database {
  public:
    SqliteDatabase(const std::string &path, int flags);
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    ~SqliteDatabase() override;

    // Gives direct C API calls the raw handle; ownership stays with this object.
    sqlite3 *handle() const { return m_db; }

    Engine engine() const override { return Engine::SQLite; }
    std::unique_ptr<Statement> prepare(std::string_view sql, bool kept = false) override;
    void exec(std::string_view sql) override;
    // IMMEDIATE takes the write lock when the transaction starts, so a competing writer is refused
    // at begin rather than partway through.
    void begin() override { exec("BEGIN IMMEDIATE"); }
    void rollbackQuietly() noexcept override;

  private:
    sqlite3 *m_db = nullptr;
};

} // namespace varnel::store
