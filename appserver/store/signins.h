#pragma once

// Failed sign-ins, kept in the store so that every server of a cluster counts the same
// guesses. What the counts lead to (when to lock, for how long) is the sign-in guard's.

#include "pool.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace varnel::store {

enum class SignInKey { Account, Address };

class SignInFailureStore {
  public:
    explicit SignInFailureStore(Pool &pool) : m_pool(pool) {}

    // The later end of the locks on `account` and `address` (milliseconds since the epoch);
    // 0 when neither has one.
    std::int64_t lockedUntil(std::string_view account, std::string_view address);

    // Counts a failure at `now`. A record quiet since before `forgetBefore` starts over.
    // `lockFor` turns the new count into the end of a lock (0: none); a lock never shortens.
    void count(SignInKey kind, std::string_view name, std::int64_t now, std::int64_t forgetBefore,
               const std::function<std::int64_t(std::int64_t failures)> &lockFor);

    void clear(SignInKey kind, std::string_view name);

    // Drops the records quiet since before `before` and no longer locked.
    void forget(std::int64_t before, std::int64_t now);

  private:
    Pool &m_pool;
};

} // namespace varnel::store
