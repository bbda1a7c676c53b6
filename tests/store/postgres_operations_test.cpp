// The PostgreSQL store run the way docs/operations.md has it run: the password kept off the
// command line, TLS to the database, and a base backup brought forward by the archived WAL.
// Each test starts a cluster of its own with scripts/pgcluster, set up as it needs, and throws
// it away; the shared cluster of the other tests is never touched.

#include "appserver/store/pgschema.h"
#include "appserver/store/postgres.h"
#include "appserver/store/stores.h"
#include "demo_database.h"
#include "support/certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::store {
namespace {

namespace fs = std::filesystem;
using testing::RawDb;
using testing::TempDir;

constexpr std::size_t kParts = 50;

struct Ran {
    int status = -1;
    std::string out;
};

// Runs a program (looked up on PATH) to its end; its standard output is returned, its standard
// error goes to the test's.
Ran run(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    Ran ran;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            ran.out.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return ran;
}

void writeFile(const fs::path &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush())
        throw std::runtime_error("cannot write " + path.string());
}

// Run as root, scripts/pgcluster runs the server as nobody: what it writes outside its own
// folder must be nobody's.
void giveToServer(const fs::path &path) {
    if (::geteuid() != 0)
        return;
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody || ::chown(path.c_str(), nobody->pw_uid, static_cast<gid_t>(-1)) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to nobody");
}

bool waitFor(const std::function<bool()> &done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// A cluster of the test's own in `folder` (scripts/pgcluster start with `options`), stopped
// and removed with this object.
class OwnCluster {
  public:
    explicit OwnCluster(fs::path folder, const std::vector<std::string> &options = {})
        : m_folder(std::move(folder)) {
        std::vector<std::string> args{VARNEL_PGCLUSTER, "start", m_folder.string()};
        args.insert(args.end(), options.begin(), options.end());
        const Ran started = run(args);
        const std::string admin = started.out.substr(0, started.out.find('\n'));
        const std::size_t colon = admin.rfind(':'), slash = admin.rfind('/');
        if (started.status != 0 || colon == std::string::npos || slash < colon) {
            stop();
            throw std::runtime_error("scripts/pgcluster start failed: " + started.out);
        }
        m_port = admin.substr(colon + 1, slash - colon - 1);
    }
    ~OwnCluster() { stop(); }
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    // The database `name` over TCP, with libpq's parameters `query` ("sslmode=…&…"); no
    // password in it.
    std::string location(const std::string &name, const std::string &host = "127.0.0.1",
                         const std::string &query = {}) const {
        return "postgresql://varnel@" + host + ":" + m_port + "/" + name +
               (query.empty() ? "" : "?" + query);
    }
    const std::string &port() const { return m_port; }
    // Through the socket in the cluster's folder, which every cluster here trusts.
    std::string socketLocation(const std::string &name) const {
        return "postgresql://varnel@/" + name + "?host=" + m_folder.string() + "&port=" + m_port;
    }

    // A demo store in the new database "varnel", made through the socket.
    void makeStore() const {
        PostgresDatabase(socketLocation("postgres")).exec("CREATE DATABASE varnel");
        copyStore(test::sharedSqliteDemoStore(kParts), socketLocation("varnel"));
    }

    void stop() noexcept {
        try {
            run({VARNEL_PGCLUSTER, "stop", m_folder.string()});
        } catch (...) {
            // Nothing to stop then; the folder goes with the test's own.
        }
    }

  private:
    fs::path m_folder;
    std::string m_port;
};

// An environment variable set, or taken away, while this object lives.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char *name, const std::optional<std::string> &value) : m_name(name) {
        if (const char *old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

  private:
    const char *m_name;
    std::optional<std::string> m_old;
};

// Empty when the store at `location` opens and serves the demo dealer; otherwise what stopped it.
std::string openingError(const std::string &location) {
    try {
        auto stores = openStores(location);
        return stores->accounts.workstationAccount("DEMO-BAYI") ? ""
                                                                : "opened without the demo dealer";
    } catch (const std::exception &e) {
        return e.what();
    }
}

// Opens the store at `location` and expects it to open (`error` null) or to be refused with
// `error` in the message; returns the message.
std::string expectOpening(const std::string &location, const char *error) {
    const std::string found = openingError(location);
    if (!error) {
        EXPECT_EQ(found, "");
    } else {
        EXPECT_EQ(found.rfind("cannot open the PostgreSQL store: ", 0), 0u) << found;
        EXPECT_NE(found.find(error), std::string::npos) << found;
    }
    return found;
}

TEST(PostgresStore, ThePasswordComesFromAFileOrTheEnvironmentAndAWrongOneIsSaid) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    // A colon, which a password file line must escape.
    const std::string password = "Zq7:mw2", wrong = "Zq7:mw3";
    writeFile(dir.file("password"), password + "\n");
    OwnCluster cluster(dir.file("cluster"), {"--password", dir.file("password")});
    cluster.makeStore();
    const std::string location = cluster.location("varnel");
    const std::string thisServer = "127.0.0.1:" + cluster.port();

    struct Case {
        const char *how;
        std::optional<std::string> fileLine; // in the file PGPASSFILE names
        fs::perms fileMode;
        std::optional<std::string> environment; // PGPASSWORD
        const char *error;                      // null: the store opens
    };
    constexpr auto kOwnerOnly = fs::perms::owner_read | fs::perms::owner_write;
    constexpr auto kOthersRead = kOwnerOnly | fs::perms::group_read | fs::perms::others_read;
    constexpr const char *kWrong = "password authentication failed for user \"varnel\"";
    constexpr const char *kNone = "no password supplied (the database asks for a password: a "
                                  "line host:port:database:user:password in the file "
                                  "PGPASSFILE names or in ~/.pgpass, mode 0600, or PGPASSWORD)";
    const Case cases[] = {
        {"a line for this server in the file", thisServer + ":varnel:varnel:Zq7\\:mw2", kOwnerOnly,
         {}, nullptr},
        {"a line for any server and database", "*:*:*:varnel:Zq7\\:mw2", kOwnerOnly, {}, nullptr},
        {"PGPASSWORD", {}, kOwnerOnly, password, nullptr},
        {"a wrong password in the file", thisServer + ":varnel:varnel:Zq7\\:mw3", kOwnerOnly, {},
         kWrong},
        {"a wrong PGPASSWORD", {}, kOwnerOnly, wrong, kWrong},
        {"a file others can read, which libpq ignores",
         thisServer + ":varnel:varnel:Zq7\\:mw2", kOthersRead, {}, kNone},
        {"a file line for another port", "127.0.0.1:1:varnel:varnel:Zq7\\:mw2", kOwnerOnly, {},
         kNone},
        {"no password anywhere", {}, kOwnerOnly, {}, kNone},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        // Without a line to read, PGPASSFILE names a missing file, so that no ~/.pgpass of the
        // machine's takes part.
        const std::string file = dir.file("pgpass" + std::to_string(n++));
        if (c.fileLine) {
            writeFile(file, *c.fileLine + "\n");
            fs::permissions(file, c.fileMode);
        }
        ScopedEnvironment passFile("PGPASSFILE", file);
        ScopedEnvironment passWord("PGPASSWORD", c.environment);
        const std::string error = expectOpening(location, c.error);
        EXPECT_EQ(error.find("Zq7"), std::string::npos) << "no password is repeated: " << error;
    }
}

