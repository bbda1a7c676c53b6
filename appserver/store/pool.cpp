#include "pool.h"

#include "pgschema.h"
#include "postgres.h"
#include "schema.h"
#include "sqlite.h"
#include "store.h"

#include <filesystem>
#include <thread>

namespace varnel::store {

namespace {

// Searches touch many index pages: reading them through a memory map instead of a read call
// per page roughly halves the time of a broad search. FULL sync: an acknowledged order must
// survive a power loss, and in WAL mode only commits pay for it.
void tuneConnection(Database &db) {
    db.exec("PRAGMA synchronous = FULL; PRAGMA mmap_size = 1073741824");
}

std::unique_ptr<SqliteDatabase> openSqlite(const std::string &path) {
    auto db = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    configureConnection(*db);
    return db;
}

// Checks (and brings up to date) an SQLite store file before the first call uses it.
std::unique_ptr<Database> firstSqliteConnection(const std::string &path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw StoreError("store database not found: " + path);
    auto db = openSqlite(path);
    std::int64_t appId = 0, version = 0;
    try {
        appId = db->queryInteger("PRAGMA application_id");
        version = db->queryInteger("PRAGMA user_version");
    } catch (const StoreError &e) {
        throw StoreError(path + " is not a store database (" + e.what() + ")");
    }
    if (appId != kApplicationId || version < 1)
        throw StoreError(path + " is not a store database");
    if (version > kSchemaVersion)
        throw StoreError(path + " has schema version " + std::to_string(version) +
                         ", newer than this server knows (" + std::to_string(kSchemaVersion) +
                         ")");
    if (version < kSchemaVersion)
        migrate(*db);
    if (db->queryText("PRAGMA journal_mode = WAL") != "wal")
        throw StoreError("cannot switch " + path + " to WAL journal mode");
    tuneConnection(*db);
    return db;
}

} // namespace

Statement &Connection::prepared(std::string_view sql) {
    auto found = m_statements.find(sql.data());
    if (found == m_statements.end())
        found = m_statements.emplace(sql.data(), m_db->prepare(sql, true)).first;
    return *found->second;
}

Pool::Pool(std::string location)
    : m_location(std::move(location)),
      m_engine(isPostgresLocation(m_location) ? Engine::PostgreSQL : Engine::SQLite) {
    std::unique_ptr<Database> first;
    if (m_engine == Engine::PostgreSQL) {
        first = std::make_unique<PostgresDatabase>(m_location);
        checkPostgresSchema(*first);
    } else {
        first = firstSqliteConnection(m_location);
    }
    m_idle.push_back(std::make_unique<Connection>(std::move(first)));
    m_open = 1;
}

Pool::Lease Pool::acquire() {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + kConnectionWait;
    std::unique_lock lock(m_mutex);
    while (true) {
        if (m_engine == Engine::PostgreSQL) {
            const auto mayOpen = [this] {
                return m_open < kMaxPostgresConnections && Clock::now() >= m_noOpenBefore;
            };
            while (m_idle.empty() && !mayOpen()) {
                // Woken by a connection given back, or when a new one may be tried.
                const bool refused = m_open < kMaxPostgresConnections;
                const auto until = refused ? std::min(deadline, m_noOpenBefore) : deadline;
                m_released.wait_until(lock, until);
                if (Clock::now() >= deadline && m_idle.empty() && !mayOpen())
                    throw StoreUnavailable(refused ? m_refusal
                                                   : "no database connection free within " +
                                                         std::to_string(kConnectionWait.count()) +
                                                         " s");
            }
        }
        if (!m_idle.empty()) {
            auto conn = std::move(m_idle.back());
            m_idle.pop_back();
            if (conn->db().stillConnected())
                return Lease(*this, std::move(conn));
            // Closed by the database while idle (a restart closes them all): replaced below.
            --m_open;
            lock.unlock();
            conn.reset();
            lock.lock();
            continue;
        }
        ++m_open;
        lock.unlock();
        try {
            return Lease(*this, open());
        } catch (const StoreError &e) {
            lock.lock();
            --m_open;
            m_released.notify_one();
            if (m_engine != Engine::PostgreSQL)
                throw;
            // Refused (the database down, restarting, or out of connections): tried again
            // after kRetryInterval, or sooner with a connection another call gives back.
            m_refusal = e.what();
            m_noOpenBefore = Clock::now() + kRetryInterval;
            if (m_noOpenBefore > deadline)
                throw StoreUnavailable(m_refusal);
        } catch (...) {
            lock.lock();
            --m_open;
            m_released.notify_one();
            throw;
        }
    }
}

bool Pool::answers() {
    try {
        auto conn = acquire();
        conn.db().exec("SELECT 1");
        return true;
    } catch (const StoreError &) {
        return false;
    }
}

std::unique_ptr<Connection> Pool::open() const {
    if (m_engine == Engine::PostgreSQL)
        return std::make_unique<Connection>(std::make_unique<PostgresDatabase>(m_location));
    auto db = openSqlite(m_location);
    tuneConnection(*db);
    return std::make_unique<Connection>(std::move(db));
}

void Pool::giveBack(std::unique_ptr<Connection> conn) {
    if (!conn)
        return;
    std::lock_guard lock(m_mutex);
    // A broken connection, or one left inside a transaction, is closed rather than reused.
    if (m_idle.size() < kMaxIdle && conn->db().usable()) {
        m_idle.push_back(std::move(conn));
    } else {
        --m_open;
        conn.reset();
    }
    m_released.notify_one();
}

} // namespace varnel::store
