// What only the PostgreSQL store has: the move from SQLite, the search indexes, the bounded
// connection pool.

#include "appserver/store/catalogue.h"
#include "appserver/store/copy.h"
#include "appserver/store/pgschema.h"
#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::store {
namespace {

using testing::RawDb;
using testing::TempDir;

using Rows = std::vector<std::vector<std::string>>;

// Every row of a table in a stable order, each cell with its kind.
Rows tableRows(const RawDb &db, const std::string &table, const std::string &columns) {
    // Selects the same column list from either engine and sorts the rows, so a table copied from
    // SQLite and its PostgreSQL copy compare equal whatever order each stores its rows in.
    Rows rows = db.rows("SELECT " + columns + " FROM " + table);
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string columnList(const RawDb &sqlite, const std::string &table) {
    std::string list;
    for (const auto &row : sqlite.rows("SELECT name FROM pragma_table_info('" + table + "')"))
        list += (list.empty() ? "" : ", ") + row.at(0).substr(2);
    return list;
}

// An SQLite store with something in every table: a basket, an order, a deleted line, a session.
std::string busyDemoStore(const TempDir &dir) {
    const std::string path = dir.file("busy.db");
    // The demo store starts with rows in only some tables; the calls below fill the rest, because
    // the copy test expects a row in every table.
    createDemoDatabase(path, 300, 1);
    auto stores = openStores(path);
    const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
    // Opening a session for the dealer gives the sessions table a row.
    stores->accounts.openSession(dealer.FSirano);
    BasketLineValues v;
    v.quantity = 2.5;
    // 0.1 + 0.2 is 0.30000000000000004 as a double; the copied rows only compare equal if the move
    // keeps every digit.
    v.unitPrice = 0.1 + 0.2; // a double that prints long
    v.vatRate = 20;
    v.discounts = {10, 5, 0, 0};
    v.placedBy = dealer.FSirano;
    // The note carries an apostrophe, double quotes and non-ASCII letters, which the move must
    // carry through unchanged.
    for (std::int32_t part = 1; part <= 5; ++part)
        EXPECT_TRUE(stores->basket.add(1, part, "", "Öztürk'ün \"özel\" parçası", v, 0));
    OrderRequest order;
    order.customer = 1;
    order.deliveryKind = 3;
    order.cargoKind = 1;
    order.cargoCompany = 5;
    order.note = "Kapıda ödeme.\nArka kapı.";
    order.placedBy = dealer.FSirano;
    // Placing the order takes the basket's five lines, so basket_lines then holds only the three
    // lines added next, for parts 6 to 8.
    EXPECT_TRUE(stores->orders.place(order).has_value());
    for (std::int32_t part = 6; part <= 8; ++part)
        EXPECT_TRUE(stores->basket.add(1, part, "", "", v, 0));
    // The newest line goes: its number must not be given again after the move.
    const DataTable lines = stores->basket.lines(1);
    // The highest SIRANO is the newest line, because line numbers only grow.
    std::int64_t newest = 0;
    for (std::size_t r = 0; r < lines.rowCount(); ++r)
        newest = std::max(newest, lines.integer(r, lines.requireColumn("SIRANO")));
    EXPECT_TRUE(stores->basket.remove(1, static_cast<std::int32_t>(newest), "x", dealer.FSirano));
    // Counting a sign-in from an address gives the sign-in table a row to copy.
    stores->signIns.count(SignInKey::Address, "10.1.2.3", 1000, 0, [](std::int64_t) { return 0; });
    // The answer is built with an explicit length of 15: the 14 characters of {"result":[1]} plus
    // a trailing zero byte, which the copy must keep too.
    EXPECT_TRUE(stores->requestKeys.insertAnswered(RequestClaim{"kopya", "h", "SepetEkle2", 1000},
                                                   200, std::string("{\"result\":[1]}\0", 15)));
    return path;
}

TEST(PostgresStore, ACopiedStoreHasEveryTableEqualAndNumbersGoOn) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const std::string from = busyDemoStore(dir);
    const std::string to = test::emptyPostgresDatabase();
    // The returned counts map each copied table to its number of rows, checked below against what
    // SQLite holds.
    const CopyCounts counts = copyStore(from, to);

    RawDb sqlite(from), postgres(to);
    // One count per store table, so no table was left out of the copy.
    ASSERT_EQ(counts.size(), std::size(kStoreTables));
    for (const auto &[table, rows] : counts) {
        SCOPED_TRACE(table);
        EXPECT_GT(rows, 0) << "every table has something to copy";
        const std::string columns = columnList(sqlite, table);
        const Rows before = tableRows(sqlite, table, columns);
        EXPECT_EQ(static_cast<std::int64_t>(before.size()), rows);
        EXPECT_EQ(tableRows(postgres, table, columns), before);
    }

    // The copy serves: the same search, and a new basket line numbered past every old one.
    auto sqliteStores = openStores(from);
    auto stores = openStores(to);
    EXPECT_EQ(stores->catalogue.search("fren", 1), sqliteStores->catalogue.search("fren", 1));
    // sqlite_sequence keeps the highest id ever handed out, including the removed newest line; a
    // new PostgreSQL line numbered highest + 1 shows the move set its sequence past the deleted
    // number instead of reusing it.
    const long long highest = sqlite.integer("SELECT seq FROM sqlite_sequence "
                                             "WHERE name = 'basket_lines'");
    BasketLineValues v;
    v.quantity = 1;
    v.placedBy = 1;
    ASSERT_TRUE(stores->basket.add(1, 20, "", "", v, 0));
    EXPECT_EQ(postgres.integer("SELECT max(id) FROM basket_lines"), highest + 1);
}

TEST(PostgresStore, ACopyGoesOnlyIntoAnEmptyDatabaseAndOnlyFromAStore) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const std::string from = dir.file("small.db");
    createDemoDatabase(from, 50, 1);
    const std::string to = test::emptyPostgresDatabase();
    // The first copy into an empty database succeeds; the part count taken after it is what the
    // refused second copy must leave unchanged.
    copyStore(from, to);
    const long long parts = RawDb(to).integer("SELECT count(*) FROM parts");
    EXPECT_THROW(copyStore(from, to), StoreError) << "a second copy into a filled store";
    // A refused copy leaves the store it found as it was.
    EXPECT_EQ(RawDb(to).integer("SELECT count(*) FROM parts"), parts);

