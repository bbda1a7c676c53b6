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
#include <chrono>
#include <future>
#include <thread>

namespace varnel::store {
namespace {

using testing::RawDb;
using testing::TempDir;

using Rows = std::vector<std::vector<std::string>>;

// Every row of a table in a stable order, each cell with its kind.
Rows tableRows(const RawDb &db, const std::string &table, const std::string &columns) {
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
    createDemoDatabase(path, 300, 1);
    auto stores = openStores(path);
    const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
    stores->accounts.openSession(dealer.FSirano);
    BasketLineValues v;
    v.quantity = 2.5;
    v.unitPrice = 0.1 + 0.2; // a double that prints long
    v.vatRate = 20;
    v.discounts = {10, 5, 0, 0};
    v.placedBy = dealer.FSirano;
    for (std::int32_t part = 1; part <= 5; ++part)
        EXPECT_TRUE(stores->basket.add(1, part, "", "Öztürk'ün \"özel\" parçası", v, 0));
    OrderRequest order;
    order.customer = 1;
    order.deliveryKind = 3;
    order.cargoKind = 1;
    order.cargoCompany = 5;
    order.note = "Kapıda ödeme.\nArka kapı.";
    order.placedBy = dealer.FSirano;
    EXPECT_TRUE(stores->orders.place(order).has_value());
    for (std::int32_t part = 6; part <= 8; ++part)
        EXPECT_TRUE(stores->basket.add(1, part, "", "", v, 0));
    // The newest line goes: its number must not be given again after the move.
    const DataTable lines = stores->basket.lines(1);
    std::int64_t newest = 0;
    for (std::size_t r = 0; r < lines.rowCount(); ++r)
        newest = std::max(newest, lines.integer(r, lines.requireColumn("SIRANO")));
    EXPECT_TRUE(stores->basket.remove(1, static_cast<std::int32_t>(newest), "x", dealer.FSirano));
    stores->signIns.count(SignInKey::Address, "10.1.2.3", 1000, 0, [](std::int64_t) { return 0; });
    return path;
}

TEST(PostgresStore, ACopiedStoreHasEveryTableEqualAndNumbersGoOn) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    const std::string from = busyDemoStore(dir);
    const std::string to = test::emptyPostgresDatabase();
    const CopyCounts counts = copyStore(from, to);

    RawDb sqlite(from), postgres(to);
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
    copyStore(from, to);
    const long long parts = RawDb(to).integer("SELECT count(*) FROM parts");
    EXPECT_THROW(copyStore(from, to), StoreError) << "a second copy into a filled store";
    EXPECT_EQ(RawDb(to).integer("SELECT count(*) FROM parts"), parts);

    const std::string other = test::emptyPostgresDatabase();
    RawDb(other).exec("CREATE TABLE their_table (x INTEGER)");
    EXPECT_THROW(copyStore(from, other), StoreError) << "a database with tables of its own";
    EXPECT_THROW(copyStore(dir.file("missing.db"), test::emptyPostgresDatabase()), StoreError);
    EXPECT_THROW(copyStore(from, dir.file("not-postgres.db")), StoreError);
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
        db.exec("DROP TABLE sign_in_failures; UPDATE store_schema SET version = 5");
    }
    // Two servers starting at once on the old store: one migrates, the other waits its turn.
    auto first = std::async(std::launch::async, [&] { return openStores(to); });
    auto second = std::async(std::launch::async, [&] { return openStores(to); });
    auto stores = first.get();
    second.get();
    EXPECT_EQ(RawDb(to).integer("SELECT version FROM store_schema"), kSchemaVersion);
    stores->signIns.count(SignInKey::Account, "DEMO-BAYI", 1000, 0, [](std::int64_t) { return 9; });
    EXPECT_EQ(stores->signIns.lockedUntil("DEMO-BAYI", ""), 9);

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
        const auto query = stockQuery(Engine::PostgreSQL, text);
        ASSERT_TRUE(query);
        std::string sql = *query->sql;
        for (std::size_t i = query->parameters.size(); i > 0; --i) {
            const std::string marker = "?" + std::to_string(i);
            sql.replace(sql.find(marker), marker.size(), "'" + query->parameters[i - 1] + "'");
        }
        std::string plan;
        for (const auto &row : db.rows("EXPLAIN " + sql))
            plan += row.at(0).substr(2) + "\n";
        EXPECT_NE(plan.find("parts_search_"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("Seq Scan on parts"), std::string::npos) << plan;
    }
}

TEST(PostgresStore, APoolOpensAtMostItsBoundAndACallPastItWaits) {
    VARNEL_POSTGRES_ONLY();
    Pool pool(testing::sharedDemoDatabase());
    std::vector<std::unique_ptr<Pool::Lease>> leases;
    for (std::size_t i = 0; i < Pool::kMaxPostgresConnections; ++i)
        leases.emplace_back(new Pool::Lease(pool.acquire()));
    auto waiting = std::async(std::launch::async, [&] {
        auto lease = pool.acquire();
        return lease.db().queryInteger("SELECT 7");
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    leases.pop_back();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), 7);

    // With none given back, the wait ends at the bound: busy, not failed.
    leases.emplace_back(new Pool::Lease(pool.acquire()));
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(pool.acquire(), StoreUnavailable);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, Pool::kConnectionWait - std::chrono::milliseconds(50));
    EXPECT_LT(waited, Pool::kConnectionWait + std::chrono::seconds(2));
}

TEST(PostgresStore, ConnectionsTheDatabaseClosedAreReplacedUnnoticed) {
    VARNEL_POSTGRES_ONLY();
    TempDir dir;
    auto stores = openStores(testing::copyOfDemoDatabase(dir, "restart.db"));
    // Several pooled connections, then the database ends them all as a restart does.
    {
        std::vector<std::unique_ptr<Pool::Lease>> leases;
        for (int i = 0; i < 4; ++i)
            leases.emplace_back(new Pool::Lease(stores->pool.acquire()));
    }
    RawDb(stores->pool.location())
        .exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
              "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NO_THROW(stores->catalogue.search("fren", 1));
        EXPECT_TRUE(stores->pool.answers());
    }
}

} // namespace
} // namespace varnel::store
