/*
 * Keeps failed sign-in counts per account and per address in sign_in_failures, and borrows a
 * pooled connection for each call. count upserts one row and restarts a count whose last failure
 * is older than forgetBefore. It then asks lockFor for a lock end and raises locked_until only
 * when that end is later, all in one transaction. lockedUntil reads the later lock across an
 * account and an address, clear drops one row, and forget prunes rows that are both stale and
 * unlocked.
 */
#include "signins.h"

#include "store.h"

namespace varnel::store {

namespace {

// The max runs over at most two rows, one per kind; coalesce turns "no rows" into 0.
constexpr std::string_view kLockedSql = R"sql(
SELECT coalesce(max(locked_until), 0) FROM sign_in_failures
WHERE (kind = 'account' AND name = ?1) OR (kind = 'address' AND name = ?2)
)sql";

// ?1 is the kind, ?2 the name, ?3 now and ?4 forgetBefore. A new row starts at 1 with no lock. For
// a row last failed at 1000, a forgetBefore of 5000 restarts the count at 1, while a forgetBefore
// of 800 adds one. locked_until is left alone here, so RETURNING hands back the lock already in
// force.
constexpr std::string_view kCountSql = R"sql(
INSERT INTO sign_in_failures (kind, name, failures, last_failure, locked_until)
VALUES (?1, ?2, 1, ?3, 0)
ON CONFLICT (kind, name) DO UPDATE
SET failures = CASE WHEN sign_in_failures.last_failure < ?4 THEN 1
                    ELSE sign_in_failures.failures + 1 END,
    last_failure = ?3
RETURNING failures, locked_until
)sql";

constexpr std::string_view kLockSql =
    "UPDATE sign_in_failures SET locked_until = ?3 WHERE kind = ?1 AND name = ?2";

constexpr std::string_view kClearSql =
    "DELETE FROM sign_in_failures WHERE kind = ?1 AND name = ?2";

constexpr std::string_view kForgetSql =
    "DELETE FROM sign_in_failures WHERE last_failure < ?1 AND locked_until < ?2";

// Maps the enum to the two texts the table's CHECK constraint allows.
std::string_view kindText(SignInKey kind) {
    return kind == SignInKey::Account ? "account" : "address";
}

} // namespace

std::int64_t SignInFailureStore::lockedUntil(std::string_view account, std::string_view address) {
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kLockedSql);
    StatementUse use(st);
    st.bind(1, account).bind(2, address);
    return st.step() ? st.integer(0) : 0;
}

void SignInFailureStore::count(SignInKey kind, std::string_view name, std::int64_t now,
                               std::int64_t forgetBefore,
                               const std::function<std::int64_t(std::int64_t)> &lockFor) {
    auto conn = m_pool.acquire();
    // The count and the lock it leads to in one transaction: the row stays locked between
    // them, so two servers counting at once cannot shorten each other's lock.
    Transaction tx(conn.db());
    std::int64_t failures = 0, lockedUntil = 0;
    {
        Statement &st = conn->prepared(kCountSql);
        StatementUse use(st);
        st.bind(1, kindText(kind)).bind(2, name).bind(3, now).bind(4, forgetBefore);
        if (!st.step())
            throw StoreError("counting a failed sign-in returned nothing");
        failures = st.integer(0);
        lockedUntil = st.integer(1);
    }
    // With a lock already ending at 9000, a lockFor result of 6000, or of 0 for no lock, writes
    // nothing, so a lock can only grow.
    const std::int64_t until = lockFor(failures);
    if (until > lockedUntil)
        conn->prepared(kLockSql).bind(1, kindText(kind)).bind(2, name).bind(3, until).run();
    tx.commit();
}

void SignInFailureStore::clear(SignInKey kind, std::string_view name) {
    auto conn = m_pool.acquire();
    conn->prepared(kClearSql).bind(1, kindText(kind)).bind(2, name).run();
}

void SignInFailureStore::forget(std::int64_t before, std::int64_t now) {
    auto conn = m_pool.acquire();
    conn->prepared(kForgetSql).bind(1, before).bind(2, now).run();
}

} // namespace varnel::store
