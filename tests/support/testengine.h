#pragma once

// The engine the store and server tests run on. By default SQLite files; with
// VARNEL_TEST_ENGINE=postgresql, databases in the PostgreSQL cluster whose admin location
// VARNEL_TEST_POSTGRES gives (scripts/test starts one with scripts/pgcluster). The same test
// code runs on both; a test of SQLite's own file format skips itself on PostgreSQL.

#include "appserver/store/copy.h"
#include "appserver/store/engine.h"
#include "appserver/store/postgres.h"
#include "appserver/store/store.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace varnel::test {

inline store::Engine testEngine() {
    const char *engine = std::getenv("VARNEL_TEST_ENGINE");
    if (!engine || std::string(engine).empty() || std::string(engine) == "sqlite")
        return store::Engine::SQLite;
    if (std::string(engine) == "postgresql")
        return store::Engine::PostgreSQL;
    throw std::runtime_error("VARNEL_TEST_ENGINE is sqlite or postgresql, not " +
                             std::string(engine));
}

// A pristine SQLite demo store of `parts` parts, seed 1, made once per build of this test
// program and shared by all its processes (ctest runs each test case as a process of its own):
// making one costs about a second of CPU, several under a sanitizer; copying it, milliseconds.
// It lives in the build folder, named after the program and its modification time, so that a
// program built again makes its own.
inline std::string sharedSqliteDemoStore(std::size_t parts) {
    namespace fs = std::filesystem;
    const fs::path program = fs::read_symlink("/proc/self/exe");
    const fs::path folder = program.parent_path().parent_path() / "test-demo-stores";
    fs::create_directories(folder);
    const fs::path made =
        folder / (program.filename().string() + "-" +
                  std::to_string(fs::last_write_time(program).time_since_epoch().count()) + "-" +
                  std::to_string(parts) + ".db");
    const int lock = ::open((made.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock " + made.string() + ".lock");
    try {
        if (!fs::exists(made)) {
            const fs::path making = made.string() + ".making";
            fs::remove(making);
            store::createDemoDatabase(making.string(), parts, 1);
            fs::rename(making, made);
        }
    } catch (...) {
        ::close(lock);
        throw;
    }
    ::close(lock);
    return made.string();
}

// The PostgreSQL databases this test process made; dropped when it ends.
class TestDatabases {
  public:
    static TestDatabases &instance() {
        static TestDatabases databases;
        return databases;
    }

    ~TestDatabases() {
        try {
            store::PostgresDatabase admin(m_admin);
            for (const std::string &name : m_made)
                admin.exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        } catch (...) {
            // The cluster is thrown away after the run anyway.
        }
    }

    // A new database, empty or a copy of `from` (a database of this process).
    std::string create(const std::string &from = {}) {
        std::lock_guard lock(m_mutex);
        const std::string name = "t" + std::to_string(::getpid()) + "_" +
                                 std::to_string(m_made.size());
        store::PostgresDatabase(m_admin).exec("CREATE DATABASE " + name +
                                              (from.empty() ? "" : " TEMPLATE " + from));
        m_made.push_back(name);
        return name;
    }

    // A pristine demo store of `parts` parts, only ever cloned (a template database must have
    // no connections while it is copied). Like the SQLite one it is made once per build of this
    // program and shared by its processes; the cluster is thrown away after the run.
    std::string demoTemplate(std::size_t parts) {
        {
            std::lock_guard lock(m_mutex);
            if (const auto found = m_templates.find(parts); found != m_templates.end())
                return found->second;
        }
        const std::string source = sharedSqliteDemoStore(parts);
        const std::string name = "demo_" + std::to_string(std::hash<std::string>{}(source));
        const int lock = ::open((source + ".pg.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (lock < 0 || ::flock(lock, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + source + ".pg.lock");
        try {
            store::PostgresDatabase admin(m_admin);
            bool made = false;
            {
                auto exists = admin.prepare("SELECT 1 FROM pg_database WHERE datname = ?");
                exists->bind(1, std::string_view(name));
                made = exists->step();
            }
            if (!made) {
                // Made under another name and renamed, so that a process that fails half way
                // leaves no template that looks whole.
                const std::string making = name + "_making";
                admin.exec("DROP DATABASE IF EXISTS " + making + " WITH (FORCE)");
                admin.exec("CREATE DATABASE " + making);
                store::copyStore(source, location(making));
                admin.exec("ALTER DATABASE " + making + " RENAME TO " + name);
            }
        } catch (...) {
            ::close(lock);
            throw;
        }
        ::close(lock);
        std::lock_guard guard(m_mutex);
        return m_templates.emplace(parts, name).first->second;
    }

    std::string location(const std::string &name) const {
        return m_admin.substr(0, m_admin.rfind('/') + 1) + name;
    }

  private:
    TestDatabases() {
        const char *admin = std::getenv("VARNEL_TEST_POSTGRES");
        if (!admin || std::string(admin).empty())
            throw std::runtime_error("VARNEL_TEST_ENGINE=postgresql needs VARNEL_TEST_POSTGRES, "
                                     "the cluster's admin location (see scripts/pgcluster)");
        m_admin = admin;
    }

    std::mutex m_mutex;
    std::string m_admin;
    std::vector<std::string> m_made;
    std::map<std::size_t, std::string> m_templates;
};

// A demo store of `parts` parts, seed 1, on the test engine: the SQLite file `sqlitePath`, or a
// new PostgreSQL database. Returns the location to open.
inline std::string makeDemoStore(const std::string &sqlitePath, std::size_t parts) {
    if (testEngine() == store::Engine::SQLite) {
        std::filesystem::copy_file(sharedSqliteDemoStore(parts), sqlitePath);
        return sqlitePath;
    }
    auto &databases = TestDatabases::instance();
    return databases.location(databases.create(databases.demoTemplate(parts)));
}

// A new empty database on PostgreSQL (for copying into).
inline std::string emptyPostgresDatabase() {
    auto &databases = TestDatabases::instance();
    return databases.location(databases.create());
}

} // namespace varnel::test

// For tests of what only PostgreSQL has: the copy into it, its indexes, its connection bound.
#define VARNEL_POSTGRES_ONLY()                                                                    \
    do {                                                                                           \
        if (::varnel::test::testEngine() != ::varnel::store::Engine::PostgreSQL)                 \
            GTEST_SKIP() << "a test of the PostgreSQL store";                                      \
    } while (false)

// For tests of what only SQLite has: its file, its pragmas, its migrations.
#define VARNEL_SQLITE_ONLY()                                                                      \
    do {                                                                                           \
        if (::varnel::test::testEngine() != ::varnel::store::Engine::SQLite)                     \
            GTEST_SKIP() << "a test of the SQLite store file";                                     \
    } while (false)
