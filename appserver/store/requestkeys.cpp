/*
 * Claims request keys and reads back the answers kept under them. A ClaimScope points a
 * thread-local pointer at the claim of the request the thread serves; insertClaimBeforeCommit
 * reads that pointer inside the committing transaction and inserts the row only while the claim is
 * not yet marked, and claimCommitted marks it afterwards. The RequestKeyStore methods each take a
 * pooled connection and run kept statements, treating a row as expired once claimed_at is at or
 * before now minus kRequestKeyLifetime.
 */
#include "requestkeys.h"

namespace varnel::store {

namespace {

// Thread-local, so each thread sees only the claim of its own request; null outside a ClaimScope.
thread_local RequestClaim *t_claim = nullptr;

// ON CONFLICT DO NOTHING turns an existing key into a changed-row count of 0 instead of an error;
// callers tell the cases apart by that count.
constexpr std::string_view kInsertClaim = R"sql(
INSERT INTO request_keys (request_key, request_hash, method, claimed_at)
VALUES (?1, ?2, ?3, ?4)
ON CONFLICT (request_key) DO NOTHING
)sql";

constexpr std::string_view kInsertAnswered = R"sql(
INSERT INTO request_keys (request_key, request_hash, method, claimed_at, status, body)
VALUES (?1, ?2, ?3, ?4, ?5, ?6)
ON CONFLICT (request_key) DO NOTHING
)sql";

constexpr std::string_view kFind = R"sql(
SELECT request_hash, claimed_at, status, body FROM request_keys
WHERE request_key = ?1 AND claimed_at > ?2
)sql";

constexpr std::string_view kExpireKey =
    "DELETE FROM request_keys WHERE request_key = ?1 AND claimed_at <= ?2";

// The subquery caps one call's deletions at ?2 expired keys.
constexpr std::string_view kExpireSome = R"sql(
DELETE FROM request_keys WHERE request_key IN (
    SELECT request_key FROM request_keys WHERE claimed_at <= ?1 LIMIT ?2)
)sql";

constexpr std::string_view kKeepAnswer =
    "UPDATE request_keys SET status = ?2, body = ?3 WHERE request_key = ?1";

// Binds ?1 to ?4, which have the same meaning in both insert statements.
void bindClaim(Statement &st, const RequestClaim &claim) {
    st.bind(1, std::string_view(claim.key))
        .bind(2, std::string_view(claim.requestHash))
        .bind(3, std::string_view(claim.method))
        .bind(4, claim.claimedAt);
}

} // namespace

ClaimScope::ClaimScope(RequestClaim &claim) { t_claim = &claim; }

ClaimScope::~ClaimScope() { t_claim = nullptr; }

bool ClaimScope::active() { return t_claim != nullptr; }

void insertClaimBeforeCommit(Database &db) {
    // Once claimed, a later transaction of the same request must not insert again: its own
    // committed row would make the insert change nothing and throw.
    if (!t_claim || t_claim->claimed)
        return;
    const auto st = db.prepare(kInsertClaim);
    bindClaim(*st, *t_claim);
    // Anything but one inserted row means another request's row for the key was committed first.
    if (st->run() != 1) {
        t_claim->taken = true;
        throw RequestKeyTaken("the request key " + t_claim->key +
                              " was committed by another call meanwhile");
    }
}

void claimCommitted() noexcept {
    if (t_claim)
        t_claim->claimed = true;
}

std::int64_t RequestKeyStore::expiredBefore() const {
    // With the 24-hour lifetime, 86400 seconds: at now = 1000000 the cut-off is 913600, and rows
    // claimed at or before it count as expired.
    return now() - std::chrono::duration_cast<std::chrono::seconds>(kRequestKeyLifetime).count();
}

std::optional<KeptAnswer> RequestKeyStore::find(std::string_view key) {
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kFind);
    StatementUse use(st);
    st.bind(1, key).bind(2, expiredBefore());
    if (!st.step())
        return std::nullopt;
    // Status stays unset while column 2 is NULL, which is the case until keepAnswer has run for
    // the key.
    KeptAnswer kept{std::string(st.text(0)), st.integer(1), std::nullopt, {}};
    if (!st.isNull(2)) {
        kept.status = static_cast<int>(st.integer(2));
        kept.body = std::string(st.blob(3));
    }
    return kept;
}

void RequestKeyStore::expire(std::string_view key) {
    const std::int64_t before = expiredBefore();
    auto conn = m_pool.acquire();
    // The key's own expired row is deleted whatever the batch limit, so an old row cannot make a
    // new claim of that key fail.
    conn->prepared(kExpireKey).bind(1, key).bind(2, before).run();
    conn->prepared(kExpireSome).bind(1, before).bind(2, kExpiredKeysPerClaim).run();
}

void RequestKeyStore::keepAnswer(std::string_view key, int status, std::string_view body) {
    auto conn = m_pool.acquire();
    conn->prepared(kKeepAnswer).bind(1, key).bind(2, status).bindBlob(3, body).run();
}

bool RequestKeyStore::insertAnswered(const RequestClaim &claim, int status,
                                     std::string_view body) {
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kInsertAnswered);
    bindClaim(st, claim);
    return st.bind(5, status).bindBlob(6, body).run() == 1;
}

} // namespace varnel::store
