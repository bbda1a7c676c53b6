#pragma once

// The store's database connections, shared by every subject store. A call borrows a connection
// for its duration; statements are prepared once per connection and kept.

#include "engine.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnel::store {

// One connection with its prepared statements; used by one thread at a time.
class Connection {
  public:
    explicit Connection(std::unique_ptr<Database> db) : m_db(std::move(db)) {}

    Database &db() { return *m_db; }
    // The prepared statement for `sql`, which must have static storage (a literal or a string
    // built once): statements are kept by the address of their text.
    Statement &prepared(std::string_view sql);

  private:
    std::unique_ptr<Database> m_db;
    std::unordered_map<const char *, std::unique_ptr<Statement>> m_statements;
};

// Idle connections are kept for reuse; a call that finds none opens another (idle ones past
// kMaxIdle close). SQLite connections cost a file handle, so their number follows the calls
// running at once, which the server's worker pool bounds. A PostgreSQL connection is a server
// process: at most kMaxPostgresConnections are open per pool, and a call past them waits.
// An idle PostgreSQL connection the database has closed is replaced before use. When the
// database refuses a new connection (down, restarting, out of max_connections), no call of the
// pool tries another for kRetryInterval; calls meanwhile wait for a connection another call
// gives back. A call that gets no connection within kConnectionWait fails with
// StoreUnavailable.
class Pool {
  public:
    static constexpr std::size_t kMaxIdle = 16;
    static constexpr std::size_t kMaxPostgresConnections = 16;
    static constexpr std::chrono::seconds kConnectionWait{5};
    static constexpr std::chrono::milliseconds kRetryInterval{200};

    class Lease {
      public:
        Lease(Pool &pool, std::unique_ptr<Connection> conn)
            : m_pool(pool), m_conn(std::move(conn)) {}
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        ~Lease() { m_pool.giveBack(std::move(m_conn)); }
        Connection *operator->() { return m_conn.get(); }
        Database &db() { return m_conn->db(); }

      private:
        Pool &m_pool;
        std::unique_ptr<Connection> m_conn;
    };

    // Opens an existing store: an SQLite file or a PostgreSQL database (see
    // isPostgresLocation). Throws StoreError when it is missing, is not a store, or has a
    // schema newer than this build knows. An older SQLite schema is migrated.
    explicit Pool(std::string location);

    Lease acquire();
    // Whether the database answers a trivial query within kConnectionWait.
    bool answers();
    const std::string &location() const { return m_location; }
    Engine engine() const { return m_engine; }

  private:
    std::unique_ptr<Connection> open() const;
    void giveBack(std::unique_ptr<Connection> conn);

    std::string m_location;
    Engine m_engine;
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::vector<std::unique_ptr<Connection>> m_idle; // guarded by m_mutex
    std::size_t m_open = 0;                           // guarded by m_mutex
    // After the database refused a connection: none is tried before this, and why it refused.
    std::chrono::steady_clock::time_point m_noOpenBefore; // guarded by m_mutex
    std::string m_refusal;                                // guarded by m_mutex
};

} // namespace varnel::store
