/*
 * Wraps the SQLite C API behind the store's Database and Statement interfaces. SqliteDatabase
 * opens a file, runs plain SQL and hands out prepared statements. Each SqliteStatement owns one
 * prepared statement that is bound, stepped and read, then reset for reuse. Every failing SQLite
 * result code becomes a StoreError that carries SQLite's message.
 */
#include "sqlite.h"

#include "store.h"

#include <utility>

namespace varnel::store {

namespace {
// Prefers the connection's own message, which is more specific; without a handle, falls back to
// the generic text for the code.
[[noreturn]] void throwSqlite(sqlite3 *db, int rc, std::string_view what) {
    std::string message(what);
    message += ": ";
    message += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw StoreError(message);
}
} // namespace

// The length is passed, so the SQL need not be NUL-terminated. The persistent flag tells SQLite
// the statement will be reused many times.
SqliteStatement::SqliteStatement(sqlite3 *db, std::string_view sql) {
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throwSqlite(db, rc, "cannot prepare statement");
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_stmt);
}

void SqliteStatement::fail(int rc) const {
    throwSqlite(sqlite3_db_handle(m_stmt), rc, "store query failed");
}

Statement &SqliteStatement::bind(int index, std::int64_t value) {
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &SqliteStatement::bind(int index, double value) {
    if (const int rc = sqlite3_bind_double(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &SqliteStatement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT: callers pass temporaries, so SQLite keeps its own copy.
    const int rc = sqlite3_bind_text64(m_stmt, index, value.data(), value.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &SqliteStatement::bindNull(int index) {
    if (const int rc = sqlite3_bind_null(m_stmt, index); rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement &SqliteStatement::bindBlob(int index, std::string_view bytes) {
    if (const int rc = sqlite3_bind_blob64(m_stmt, index, bytes.data(), bytes.size(),
                                           SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        fail(rc);
    return *this;
}

// Any code other than a row or the end throws. fail never returns, so no value is needed after it.
bool SqliteStatement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

// Steps to completion and discards any rows. The count is SQLite's tally of rows changed by the
// most recent INSERT, UPDATE or DELETE on this connection.
std::int64_t SqliteStatement::run() {
    StatementUse use(*this);
    while (step()) {
    }
    return sqlite3_changes64(sqlite3_db_handle(m_stmt));
}

// Clearing the bindings makes every parameter NULL for the next use, so no value leaks from one
// call into another.
void SqliteStatement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const {
    return sqlite3_column_count(m_stmt);
}

ValueKind SqliteStatement::kind(int col) const {
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER: return ValueKind::Integer;
    case SQLITE_FLOAT: return ValueKind::Number;
    case SQLITE_TEXT: return ValueKind::Text;
    case SQLITE_BLOB: return ValueKind::Blob;
    default: return ValueKind::Null;
    }
}

bool SqliteStatement::isNull(int col) const {
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

std::int64_t SqliteStatement::integer(int col) const {
    return sqlite3_column_int64(m_stmt, col);
}

double SqliteStatement::number(int col) const {
    return sqlite3_column_double(m_stmt, col);
}

// A NULL column gives an empty view. The byte count is read after the text pointer, so it measures
// the UTF-8 form. The view lasts only until the next step or reset.
std::string_view SqliteStatement::text(int col) const {
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
    if (!p)
        return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))};
}

// A zero-length blob also comes back as a null pointer, so it too gives an empty view.
std::string_view SqliteStatement::blob(int col) const {
    const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, col));
    if (!p)
        return {};
    return {p, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))};
}

// sqlite3_open_v2 can return a handle even when it fails. The message is taken from that handle,
// then the handle is closed and cleared before throwing. Extended result codes make later error
// messages more specific.
SqliteDatabase::SqliteDatabase(const std::string &path, int flags) {
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = "cannot open store database " + path + ": " +
                              (m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
}

// close_v2 accepts a null handle. It defers the real close while statements are still unfinalized.
SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

// Copied into a string for its NUL terminator. sqlite3_exec runs every statement in the text, so
// several separated by semicolons work.
void SqliteDatabase::exec(std::string_view sql) {
    char *error = nullptr;
    const std::string text(sql);
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = "store statement failed: ";
        message += error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw StoreError(message);
    }
}

std::unique_ptr<Statement> SqliteDatabase::prepare(std::string_view sql, bool) {
    return std::make_unique<SqliteStatement>(m_db, sql);
}

// The result is ignored so that cleanup paths can call this even when no transaction is open.
void SqliteDatabase::rollbackQuietly() noexcept {
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace varnel::store
