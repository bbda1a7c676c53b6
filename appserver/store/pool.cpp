#include "pool.h"

#include "schema.h"
#include "store.h"

#include <filesystem>

namespace varnel::store {

namespace {

// Searches touch many index pages: reading them through a memory map instead of a read call
// per page roughly halves the time of a broad search. FULL sync: an acknowledged order must
// survive a power loss, and in WAL mode only commits pay for it.
void tuneConnection(Database &db) {
    db.exec("PRAGMA synchronous = FULL; PRAGMA mmap_size = 1073741824");
}

} // namespace

Statement &Connection::prepared(std::string_view sql) {
    auto found = m_statements.find(sql.data());
    if (found == m_statements.end())
        found = m_statements.emplace(sql.data(), Statement(m_db.handle(), sql)).first;
    return found->second;
}

Pool::Pool(std::string path) : m_path(std::move(path)) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_path, ec))
        throw StoreError("store database not found: " + m_path);

    Database db(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    configureConnection(db);
    std::int64_t appId = 0, version = 0;
    try {
        appId = db.queryInteger("PRAGMA application_id");
        version = db.queryInteger("PRAGMA user_version");
    } catch (const StoreError &e) {
        throw StoreError(m_path + " is not a store database (" + e.what() + ")");
    }
    if (appId != kApplicationId || version < 1)
        throw StoreError(m_path + " is not a store database");
    if (version > kSchemaVersion)
        throw StoreError(m_path + " has schema version " + std::to_string(version) +
                         ", newer than this server knows (" + std::to_string(kSchemaVersion) +
                         ")");
    if (version < kSchemaVersion)
        migrate(db);
    if (db.queryText("PRAGMA journal_mode = WAL") != "wal")
        throw StoreError("cannot switch " + m_path + " to WAL journal mode");
    tuneConnection(db);
    m_idle.push_back(std::make_unique<Connection>(std::move(db)));
}

Pool::Lease Pool::acquire() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            auto conn = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(conn));
        }
    }
    return Lease(*this, open());
}

std::unique_ptr<Connection> Pool::open() const {
    Database db(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    configureConnection(db);
    tuneConnection(db);
    return std::make_unique<Connection>(std::move(db));
}

void Pool::giveBack(std::unique_ptr<Connection> conn) {
    if (!conn)
        return;
    std::lock_guard lock(m_mutex);
    if (m_idle.size() < kMaxIdle)
        m_idle.push_back(std::move(conn));
}

} // namespace varnel::store
