#pragma once

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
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

// A demo database of kDemoParts parts, seed 1, made once per test process. Tests that write
// take a copy.
const std::string &sharedDemoDatabase();
std::string copyOfDemoDatabase(const TempDir &dir, const std::string &name);

// Direct, read-only access for checking what the store wrote.
class RawDb {
  public:
    explicit RawDb(const std::string &path, bool writable = false);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;
    sqlite3 *handle() const { return m_db; }
    // Every row of a query, each cell as text with its storage class ("i:1", "t:ABC", "n").
    std::vector<std::vector<std::string>> rows(const std::string &sql) const;
    long long integer(const std::string &sql) const;
    void exec(const std::string &sql) const;

  private:
    sqlite3 *m_db = nullptr;
};

// A moment given in local time, as the store writes its times.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour,
                                                int minute, int second);

// Gives a database the users of schema 3 back: plain passwords (empty, but for the named
// users) instead of hashes, and no sessions table. The schema version is left to the caller.
void backToPlainPasswords(const RawDb &db,
                          const std::vector<std::pair<std::string, std::string>> &passwords = {});

} // namespace varnel::store::testing
