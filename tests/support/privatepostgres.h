#pragma once

// A PostgreSQL cluster of the test's own (scripts/pgcluster in a temporary folder), for tests
// that restart the database or start it with settings of their own: the cluster the other
// tests share (VARNEL_TEST_POSTGRES) is never touched. Needs PGCLUSTER_SCRIPT, the script's
// path.

#include "appserver/store/copy.h"
#include "appserver/store/postgres.h"
#include "testengine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#ifndef PGCLUSTER_SCRIPT
#error "PGCLUSTER_SCRIPT must name scripts/pgcluster"
#endif

namespace varnel::test {

class PrivatePostgres {
  public:
    // `settings` are server settings, "name=value".
    explicit PrivatePostgres(const std::vector<std::string> &settings = {}) {
        std::random_device seed;
        m_folder = std::filesystem::temp_directory_path() /
                   ("varnel-pg-" + std::to_string(seed()) + std::to_string(seed()));
        std::string command = script("start");
        for (const std::string &setting : settings)
            command += " -c " + setting;
        try {
            m_admin = run(command);
        } catch (...) {
            stop();
            throw;
        }
        while (!m_admin.empty() && (m_admin.back() == '\n' || m_admin.back() == ' '))
            m_admin.pop_back();
        if (m_admin.rfind("postgresql://", 0) != 0) {
            stop();
            throw std::runtime_error("scripts/pgcluster did not start a cluster: " + m_admin);
        }
    }
    ~PrivatePostgres() { stop(); }
    PrivatePostgres(const PrivatePostgres &) = delete;
    PrivatePostgres &operator=(const PrivatePostgres &) = delete;

    const std::string &admin() const { return m_admin; }

    // A new database holding the demo store of `parts` parts (seed 1); returns its location.
    std::string demoStore(std::size_t parts) {
        const std::string name = "demo" + std::to_string(++m_databases);
        store::PostgresDatabase(m_admin).exec("CREATE DATABASE " + name);
        const std::string location = m_admin.substr(0, m_admin.rfind('/') + 1) + name;
        store::copyStore(sharedSqliteDemoStore(parts), location);
        return location;
    }

    // pg_ctl restart -m fast: every session is ended, transactions under way are rolled back,
    // and the server comes back on the same port. Returns once it accepts connections again.
    void restart() { run(script("restart")); }

    // What the server has written to its log so far.
    std::string log() const {
        std::ifstream in(m_folder / "server.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    std::string script(const std::string &command) const {
        return std::string(PGCLUSTER_SCRIPT) + " " + command + " " + m_folder.string();
    }

    // Runs a shell command; returns its standard output, or throws when it fails.
    static std::string run(const std::string &command) {
        FILE *pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            throw std::runtime_error("cannot run " + command);
        std::string out;
        char buffer[256];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        const int status = ::pclose(pipe);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(command + " failed: " + out);
        return out;
    }

    void stop() noexcept {
        if (m_folder.empty())
            return;
        const std::string command = script("stop");
        if (FILE *pipe = ::popen(command.c_str(), "r"))
            ::pclose(pipe);
        m_folder.clear();
    }

    std::filesystem::path m_folder;
    std::string m_admin;
    int m_databases = 0;
};

} // namespace varnel::test
