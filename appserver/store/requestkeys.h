#pragma once

// Answers kept under the request keys of data-changing calls, so that a call sent again with
// its key is answered without being carried out again. A request claims its key inside the
// transaction of its write (Transaction::commit inserts the claim of the thread's request
// just before COMMIT): the key's row exists exactly when the write committed, on every server
// of the store.

#include "clock.h"
#include "engine.h"
#include "pool.h"
#include "store.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::store {

// How long a key and its answer are kept.
inline constexpr std::chrono::hours kRequestKeyLifetime{24};
// Expired rows removed at most per call that claims a key: bounded work per request.
inline constexpr int kExpiredKeysPerClaim = 100;

// What a request stores under its key, and what became of it.
struct RequestClaim {
    std::string key;
    std::string requestHash;    // hex SHA-256 of what the request asked, by whom
    std::string method;
    std::int64_t claimedAt = 0; // seconds since the epoch
    bool claimed = false;       // this request's row is committed
    bool taken = false;         // another request committed the key first
};

// Another request committed the key first: the transaction that would have claimed it rolls
// back, so this request acted on nothing.
class RequestKeyTaken : public StoreError {
  public:
    using StoreError::StoreError;
};

// The claim of the request the current thread serves, for the scope's lifetime.
class ClaimScope {
  public:
    explicit ClaimScope(RequestClaim &claim);
    ~ClaimScope();
    ClaimScope(const ClaimScope &) = delete;
    ClaimScope &operator=(const ClaimScope &) = delete;

    static bool active();
};

// Called by Transaction::commit on its own connection: inserts the thread's claim, once per
// request, or throws RequestKeyTaken; then marks it committed.
void insertClaimBeforeCommit(Database &db);
void claimCommitted() noexcept;

// A key's row as stored.
struct KeptAnswer {
    std::string requestHash;
    std::int64_t claimedAt = 0;
    std::optional<int> status; // unset until the claiming request has answered
    std::string body;
};

class RequestKeyStore {
  public:
    RequestKeyStore(Pool &pool, const Clock &clock) : m_pool(pool), m_clock(clock) {}

    std::int64_t now() const { return epochSeconds(m_clock.now()); }
    // The key's row unless it has expired.
    std::optional<KeptAnswer> find(std::string_view key);
    // Deletes expired rows: the key's own, and at most kExpiredKeysPerClaim others.
    void expire(std::string_view key);
    // Writes the answer into the row the request claimed.
    void keepAnswer(std::string_view key, int status, std::string_view body);
    // Inserts the row of a request that wrote nothing, with its answer; false when another
    // request holds the key.
    bool insertAnswered(const RequestClaim &claim, int status, std::string_view body);

  private:
    std::int64_t expiredBefore() const;

    Pool &m_pool;
    const Clock &m_clock;
};

} // namespace varnel::store
