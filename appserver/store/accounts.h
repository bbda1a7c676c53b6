#pragma once

// Users, workstations and sessions: who may sign in from where, the session tokens, and which
// customers a signed-in user may act for.

#include "clock.h"
#include "pool.h"
#include "store.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::store {

// The signed-in user behind a request, as the server's own records have it; never taken from
// what a client sends.
struct Caller {
    std::int32_t user = 0;        // users.id, the session object's FSirano
    std::string name;
    std::int32_t kind = 0;        // 1 and 2 salespeople, 3 and 4 dealers
    std::int32_t customer = 0;    // a dealer's own customer; 0 for a salesperson
    std::int32_t salesperson = 0; // a salesperson's number; 0 for a dealer
    bool isSalesperson() const { return kind == 1 || kind == 2; }
};

// The account registered for a workstation, as the sign-in checks it.
struct WorkstationAccount {
    TSonucBilgisi session;    // filled as the client's session object, FSIFRE empty
    std::string passwordHash; // empty: the account cannot sign in
};

// A session dies after this long without a call.
inline constexpr std::chrono::hours kSessionIdleLimit{12};

class AccountStore {
  public:
    AccountStore(Pool &pool, const Clock &clock) : m_pool(pool), m_clock(clock) {}

    // The account registered for a computer ID; nullopt when the ID is unknown. Inactive
    // accounts are returned too (FAKTIF 0).
    std::optional<WorkstationAccount> workstationAccount(std::string_view computerId);

    // Starts a session for an active user and returns its token; only the token's hash is
    // kept. Throws Refused when the user is not active.
    std::string openSession(std::int32_t user);

    // The caller a token stands for: nullopt for an unknown or expired token, or when the
    // user is no longer active.
    std::optional<Caller> caller(std::string_view token);

    // The customer `caller` acts for when a call names `requested`: a dealer only its own
    // (a call naming 0 means its own), a salesperson only a customer it serves. nullopt when
    // the caller may not act for it.
    std::optional<std::int32_t> customerFor(const Caller &caller, std::int32_t requested);

    // Binds a workstation to a user, replacing an earlier registration of the same ID. The
    // user name compares without regard to ASCII case. Throws StoreError for an unknown user.
    void registerWorkstation(std::string_view computerId, std::string_view userName);

    // Sets a user's password (kept as a hash) or active flag; a new password or making a user
    // inactive ends its sessions. Throws StoreError for an unknown user.
    void setPassword(std::string_view userName, std::string_view password);
    void setActive(std::string_view userName, bool active);

    // All users by name.
    std::vector<UserSummary> listUsers();

  private:
    std::int64_t userId(Pool::Lease &conn, std::string_view userName);

    Pool &m_pool;
    const Clock &m_clock;
};

} // namespace varnel::store
