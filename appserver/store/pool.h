#pragma once

// The store's SQLite connections, shared by every subject store. A call borrows a connection
// for its duration; statements are prepared once per connection and kept.

#include "sqlite.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnel::store {

// One connection with its prepared statements; used by one thread at a time.
class Connection {
  public:
    explicit Connection(Database db) : m_db(std::move(db)) {}

    Database &db() { return m_db; }
    // The prepared statement for `sql`, which must have static storage (a literal or a string
    // built once): statements are kept by the address of their text.
    Statement &prepared(std::string_view sql);

  private:
    Database m_db;
    std::unordered_map<const char *, Statement> m_statements;
};

// Idle connections are kept for reuse; a call that finds none opens another, so there are as
// many connections as calls ever ran at once (idle ones past kMaxIdle close). The number of
// calls running at once is bounded by the server's worker pool, not here.
class Pool {
  public:
    static constexpr std::size_t kMaxIdle = 16;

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

    // Opens an existing store database; throws StoreError when the file is missing, is not a
    // store database, or has a schema newer than this build knows. An older schema is migrated.
    explicit Pool(std::string path);

    Lease acquire();
    const std::string &path() const { return m_path; }

  private:
    std::unique_ptr<Connection> open() const;
    void giveBack(std::unique_ptr<Connection> conn);

    std::string m_path;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Connection>> m_idle; // guarded by m_mutex
};

} // namespace varnel::store
