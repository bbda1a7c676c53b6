// Request keys in the store: a key is committed with its request's write or not at all, a key
// committed first makes the other request's write roll back, expired keys go in bounded
// batches, and an older store file gets the table.

#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"

#include <gtest/gtest.h>

using namespace varnel::store;
using namespace varnel::store::testing;
using namespace std::chrono_literals;

namespace {

// Builds a claim on `key` with request hash `hash`, stamped at `at`; the third field is the same
// literal for every claim in this file.
RequestClaim claimOf(const std::string &key, const std::string &hash, std::int64_t at) {
    return RequestClaim{key, hash, "SepetEkle2", at};
}

// One write under `claim`, committed or left to roll back.
void writeSetting(Stores &stores, RequestClaim &claim, const std::string &value, bool commit) {
    // The scope is declared before the connection and transaction, so the transaction runs under
    // the claim, and the scope is destroyed last, after the transaction has committed or rolled
    // back.
    const ClaimScope scope(claim);
    auto conn = stores.pool.acquire();
    Transaction tx(conn.db());
    // The value is bound as both key and value, so settings() can find the row by key alone.
    conn.db()
        .prepare("INSERT INTO settings (key, value) VALUES (?1, ?2)")
        ->bind(1, std::string_view(value))
        .bind(2, std::string_view(value))
        .run();
    // Without commit the transaction goes out of scope unfinished; the test expects both the
    // settings row and the request key to be gone afterwards.
    if (commit)
        tx.commit();
}

// Counts settings rows whose key equals `value`, read through a separate RawDb on the store file.
long long settings(const std::string &location, const std::string &value) {
    return RawDb(location).integer("SELECT count(*) FROM settings WHERE key = '" + value + "'");
}

TEST(RequestKeys, AKeyIsCommittedWithItsWriteOrNotAtAll) {
    TempDir dir;
    const std::string location = copyOfDemoDatabase(dir, "keys.db");
    FixedClock clock(std::chrono::system_clock::now());
    const auto stores = openStores(location, clock);
    const std::int64_t now = stores->requestKeys.now();

    RequestClaim first = claimOf("k1", "aa", now);
    // A rolled-back write must leave the claim unclaimed and no request_keys row behind.
    writeSetting(*stores, first, "rolled back", false);
    EXPECT_FALSE(first.claimed);
    EXPECT_FALSE(stores->requestKeys.find("k1"));
    EXPECT_EQ(settings(location, "rolled back"), 0);

    writeSetting(*stores, first, "committed", true);
    EXPECT_TRUE(first.claimed);
    const auto kept = stores->requestKeys.find("k1");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->requestHash, "aa");
    EXPECT_FALSE(kept->status) << "no answer before the request has one";
    // A later transaction of the same request does not claim again.
    writeSetting(*stores, first, "second write", true);
    // The body is 15 bytes: the 14 characters of the JSON plus a trailing NUL, so the round trip
    // must keep embedded zero bytes.
    stores->requestKeys.keepAnswer("k1", 200, std::string("{\"result\":[1]}\0", 15));
    EXPECT_EQ(stores->requestKeys.find("k1")->body, std::string("{\"result\":[1]}\0", 15));

    // A second claim on a key already committed, even with the same hash, makes the whole write
    // throw and roll back, and a later insertAnswered cannot overwrite the stored 200.
    RequestClaim other = claimOf("k1", "aa", now);
    EXPECT_THROW(writeSetting(*stores, other, "lost the key", true), RequestKeyTaken);
    EXPECT_TRUE(other.taken);
    EXPECT_FALSE(other.claimed);
    EXPECT_EQ(settings(location, "lost the key"), 0);
    EXPECT_FALSE(stores->requestKeys.insertAnswered(other, 400, "{}"));
    EXPECT_EQ(stores->requestKeys.find("k1")->status, 200);

    // Without a claim, transactions write no key.
    auto conn = stores->pool.acquire();
    Transaction tx(conn.db());
    tx.commit();
    // Only k1 is stored: the rolled-back write, the repeated write of the same claim and this
    // claimless commit each added no key.
    EXPECT_EQ(RawDb(location).integer("SELECT count(*) FROM request_keys"), 1);
}

TEST(RequestKeys, ExpiredKeysGoInBoundedBatches) {
    TempDir dir;
    const std::string location = copyOfDemoDatabase(dir, "expiry.db");
    FixedClock clock(std::chrono::system_clock::now());
    const auto stores = openStores(location, clock);
    // Twenty more keys than one batch removes, so one expire call must leave some expired rows
    // behind.
    const int old = kExpiredKeysPerClaim + 20;
    for (int i = 0; i < old; ++i)
        ASSERT_TRUE(stores->requestKeys.insertAnswered(
            claimOf("old" + std::to_string(i), "h", stores->requestKeys.now()), 200, "{}"));
    // The young key is stamped one second before the old ones reach their lifetime.
    clock.advance(kRequestKeyLifetime - 1s);
    ASSERT_TRUE(stores->requestKeys.insertAnswered(
        claimOf("young", "h", stores->requestKeys.now()), 200, "{}"));
    EXPECT_TRUE(stores->requestKeys.find("old0")) << "still within its day";

    // After one more second the old keys are exactly one lifetime old, and find already treats
    // them as gone, so the boundary age counts as expired.
    clock.advance(1s);
    EXPECT_FALSE(stores->requestKeys.find("old0")) << "a day old";
    stores->requestKeys.expire("old119");
    const auto count = [&] { return RawDb(location).integer("SELECT count(*) FROM request_keys"); };
    // find hid the expired rows without deleting them; expire removes the claimed key's own row
    // plus one batch, e.g. with a batch of 100: 121 rows, minus 1, minus 100, leaves 20.
    EXPECT_EQ(count(), 1 + old - 1 - kExpiredKeysPerClaim);
    EXPECT_EQ(RawDb(location).integer("SELECT count(*) FROM request_keys WHERE request_key = "
                                      "'old119'"),
              0)
        << "the claimed key's own expired row goes first";
    // The old rows still left, fewer than a batch, all go; the young key is not expired and stays.
    stores->requestKeys.expire("young");
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(stores->requestKeys.find("young"));
}

TEST(RequestKeys, AStoreFileOfTheSchemaBeforeGetsTheTable) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "v6.db");
    // Dropping the table and setting SQLite's user_version to 6 makes the file look like the
    // earlier schema; opening it must upgrade it to kSchemaVersion and recreate request_keys.
    RawDb(path, true).exec("DROP TABLE request_keys; PRAGMA user_version = 6");
    const auto stores = openStores(path);
    EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), kSchemaVersion);
    ASSERT_TRUE(stores->requestKeys.insertAnswered(claimOf("k", "h", stores->requestKeys.now()),
                                                   200, "{}"));
    EXPECT_EQ(stores->requestKeys.find("k")->status, 200);
}

} // namespace
