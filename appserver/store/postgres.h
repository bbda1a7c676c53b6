#pragma once

// The store's engine over libpq. Statements the pool keeps are prepared once per connection;
// results come back as text, which for float8 is the shortest text that reads back to the
// same double, so numbers cross without loss.

#include "engine.h"

#include <libpq-fe.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

class PostgresDatabase;

class PostgresStatement final : public Statement {
  public:
    PostgresStatement(PostgresDatabase &db, std::string_view sql, std::string name);
    PostgresStatement(const PostgresStatement &) = delete;
    PostgresStatement &operator=(const PostgresStatement &) = delete;
    ~PostgresStatement() override;

    using Statement::bind;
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
    struct Parameter {
        bool set = false;
        bool null = true;
        Oid type = 0; // 0: the server infers it from where the parameter stands
        bool binary = false;
        std::string value;
    };

    Parameter &parameter(int index);
    void execute();
    const char *value(int col) const;

    PostgresDatabase &m_db;
    std::string m_sql;
    std::string m_name; // empty: parsed at every run
    std::vector<Oid> m_preparedTypes;
    bool m_prepared = false;
    std::vector<Parameter> m_parameters;
    PGresult *m_result = nullptr;
    int m_row = -1;
    int m_rows = 0;
    mutable std::string m_blob;
};

class PostgresDatabase final : public Database {
  public:
    // `location` is a libpq connection URI ("postgresql://user@host:port/database").
    explicit PostgresDatabase(const std::string &location);
    PostgresDatabase(const PostgresDatabase &) = delete;
    PostgresDatabase &operator=(const PostgresDatabase &) = delete;
    ~PostgresDatabase() override;

    PGconn *handle() const { return m_conn; }

    Engine engine() const override { return Engine::PostgreSQL; }
    std::unique_ptr<Statement> prepare(std::string_view sql, bool kept = false) override;
    void exec(std::string_view sql) override;
    bool usable() const override;
    bool stillConnected() override;
    // Also notes the transaction's ID, by which a COMMIT whose answer is lost is looked up.
    void begin() override;
    void rollbackQuietly() noexcept override;

    // Whether `sql`, about to run, may write something that stays if the connection breaks
    // under it: not a read, and not inside a transaction block (whose transaction ends with
    // its connection; its COMMIT is looked up instead).
    bool writesOnItsOwn(std::string_view sql) const;
    // Throws StoreError for a result that is not a success, and clears it; ConnectionLost when
    // the connection broke.
    void check(PGresult *result, std::string_view what, bool mayHaveWritten);

  private:
    // Whether the transaction `id` committed, asked on a new connection while the database
    // comes back (up to 5 s); nullopt when it cannot be told.
    std::optional<bool> committed(const std::string &id) const;

    std::string m_location;
    PGconn *m_conn = nullptr;
    int m_statements = 0;
    std::string m_transaction; // the ID of the transaction begin() opened; empty outside one
};

// SQL with SQLite's numbered parameters (?1, ?2 …, or ? counted from 1) written the
// PostgreSQL way ($1, $2 …); quoted text and comments are left alone.
std::string postgresParameters(std::string_view sql, int *count = nullptr);

} // namespace varnel::store