    const std::string other = test::emptyPostgresDatabase();
    RawDb(other).exec("CREATE TABLE their_table (x INTEGER)");
    // Any table the store does not own makes the database count as not empty.
    EXPECT_THROW(copyStore(from, other), StoreError) << "a database with tables of its own";
    EXPECT_THROW(copyStore(dir.file("missing.db"), test::emptyPostgresDatabase()), StoreError);
    // The target is a file path, not a PostgreSQL location, so the copy is refused.
    EXPECT_THROW(copyStore(from, dir.file("not-postgres.db")), StoreError);
    // Opening does not make a store in a database that holds other tables; it fails instead.
    EXPECT_THROW(openStores(other), StoreError) << "a database that holds no store";
}

TEST(PostgresStore, AnOlderStoreIsBroughtUpToDateAndANewerOneRefused) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const std::string from = dir.file("small.db");
    createDemoDatabase(from, 50, 1);
    const std::string to = test::emptyPostgresDatabase();
    copyStore(from, to);
    {
        RawDb db(to);
        // Dropping the two tables and setting the schema version back to 5 makes the copy look
        // like an older store, so opening it has to migrate.
        db.exec("DROP TABLE sign_in_failures; DROP TABLE request_keys; "
                "UPDATE store_schema SET version = 5");
    }
    // Two servers starting at once on the old store: one migrates, the other waits its turn.
    auto first = std::async(std::launch::async, [&] { return openStores(to); });
    auto second = std::async(std::launch::async, [&] { return openStores(to); });
    auto stores = first.get();
    // get() rethrows anything the waiting opener threw, so the test fails if either of the
    // concurrent openings failed.
    second.get();
    EXPECT_EQ(RawDb(to).integer("SELECT version FROM store_schema"), kSchemaVersion);
    // The callback's 9 is the lock time stored; reading 9 back shows the recreated sign-in table
    // both writes and reads.
    stores->signIns.count(SignInKey::Account, "DEMO-BAYI", 1000, 0, [](std::int64_t) { return 9; });
    EXPECT_EQ(stores->signIns.lockedUntil("DEMO-BAYI", ""), 9);
    EXPECT_TRUE(stores->requestKeys.insertAnswered(
        RequestClaim{"k", "h", "SepetEkle2", stores->requestKeys.now()}, 200, "{}"));

    // One version past what this server knows must be refused, not migrated down.
    RawDb(to).exec("UPDATE store_schema SET version = " + std::to_string(kSchemaVersion + 1));
    try {
        openStores(to);
        ADD_FAILURE() << "a store newer than the server was opened";
    } catch (const StoreError &e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server knows"), std::string::npos)
            << e.what();
    }
}

