// The failed sign-in records the guard counts with: counting, locks that never shorten,
// records that start over and go away once quiet.

#include "appserver/store/stores.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::store {
namespace {

using testing::copyOfDemoDatabase;
using testing::TempDir;

TEST(SignInFailureStore, CountsLocksAndForgets) {
    TempDir dir;
    auto stores = openStores(copyOfDemoDatabase(dir, "signins.db"));
    SignInFailureStore &records = stores->signIns;
    std::vector<std::int64_t> seen;
    const auto lockAt = [&](std::int64_t until) {
        return [&seen, until](std::int64_t failures) {
            seen.push_back(failures);
            return until;
        };
    };

    // Counts go up per record; the same name as the other kind is another record.
    records.count(SignInKey::Account, "PC-1", 100, 0, lockAt(0));
    records.count(SignInKey::Account, "PC-1", 200, 0, lockAt(5000));
    records.count(SignInKey::Address, "PC-1", 200, 0, lockAt(0));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 2, 1}));
    EXPECT_EQ(records.lockedUntil("PC-1", "10.0.0.1"), 5000);
    EXPECT_EQ(records.lockedUntil("PC-2", "PC-1"), 0);

    // A shorter lock counted later leaves the longer one.
    records.count(SignInKey::Account, "PC-1", 300, 0, lockAt(4000));
    EXPECT_EQ(records.lockedUntil("PC-1", ""), 5000);
    // The address's lock counts for any account tried from it; the later end wins.
    records.count(SignInKey::Address, "10.0.0.1", 300, 0, lockAt(7000));
    EXPECT_EQ(records.lockedUntil("PC-1", "10.0.0.1"), 7000);
    EXPECT_EQ(records.lockedUntil("PC-9", "10.0.0.1"), 7000);

    // A record quiet since before the cut starts over.
    seen.clear();
    records.count(SignInKey::Account, "PC-1", 10000, 9000, lockAt(0));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));

    // Clearing an account leaves the address of the same name.
    records.clear(SignInKey::Account, "PC-1");
    EXPECT_EQ(records.lockedUntil("PC-1", ""), 0);
    seen.clear();
    records.count(SignInKey::Address, "PC-1", 10000, 0, lockAt(0));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{2}));

    // Forgetting drops quiet, unlocked records only: 10.0.0.1 (locked until 7000) stays
    // while the lock lasts, PC-1's address record (failed at 10000) stays as recent.
    records.forget(5000, 6000);
    EXPECT_EQ(records.lockedUntil("", "10.0.0.1"), 7000);
    records.forget(5000, 8000);
    EXPECT_EQ(records.lockedUntil("", "10.0.0.1"), 0);
    seen.clear();
    records.count(SignInKey::Address, "10.0.0.1", 11000, 0, lockAt(0));
    records.count(SignInKey::Address, "PC-1", 11000, 0, lockAt(0));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1, 3}));
}

} // namespace
} // namespace varnel::store
