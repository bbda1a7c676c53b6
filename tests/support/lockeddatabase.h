#pragma once

// A write transaction held open on a SQLite store from outside the server: the server's
// writers wait on SQLite's busy timeout, on whatever thread runs them.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace varnel::test {

class LockedDatabase {
public:
    explicit LockedDatabase(const std::string &path) {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK ||
            sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot lock the database");
    }
    ~LockedDatabase() { release(); }
    // Rolls back and lets the writers go on.
    void release() {
        if (!m_db)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    LockedDatabase(const LockedDatabase &) = delete;
    LockedDatabase &operator=(const LockedDatabase &) = delete;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace varnel::test
