#pragma once

#include "appserver/store/signins.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace varnel::appserver {

// Slows down password guessing. Failed sign-ins are counted per account (its workstation's
// computer ID) and per caller's real address, in the store, so every server of a cluster sees
// every guess. Past a few, further attempts from that account or address are refused for a
// time that doubles with each failure, up to kMaxLock. A success clears the account's count
// only: one valid account must not let a guesser clear its address. Records quiet for
// kForgetAfter start over and are dropped.
class SignInGuard {
  public:
    static constexpr int kAccountFailures = 5;
    static constexpr int kAddressFailures = 20;
    static constexpr std::chrono::minutes kMaxLock{15};
    static constexpr std::chrono::hours kForgetAfter{1};

    explicit SignInGuard(store::SignInFailureStore &records) : m_records(records) {}

    // Throws TooManyAttempts, with the time left, while the account or the address is locked.
    void check(std::string_view account, std::string_view address);
    void failed(std::string_view account, std::string_view address);
    void succeeded(std::string_view account);

    // The failures this server has seen since it started (the store's counts are shared).
    std::uint64_t failures() const { return m_failures.load(std::memory_order_relaxed); }

  private:
    store::SignInFailureStore &m_records;
    std::atomic<std::uint64_t> m_failures{0};
};

} // namespace varnel::appserver