TEST(PostgresStore, TheSearchCanReadPartsThroughItsTrigramIndexes) {
    VARNEL_POSTGRES_ONLY();
    RawDb db(testing::sharedDemoDatabase());
    // A small table is read whole by the planner's choice; what matters is that the indexes
    // can serve every shape of search, as they do on a large one.
    db.exec("SET enable_seqscan = off");
    for (const char *text : {"0986494123", "fren balatası", "fil"}) {
        SCOPED_TRACE(text);
        // The query is built for PostgreSQL with ?N placeholders and a parameter list, which
        // EXPLAIN cannot take as they are; the values are written into the text instead.
        const auto query = stockQuery(Engine::PostgreSQL, text);
        ASSERT_TRUE(query);
        std::string sql = *query->sql;
        // Markers are replaced from the highest number down so that ?1 is never found inside ?10;
        // only the first occurrence of each marker is replaced.
        for (std::size_t i = query->parameters.size(); i > 0; --i) {
            const std::string marker = "?" + std::to_string(i);
            sql.replace(sql.find(marker), marker.size(), "'" + query->parameters[i - 1] + "'");
        }
        std::string plan;
        // Each plan line is one row; substr(2) drops the cell's kind.
        for (const auto &row : db.rows("EXPLAIN " + sql))
            plan += row.at(0).substr(2) + "\n";
        // Every search shape must use one of the indexes whose names begin parts_search_, and none
        // may fall back to reading the table.
        EXPECT_NE(plan.find("parts_search_"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("Seq Scan on parts"), std::string::npos) << plan;
    }
}

TEST(PostgresStore, APoolOpensAtMostItsBoundAndACallPastItWaits) {
    VARNEL_POSTGRES_ONLY();
    Pool pool(testing::sharedDemoDatabase());
    std::vector<std::unique_ptr<Pool::Lease>> leases;
    // Taking every connection the pool may open leaves none for the next caller.
    for (std::size_t i = 0; i < Pool::kMaxPostgresConnections; ++i)
        leases.emplace_back(new Pool::Lease(pool.acquire()));
    auto waiting = std::async(std::launch::async, [&] {
        auto lease = pool.acquire();
        return lease.db().queryInteger("SELECT 7");
    });
    // After 300 ms the extra acquire is still blocked, neither given a new connection nor refused.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    // Destroying one lease returns its connection, which the waiting caller then gets.
    leases.pop_back();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 7);

    // With none given back, the wait ends at the bound: busy, not failed.
    leases.emplace_back(new Pool::Lease(pool.acquire()));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(pool.acquire(), StoreUnavailable);
    const auto waited = std::chrono::steady_clock::now() - started;
    // Allows 50 ms below and 2 s above the pool's wait, for timer and scheduling slack.
    EXPECT_GE(waited, Pool::kConnectionWait - std::chrono::milliseconds(50));
    EXPECT_LT(waited, Pool::kConnectionWait + std::chrono::seconds(2));
}

TEST(PostgresStore, ConnectionsTheDatabaseClosedAreReplacedUnnoticed) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    auto stores = openStores(testing::copyOfDemoDatabase(dir, "restart.db"));
    // Several pooled connections, then the database ends them all as a restart does.
    {
        // Four leases at once make the pool open four connections; they return to it idle when the
        // block ends.
        std::vector<std::unique_ptr<Pool::Lease>> leases;
        for (int i = 0; i < 4; ++i)
            leases.emplace_back(new Pool::Lease(stores->pool.acquire()));
    }
    // Ends every other session on this database, including the pool's idle ones, while keeping the
    // one that issues the statement.
    RawDb(stores->pool.location())
        .exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
              "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // Gives the terminations time to take effect before the pool reuses the connections.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Six searches in a row, more than the four connections opened above, each of which must find
    // a dead connection replaced without an error reaching the caller.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NO_THROW(stores->catalogue.search("fren", 1));
        EXPECT_TRUE(stores->pool.answers());
    }
}