TEST(PostgresStore, TlsToTheDatabaseIsVerifiedAgainstTheNamedAuthorityAndRequired) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const test::Key authorityKey = test::newKey();
    const test::Certificate authority = test::makeCertificate(
        authorityKey.get(), "Varnel Database CA", -3600, 86400, nullptr, nullptr);
    const test::Key key = test::newKey();
    const test::Certificate certificate = test::makeCertificate(
        key.get(), "localhost", -3600, 86400, authority.get(), authorityKey.get());
    const test::Key otherKey = test::newKey();
    const test::Certificate other = test::makeCertificate(otherKey.get(), "Someone Else's CA",
                                                          -3600, 86400, nullptr, nullptr);
    writeFile(dir.file("ca.pem"), test::pem(authority.get()));
    writeFile(dir.file("other-ca.pem"), test::pem(other.get()));
    writeFile(dir.file("server.crt"), test::pem(certificate.get()));
    writeFile(dir.file("server.key"), test::pem(key.get()));
    OwnCluster cluster(dir.file("cluster"),
                       {"--ssl", dir.file("server.crt"), dir.file("server.key")});
    cluster.makeStore();

    struct Case {
        const char *how;
        std::string host;
        std::string query;
        const char *error; // null: the store opens
    };
    const std::string ours = "sslmode=verify-full&sslrootcert=" + dir.file("ca.pem");
    const Case cases[] = {
        {"verified for the name it was made for", "localhost", ours, nullptr},
        {"a server whose certificate another authority signed", "localhost",
         "sslmode=verify-full&sslrootcert=" + dir.file("other-ca.pem"),
         "certificate verify failed"},
        {"a name the certificate does not carry", "127.0.0.1", ours,
         "does not match host name \"127.0.0.1\""},
        {"without TLS", "127.0.0.1", "sslmode=disable", "no encryption"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        const std::string location = cluster.location("varnel", c.host, c.query);
        expectOpening(location, c.error);
        if (!c.error) {
            EXPECT_EQ(PostgresDatabase(location)
                          .queryText("SELECT version FROM pg_stat_ssl "
                                     "WHERE pid = pg_backend_pid() AND ssl")
                          .rfind("TLSv1.", 0),
                      0u)
                << "the connection is encrypted";
        }
    }
}

