#include "signinguard.h"

#include "methodrouter.h"

#include <algorithm>

namespace varnel::appserver {

namespace {

constexpr std::string_view kTooMany =
    "Çok fazla hatalı giriş denemesi, lütfen bir süre sonra tekrar deneyiniz.";
// Records of accounts and addresses that have been quiet this long are forgotten once the
// tables grow, so that a flood of addresses cannot grow them without end.
constexpr std::chrono::hours kForgetAfter{1};
constexpr std::size_t kPruneAbove = 10000;

} // namespace

void SignInGuard::check(std::string_view account, std::string_view address) {
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    const auto locked = [&](const Records &records, std::string_view key) {
        const auto found = records.find(std::string(key));
        return found != records.end() && found->second.lockedUntil > now;
    };
    if (locked(m_accounts, account) || locked(m_addresses, address))
        throw TooManyAttempts(std::string(kTooMany));
}

void SignInGuard::count(Records &records, std::string_view key, int threshold,
                        Clock::time_point now) {
    Record &r = records[std::string(key)];
    r.last = now;
    if (++r.failures < threshold)
        return;
    const int doublings = std::min(r.failures - threshold, 10);
    r.lockedUntil = now + std::min<Clock::duration>(std::chrono::seconds(1LL << doublings), kMaxLock);
}

void SignInGuard::failed(std::string_view account, std::string_view address) {
    const auto now = Clock::now();
    std::lock_guard lock(m_mutex);
    prune(now);
    count(m_accounts, account, kAccountFailures, now);
    count(m_addresses, address, kAddressFailures, now);
}

void SignInGuard::succeeded(std::string_view account) {
    std::lock_guard lock(m_mutex);
    m_accounts.erase(std::string(account));
}

void SignInGuard::prune(Clock::time_point now) {
    for (Records *records : {&m_accounts, &m_addresses}) {
        if (records->size() <= kPruneAbove)
            continue;
        std::erase_if(*records, [&](const auto &entry) {
            return entry.second.lockedUntil < now && now - entry.second.last > kForgetAfter;
        });
    }
}

} // namespace varnel::appserver
