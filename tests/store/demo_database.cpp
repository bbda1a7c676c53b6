#include "demo_database.h"

#include "appserver/store/store.h"

#include <atomic>
#include <ctime>
#include <stdexcept>
#include <unistd.h>

namespace varnel::store::testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("store_tests_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

const std::string &sharedDemoDatabase() {
    static TempDir dir;
    static const std::string path = [] {
        std::string p = dir.file("demo.db");
        createDemoDatabase(p, kDemoParts, 1);
        return p;
    }();
    return path;
}

std::string copyOfDemoDatabase(const TempDir &dir, const std::string &name) {
    const std::string target = dir.file(name);
    std::filesystem::copy_file(sharedDemoDatabase(), target);
    return target;
}

RawDb::RawDb(const std::string &path, bool writable) {
    const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
}

RawDb::~RawDb() {
    sqlite3_close(m_db);
}

std::vector<std::vector<std::string>> RawDb::rows(const std::string &sql) const {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        auto &row = out.emplace_back();
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                row.push_back("n");
                break;
            case SQLITE_INTEGER:
                row.push_back(std::string("i:") + text);
                break;
            case SQLITE_FLOAT:
                row.push_back(std::string("f:") + text);
                break;
            default:
                row.push_back(std::string("t:") + (text ? text : ""));
                break;
            }
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(m_db));
    return out;
}

long long RawDb::integer(const std::string &sql) const {
    const auto r = rows(sql);
    if (r.empty() || r[0].empty() || r[0][0].rfind("i:", 0) != 0)
        throw std::runtime_error("no integer from " + sql);
    return std::stoll(r[0][0].substr(2));
}

void RawDb::exec(const std::string &sql) const {
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "exec failed";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour,
                                                int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

void backToPlainPasswords(const RawDb &db,
                          const std::vector<std::pair<std::string, std::string>> &passwords) {
    db.exec("PRAGMA foreign_keys = OFF; DROP TABLE sessions; "
            "ALTER TABLE users ADD COLUMN password TEXT NOT NULL DEFAULT ''; "
            "ALTER TABLE users DROP COLUMN password_hash");
    for (const auto &[name, password] : passwords) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db.handle(), "UPDATE users SET password = ?2 WHERE name = ?1", -1,
                           &st, nullptr);
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, password.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE || sqlite3_changes(db.handle()) != 1)
            throw std::runtime_error("cannot set the plain password of " + name);
    }
}

} // namespace varnel::store::testing
