#pragma once

#include "appserver/store/sqlite.h"
#include "support/testengine.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace varnel::store::testing {

// A directory of its own under the system temp directory, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string file(const std::string &name) const { return (m_path / name).string(); }

  private:
    std::filesystem::path m_path;
};

inline constexpr std::size_t kDemoParts = 2000;

// A demo store of kDemoParts parts, seed 1, made once per test process, on the test engine
// (see support/testengine.h). Tests that write take a copy.
const std::string &sharedDemoDatabase();
std::string copyOfDemoDatabase(const TempDir &dir, const std::string &name);

// Direct access for checking what the store wrote, on either engine; read-only on SQLite
// unless `writable`.
class RawDb {
  public:
    explicit RawDb(const std::string &location, bool writable = false);
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    // The SQLite connection, for tests of what only SQLite has.
    sqlite3 *handle() const;
    // Every row of a query, each cell as text with its kind ("i:1", "f:0.5", "t:ABC", "n").
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;
    long long integer(const std::string &sql) const;
    void exec(const std::string &sql) const;

  private:
    std::unique_ptr<Database> m_db;
};

// A moment given in local time, as the store writes its times.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour,
                                                int minute, int second);

// Gives a database the users of schema 3 back: plain passwords (empty, but for the named
// users) instead of hashes, no sessions table and none of the later tables. The schema
// version is left to the caller.
void backToPlainPasswords(const RawDb &db,
                          const std::vector<std::pair<std::string, std::string>> &passwords = {});

} // namespace varnel::store::testing
