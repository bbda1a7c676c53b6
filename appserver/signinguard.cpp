/*
 * Turns failed sign-ins into timed locks kept in the shared failure store. check refuses while the
 * account's or the address's lock runs. failed counts one failure under both keys and sets each
 * lock from its new count. succeeded clears only the account's count.
 */
#include "signinguard.h"

#include "methodrouter.h"

#include <algorithm>

namespace varnel::appserver {

namespace {

using namespace std::chrono;

constexpr std::string_view kTooMany =
    "Çok fazla hatalı giriş denemesi, lütfen bir süre sonra tekrar deneyiniz.";

std::int64_t nowMs() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The end of the lock `failures` earn past `threshold`: 1 s, then doubling up to kMaxLock.
std::int64_t lockEnd(std::int64_t now, std::int64_t failures, int threshold) {
    if (failures < threshold)
        return 0;
    // Capping the shift at 10 keeps 1 << doublings small, and the 15-minute cap already bites at
    // 2^10 = 1024 s. For an account, failure 5 locks 1 s, failure 6 locks 2 s, failure 14 locks
    // 512 s, and failure 15 and later lock 900 s.
    const auto doublings = std::min<std::int64_t>(failures - threshold, 10);
    const milliseconds lock =
        std::min<milliseconds>(seconds(std::int64_t{1} << doublings), SignInGuard::kMaxLock);
    return now + lock.count();
}

} // namespace

void SignInGuard::check(std::string_view account, std::string_view address) {
    const std::int64_t now = nowMs();
    const std::int64_t until = m_records.lockedUntil(account, address);
    // The wait is rounded up: 1500 ms left gives (1500 + 999) / 1000 = 2 s, so a client waiting
    // that long is never early.
    if (until > now)
        throw TooManyAttempts(std::string(kTooMany),
                              seconds((until - now + 999) / 1000)); // rounded up
}

void SignInGuard::failed(std::string_view account, std::string_view address) {
    m_failures.fetch_add(1, std::memory_order_relaxed);
    const std::int64_t now = nowMs();
    const std::int64_t forgetBefore = now - duration_cast<milliseconds>(kForgetAfter).count();
    m_records.forget(forgetBefore, now);
    m_records.count(store::SignInKey::Account, account, now, forgetBefore,
                    [now](std::int64_t n) { return lockEnd(now, n, kAccountFailures); });
    m_records.count(store::SignInKey::Address, address, now, forgetBefore,
                    [now](std::int64_t n) { return lockEnd(now, n, kAddressFailures); });
}

void SignInGuard::succeeded(std::string_view account) {
    m_records.clear(store::SignInKey::Account, account);
}

} // namespace varnel::appserver
