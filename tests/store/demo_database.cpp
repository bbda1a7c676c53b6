/*
 * Test helpers around the store: per-process temporary directories, one demo store built on first
 * use and shared by the whole test process, per-test copies of it, a raw connection that reads
 * query results back as tagged text, a local-time builder, and steps that strip a SQLite store
 * back to older table layouts. copyOfDemoDatabase goes through sharedDemoDatabase on SQLite, so
 * the shared store is built before any copy of it. RawDb wraps whichever engine the location
 * names, but handle() and backToPlainPasswords work only on SQLite.
 */
#include "demo_database.h"

#include "appserver/store/store.h"

#include "appserver/store/postgres.h"

#include <atomic>
#include <charconv>
#include <ctime>
#include <stdexcept>
#include <unistd.h>

namespace varnel::store::testing {

TempDir::TempDir() {
    // The counter and the process id together keep two directories apart, whether they are made in
    // one process or in processes running side by side, e.g. store_tests_4711_0 then
    // store_tests_4711_1.
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("store_tests_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    // The error_code form of remove_all keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

const std::string &sharedDemoDatabase() {
    // Both statics are built once, on the first call, and live until the process exits; dir is
    // built first, so it is destroyed after location and the store file goes with it then.
    static TempDir dir;
    static const std::string location = test::makeDemoStore(dir.file("demo.db"), kDemoParts);
    return location;
}

std::string copyOfDemoDatabase(const TempDir &dir, const std::string &name) {
    // On other engines makeDemoStore builds a new demo store instead of copying a file, so each
    // call still hands the test a store of its own.
    if (test::testEngine() != Engine::SQLite)
        return test::makeDemoStore({}, kDemoParts);
    const std::string target = dir.file(name);
    // copy_file with its default options throws if target already exists, so each name can be used
    // once per directory.
    std::filesystem::copy_file(sharedDemoDatabase(), target);
    return target;
}

RawDb::RawDb(const std::string &location, bool writable) {
    // The location alone picks the engine; writable matters only for SQLite, which is opened
    // read-only unless writable is set.
    if (isPostgresLocation(location))
        m_db = std::make_unique<PostgresDatabase>(location);
    else
        m_db = std::make_unique<SqliteDatabase>(location, writable ? SQLITE_OPEN_READWRITE
                                                                   : SQLITE_OPEN_READONLY);
}

sqlite3 *RawDb::handle() const {
    // Only an SqliteDatabase has a raw connection, so a RawDb on Postgres throws here.
    auto *sqlite = dynamic_cast<SqliteDatabase *>(m_db.get());
    if (!sqlite)
        throw std::runtime_error("not an SQLite store");
    return sqlite->handle();
}

std::vector<std::vector<std::string>> RawDb::rows(const std::string &sql) const {
    const auto st = m_db->prepare(sql);
    std::vector<std::vector<std::string>> out;
    // step() advances one row at a time until it reports no more; the column count is asked on
    // each pass, so queries of any width work.
    while (st->step()) {
        auto &row = out.emplace_back();
        for (int c = 0; c < st->columnCount(); ++c) {
            switch (st->kind(c)) {
            case ValueKind::Null: row.push_back("n"); break;
            case ValueKind::Integer: row.push_back("i:" + std::to_string(st->integer(c))); break;
            case ValueKind::Number: {
                char text[32];
                // to_chars without a format gives the shortest text that reads back to the same
                // double, so 0.5 becomes "f:0.5"; 32 characters hold any double.
                const auto r = std::to_chars(text, text + sizeof text, st->number(c));
                row.push_back("f:" + std::string(text, r.ptr));
                break;
            }
            case ValueKind::Text: row.push_back("t:" + std::string(st->text(c))); break;
            // Blob bytes are kept unchanged after the "b:" tag.
            case ValueKind::Blob: row.push_back("b:" + std::string(st->blob(c))); break;
            }
        }
    }
    return out;
}

long long RawDb::integer(const std::string &sql) const {
    const auto r = rows(sql);
    // Only an integer-tagged first cell passes: an empty result, a NULL such as max() over no
    // rows, or a text cell throws; "i:42" yields 42.
    if (r.empty() || r[0].empty() || r[0][0].rfind("i:", 0) != 0)
        throw std::runtime_error("no integer from " + sql);
    return std::stoll(r[0][0].substr(2));
}

void RawDb::exec(const std::string &sql) const {
    m_db->exec(sql);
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

namespace {

// The account documents came with schema 5. A store taken further back may have dropped the
// orders' tables already or be taken back in two steps, so each table goes if it is there.
void dropAccountDocuments(const RawDb &db) {
    // Foreign keys are turned off so the tables can go whatever references lie between them;
    // dependents are dropped before invoices and account_documents.
    db.exec("PRAGMA foreign_keys = OFF; DROP TABLE IF EXISTS card_payments; "
            "DROP TABLE IF EXISTS collection_items; DROP TABLE IF EXISTS invoice_lines; "
            "DROP TABLE IF EXISTS invoices; DROP TABLE IF EXISTS account_documents");
}

// The sign-in failures came with schema 6, the request keys with 7.
void dropTablesSinceSix(const RawDb &db) {
    db.exec("DROP TABLE IF EXISTS sign_in_failures; DROP TABLE IF EXISTS request_keys");
}

} // namespace

void withoutSchemaFive(const RawDb &db) {
    // Tables from schema 6 on go first, then the two schema-5 columns, then the account documents.
    dropTablesSinceSix(db);
    db.exec("ALTER TABLE order_lines DROP COLUMN first_price_cents; "
            "ALTER TABLE orders DROP COLUMN salesperson_note");
    dropAccountDocuments(db);
}

void backToPlainPasswords(const RawDb &db,
                          const std::vector<std::pair<std::string, std::string>> &passwords) {
    dropTablesSinceSix(db);
    dropAccountDocuments(db);
    // The new column defaults to '', which stays the password of every user not named in
    // passwords.
    db.exec("PRAGMA foreign_keys = OFF; DROP TABLE sessions; "
            "ALTER TABLE users ADD COLUMN password TEXT NOT NULL DEFAULT ''; "
            "ALTER TABLE users DROP COLUMN password_hash");
    for (const auto &[name, password] : passwords) {
        sqlite3_stmt *st = nullptr;
        // The statement is prepared once per user; through handle() this step works only on
        // SQLite.
        sqlite3_prepare_v2(db.handle(), "UPDATE users SET password = ?2 WHERE name = ?1", -1,
                           &st, nullptr);
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the strings need not outlive the bind.
        sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, password.c_str(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        // Exactly one changed row is required, so a name that matches no user, or more than one
        // user, throws.
        if (rc != SQLITE_DONE || sqlite3_changes(db.handle()) != 1)
            throw std::runtime_error("cannot set the plain password of " + name);
    }
}

} // namespace varnel::store::testing