// A TCP relay between the store and PostgreSQL that breaks a connection as a crash or a
// network failure would, at the next message from the store that holds a marker: either
// before passing it on, or after, when the database answers it, without passing the answer
// on. Other connections pass untouched.
class CuttingRelay {
  public:
    // The port is taken from the first ":digits/" in the location; the relay binds loopback port 0
    // so the system picks a free port, and getsockname reads it back.
    explicit CuttingRelay(const std::string &location) {
        std::smatch port;
        if (!std::regex_search(location, port, std::regex(":([0-9]+)/")))
            throw std::runtime_error("no port in " + location);
        m_target = static_cast<unsigned short>(std::stoi(port[1]));
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("relay cannot listen");
        // The same location with the relay's port in place of the database's, so the store
        // connects through the relay.
        m_location = std::regex_replace(location, std::regex(":[0-9]+/"),
                                        ":" + std::to_string(ntohs(address.sin_port)) + "/");
        m_threads.emplace_back([this] { accept(); });
    }
    // Shutting down the listener ends the blocked accept4 and shutting down each socket ends the
    // blocked recv calls, so every thread can be joined; the descriptors are closed only after the
    // joins, so no thread still uses them.
    ~CuttingRelay() {
        ::shutdown(m_listener, SHUT_RDWR);
        {
            std::lock_guard lock(m_mutex);
            for (int fd : m_sockets)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (std::thread &thread : m_threads)
            thread.join();
        ::close(m_listener);
        for (int fd : m_sockets)
            ::close(fd);
    }

    // The database's location through the relay.
    const std::string &location() const { return m_location; }

    // Only the next chunk from any connection that contains the marker is cut; an empty marker
    // cuts nothing.
    void cut(std::string marker, bool afterPassingOn) {
        std::lock_guard lock(m_mutex);
        m_marker = std::move(marker);
        m_afterPassingOn = afterPassingOn;
    }

  private:
    // One connection through the relay; once it is being cut, nothing more goes to the store.
    struct Link {
        int store = -1, database = -1;
        // Set by the thread that reads from the store, read by the thread that passes answers
        // back, which is why it is atomic.
        std::atomic<bool> cutting{false};
    };

    // Each accepted connection gets its own upstream socket to the database and two threads
    // sharing the Link through a shared_ptr, so it lives as long as either thread.
    void accept() {
        while (true) {
            auto link = std::make_shared<Link>();
            link->store = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (link->store < 0)
                return;
            link->database = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(m_target);
            ::connect(link->database, reinterpret_cast<sockaddr *>(&address), sizeof address);
            std::lock_guard lock(m_mutex);
            m_sockets.push_back(link->store);
            m_sockets.push_back(link->database);
            m_threads.emplace_back([this, link] { toDatabase(*link); });
            m_threads.emplace_back([link] { toStore(*link); });
        }
    }

    // The marker is matched inside each received chunk and cleared on the first hit, so exactly
    // one message on one connection is cut.
    void toDatabase(Link &link) {
        char buffer[16384];
        while (true) {
            const ssize_t n = ::recv(link.store, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            bool cut = false, after = false;
            {
                std::lock_guard lock(m_mutex);
                if (!m_marker.empty() &&
                    std::string_view(buffer, static_cast<std::size_t>(n)).find(m_marker) !=
                        std::string_view::npos) {
                    cut = true;
                    after = m_afterPassingOn;
                    m_marker.clear();
                }
            }
            // Cut before passing on: the chunk is dropped and both sockets are shut down, so the
            // database never sees it. Cut after: the chunk is sent and the thread returns, leaving
            // toStore to shut both sockets down on the answer.
            if (cut) {
                link.cutting = true;
                // Passed on, the connection is cut when the database answers (toStore).
                if (after) {
                    ::send(link.database, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL);
                    return;
                }
                break;
            }
            if (::send(link.database, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
        ::shutdown(link.store, SHUT_RDWR);
        ::shutdown(link.database, SHUT_RDWR);
    }

    // Once cutting is set, the next answer from the database is dropped rather than passed on, and
    // both sockets are shut down.
    static void toStore(Link &link) {
        char buffer[16384];
        while (true) {
            const ssize_t n = ::recv(link.database, buffer, sizeof buffer, 0);
            if (n <= 0 || link.cutting ||
                ::send(link.store, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
        ::shutdown(link.store, SHUT_RDWR);
        ::shutdown(link.database, SHUT_RDWR);
    }

    unsigned short m_target = 0;
    int m_listener = -1;
    std::string m_location;
    std::mutex m_mutex;
    std::vector<int> m_sockets;    // guarded by m_mutex
    std::string m_marker;          // guarded by m_mutex
    bool m_afterPassingOn = false; // guarded by m_mutex
    std::vector<std::thread> m_threads;
};

// What the store reports when its connection breaks under a statement, and whether the
// statement's write stayed: a transaction ends with its connection, except that a COMMIT
// may have gone through before the break; that one is looked up.
TEST(PostgresStore, AConnectionLostUnderAStatementTellsWhetherItsWriteMayHaveStayed) {
    VARNEL_POSTGRES_ONLY();
    const std::string location = test::emptyPostgresDatabase();
    RawDb direct(location);
    direct.exec("CREATE TABLE lost (n integer)");
    CuttingRelay relay(location);
    // LostMayHaveWritten means the store cannot tell whether the statement took effect;
    // LostNothingWritten means it surely did not.
    enum class Outcome { Committed, LostNothingWritten, LostMayHaveWritten };
    const struct Case {
        const char *name;
        bool transaction;
        const char *statement; // ?1 is the case's number
        const char *marker;
        bool afterPassingOn;
        Outcome outcome;
        bool stored;
    } cases[] = {
        {"a COMMIT the database carried out before the break", true, nullptr, "COMMIT", true,
         Outcome::Committed, true},
        {"a COMMIT that never reached the database", true, nullptr, "COMMIT", false,
         Outcome::LostNothingWritten, false},
        {"a write inside the transaction, carried out", true, "INSERT INTO lost VALUES (?1)",
         "INSERT", true, Outcome::LostNothingWritten, false},
        {"a write on its own, carried out", false, "INSERT INTO lost VALUES (?1)", "INSERT", true,
         Outcome::LostMayHaveWritten, true},
        {"a write on its own that never reached the database", false,
         "INSERT INTO lost VALUES (?1)", "INSERT", false, Outcome::LostMayHaveWritten, false},
        {"a read on its own", false, "SELECT count(*) FROM lost WHERE n = ?1", "SELECT", true,
         Outcome::LostNothingWritten, false},
    };
    // Each case writes its own number, so the count below sees only that case's row.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        // A new connection for each case, because the previous one was cut.
        PostgresDatabase db(relay.location());
        std::optional<Outcome> outcome;
        try {
            if (c.transaction)
                db.begin();
            if (!c.statement) // the case's row is written before the cut, COMMIT is cut
                db.prepare("INSERT INTO lost VALUES (?1)")->bind(1, number).run();
            // The marker is armed only after the case's row is written, so only the statement
            // under test can be cut.
            relay.cut(c.marker, c.afterPassingOn);
            if (c.statement) {
                auto statement = db.prepare(c.statement);
                statement->bind(1, number);
                statement->step();
            }
            if (c.transaction)
                db.exec("COMMIT");
            outcome = Outcome::Committed;
        } catch (const ConnectionLost &e) {
            outcome =
                e.mayHaveWritten() ? Outcome::LostMayHaveWritten : Outcome::LostNothingWritten;
        }
        // Disarms a marker nothing matched, so it cannot cut the next case's connection.
        relay.cut({}, false);
        EXPECT_EQ(outcome, c.outcome);
        // Checked through the direct connection: a write inside a transaction lost with its
        // connection must be gone, while a single statement carried out before the break stays.
        EXPECT_EQ(direct.integer("SELECT count(*) FROM lost WHERE n = " + std::to_string(number)),
                  c.stored ? 1 : 0);
    }
}

} // namespace
} // namespace varnel::store