using Tables = std::map<std::string, std::vector<std::vector<std::string>>>;

// Every row of every table of the store, in a stable order.
Tables everyRow(const std::string &location) {
    RawDb db(location);
    Tables tables;
    for (const char *table : kStoreTables) {
        auto rows = db.rows(std::string("SELECT * FROM ") + table);
        std::sort(rows.begin(), rows.end());
        tables.emplace(table, std::move(rows));
    }
    return tables;
}

TEST(PostgresStore, ABaseBackupAndTheArchivedWalBringBackEveryRowWrittenSince) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const fs::path archive = dir.file("wal-archive");
    fs::create_directory(archive);
    giveToServer(archive);
    auto original = std::make_unique<OwnCluster>(
        dir.file("original"),
        std::vector<std::string>{"-c", "archive_mode=on", "-c",
                                 "archive_command=test ! -f " + archive.string() + "/%f && cp %p " +
                                     archive.string() + "/%f"});
    original->makeStore();
    const std::string location = original->location("varnel");

    const fs::path base = dir.file("base");
    ASSERT_EQ(run({"pg_basebackup", "-h", "127.0.0.1", "-p", original->port(), "-U", "varnel", "-D",
                   base.string(), "--checkpoint=fast", "--wal-method=stream"})
                  .status,
              0);
    const Tables backedUp = everyRow(location);

    // Written after the backup: an order from a basket and two lines left in the basket.
    {
        auto stores = openStores(location);
        const std::int32_t dealer =
            stores->accounts.workstationAccount("DEMO-BAYI").value().session.FSirano;
        BasketLineValues v;
        v.quantity = 3;
        v.unitPrice = 12.5;
        v.vatRate = 20;
        v.placedBy = dealer;
        for (std::int32_t part = 1; part <= 4; ++part)
            ASSERT_TRUE(stores->basket.add(1, part, "", "arka kapıdan", v, 0));
        OrderRequest order;
        order.customer = 1;
        order.deliveryKind = 3;
        order.cargoKind = 1;
        order.cargoCompany = 5;
        order.note = "Yedekten sonra.";
        order.placedBy = dealer;
        ASSERT_TRUE(stores->orders.place(order).has_value());
        for (std::int32_t part = 5; part <= 6; ++part)
            ASSERT_TRUE(stores->basket.add(1, part, "", "", v, 0));
    }
    const Tables written = everyRow(location);
    ASSERT_EQ(written.at("orders").size(), backedUp.at("orders").size() + 1);
    ASSERT_EQ(written.at("order_lines").size(), backedUp.at("order_lines").size() + 4);
    ASSERT_EQ(written.at("basket_lines").size(), backedUp.at("basket_lines").size() + 2);

    // The segment holding those writes is closed and archived; then the cluster is lost.
    const std::string segment =
        PostgresDatabase(location).queryText("SELECT pg_walfile_name(pg_switch_wal())");
    ASSERT_EQ(segment.size(), 24u) << segment;
    ASSERT_TRUE(waitFor([&] { return fs::exists(archive / segment); }, std::chrono::seconds(20)))
        << segment << " was not archived";
    original.reset();

    const fs::path restored = dir.file("restored");
    fs::create_directory(restored);
    fs::copy(base, restored / "data", fs::copy_options::recursive);
    writeFile(restored / "data" / "recovery.signal", "");
    OwnCluster restoredCluster(restored, {"-c", "restore_command=cp " + archive.string() +
                                                    "/%f %p"});
    const std::string restoredLocation = restoredCluster.location("varnel");
    // The server answers (read-only) while it still replays; the store is back once recovery
    // has ended.
    ASSERT_TRUE(waitFor(
        [&] {
            try {
                return PostgresDatabase(restoredLocation)
                           .queryText("SELECT pg_is_in_recovery()") == "f";
            } catch (const StoreError &) {
                return false;
            }
        },
        std::chrono::seconds(30)))
        << "recovery did not end";

    const Tables back = everyRow(restoredLocation);
    for (const auto &[table, rows] : written) {
        SCOPED_TRACE(table);
        // Compared whole but not printed: a table of parts is thousands of lines.
        EXPECT_EQ(back.at(table).size(), rows.size());
        EXPECT_TRUE(back.at(table) == rows) << "the rows differ";
    }
    // And it takes new writes.
    auto stores = openStores(restoredLocation);
    BasketLineValues v;
    v.quantity = 1;
    v.placedBy = 1;
    EXPECT_TRUE(stores->basket.add(1, 7, "", "", v, 0));
}

} // namespace
} // namespace varnel::store
