#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnel::appserver {

// Slows down password guessing. Failed sign-ins are counted per account (its workstation's
// computer ID) and per address; past a few, further attempts from that account or address are
// refused for a time that doubles with each failure, up to kMaxLock. A success clears the
// account's count.
class SignInGuard {
  public:
    static constexpr int kAccountFailures = 5;
    static constexpr int kAddressFailures = 20;
    static constexpr std::chrono::minutes kMaxLock{15};

    // Throws TooManyAttempts while the account or the address is locked.
    void check(std::string_view account, std::string_view address);
    void failed(std::string_view account, std::string_view address);
    void succeeded(std::string_view account);

  private:
    using Clock = std::chrono::steady_clock;
    struct Record {
        int failures = 0;
        Clock::time_point lockedUntil{};
        Clock::time_point last{};
    };
    using Records = std::unordered_map<std::string, Record>;

    static void count(Records &records, std::string_view key, int threshold, Clock::time_point now);
    void prune(Clock::time_point now);

    std::mutex m_mutex;
    Records m_accounts;  // guarded by m_mutex
    Records m_addresses; // guarded by m_mutex
};

} // namespace varnel::appserver
