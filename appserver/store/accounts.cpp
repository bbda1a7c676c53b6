/*
 * Reads and writes users, workstations and sessions through pooled connections. At sign-in,
 * workstationAccount reads a workstation's account, then openSession stores the hash of a fresh
 * token. On each later call, caller turns the token back into a Caller, expiring idle sessions and
 * refreshing their last use. customerFor then limits which customer a caller may act for. The
 * administration methods find users by name through userId and end sessions when a password
 * changes or an active flag is cleared.
 */
#include "accounts.h"

#include "passwords.h"

#include <charconv>

namespace varnel::store {

namespace {

// workstationAccount reads these columns by position: 0-5 the user, 6-8 the user's customer, 9-12
// a salesperson, 13 the expected client version. The salesperson is the user's own or, failing
// that, its customer's.
constexpr std::string_view kWorkstationSql = R"sql(
SELECT u.id, u.name, u.password_hash, u.active, u.kind, u.email,
       c.id, c.code, c.name,
       s.id, s.name, s.email, s.phone,
       (SELECT value FROM settings WHERE key = 'client_version')
FROM workstations w
JOIN users u ON u.id = w.user_id
LEFT JOIN customers c ON c.id = u.customer_id
LEFT JOIN salespeople s ON s.id = coalesce(u.salesperson_id, c.salesperson_id)
WHERE w.computer_id = ?1
)sql";

// Only an active user's session matches, so a deactivated user's tokens are shut out here.
constexpr std::string_view kCallerSql = R"sql(
SELECT u.id, u.name, u.kind, coalesce(u.customer_id, 0), coalesce(u.salesperson_id, 0),
       s.last_used_at
FROM sessions s
JOIN users u ON u.id = s.user_id
WHERE s.token_hash = ?1 AND u.active = 1
)sql";

// A session's last use is written at most this often, so that calls stay reads.
constexpr std::int64_t kTouchEverySeconds = 300;

} // namespace

std::optional<WorkstationAccount> AccountStore::workstationAccount(std::string_view computerId) {
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kWorkstationSql);
    StatementUse use(st);
    st.bind(1, computerId);
    if (!st.step())
        return std::nullopt;
    WorkstationAccount account;
    TSonucBilgisi &a = account.session;
    a.FBILGISAYARID = std::string(computerId);
    a.FSirano = static_cast<std::int32_t>(st.integer(0));
    a.FADI = std::string(st.text(1));
    account.passwordHash = std::string(st.text(2));
    a.FAKTIF = st.integer(3) != 0 ? 1 : 0;
    a.FMusteriTipi = static_cast<std::int32_t>(st.integer(4));
    a.FKullanicimail = std::string(st.text(5));
    // The customer and salesperson joins are LEFT joins, so their first column is null when there
    // is none; the fields then keep their defaults.
    if (!st.isNull(6)) {
        a.FCARINO = static_cast<std::int32_t>(st.integer(6));
        a.Fcarikod = std::string(st.text(7));
        a.FCariAdi = std::string(st.text(8));
    }
    if (!st.isNull(9)) {
        a.FSaticiNo = static_cast<std::int32_t>(st.integer(9));
        a.FSaticiAdi = std::string(st.text(10));
        a.FSaticiMail = std::string(st.text(11));
        a.FSaticiTelefon = std::string(st.text(12));
    }
    const std::string_view version = st.text(13);
    // from_chars leaves FVersion untouched when the setting is absent or not a number.
    std::from_chars(version.data(), version.data() + version.size(), a.FVersion);
    a.FVarmi = true;
    return account;
}

std::string AccountStore::openSession(std::int32_t user) {
    static constexpr std::string_view kSql = R"sql(
INSERT INTO sessions (token_hash, user_id, created_at, last_used_at)
SELECT ?1, id, ?3, ?3 FROM users WHERE id = ?2 AND active = 1
)sql";
    const std::string token = newSessionToken();
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    st.bind(1, tokenHash(token))
        .bind(2, static_cast<std::int64_t>(user))
        .bind(3, epochSeconds(m_clock.now()));
    // The INSERT ... SELECT adds a row only when the user exists and is active, so anything other
    // than one changed row means the user cannot have a session.
    if (st.run() != 1)
        throw Refused("Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !");
    return token;
}

std::optional<Caller> AccountStore::caller(std::string_view token) {
    // Malformed tokens are turned away before any hashing or query.
    if (!looksLikeToken(token))
        return std::nullopt;
    const std::string hash = tokenHash(token);
    const std::int64_t now = epochSeconds(m_clock.now());
    auto conn = m_pool.acquire();
    std::int64_t lastUsed = 0;
    Caller c;
    {
        // The read sits in its own block so its statement use ends before the same connection runs
        // the DELETE or UPDATE below.
        Statement &st = conn->prepared(kCallerSql);
        StatementUse use(st);
        st.bind(1, hash);
        if (!st.step())
            return std::nullopt;
        c.user = static_cast<std::int32_t>(st.integer(0));
        c.name = std::string(st.text(1));
        c.kind = static_cast<std::int32_t>(st.integer(2));
        c.customer = static_cast<std::int32_t>(st.integer(3));
        c.salesperson = static_cast<std::int32_t>(st.integer(4));
        lastUsed = st.integer(5);
    }
    const std::int64_t idleLimit =
        std::chrono::duration_cast<std::chrono::seconds>(kSessionIdleLimit).count();
    // Once idle past 12 h (43,200 s), the session row is deleted and the token stops working.
    if (now - lastUsed > idleLimit) {
        static constexpr std::string_view kExpire = "DELETE FROM sessions WHERE token_hash = ?1";
        conn->prepared(kExpire).bind(1, hash).run();
        return std::nullopt;
    }
    // The last use is written at most once per 300 s. A call 200 s after the stored time writes
    // nothing; a call 400 s after moves it to now. The stored time can therefore lag a call by up
    // to 300 s, and expiry counts from it.
    if (now - lastUsed > kTouchEverySeconds) {
        static constexpr std::string_view kTouch =
            "UPDATE sessions SET last_used_at = ?2 WHERE token_hash = ?1";
        conn->prepared(kTouch).bind(1, hash).bind(2, now).run();
    }
    return c;
}

std::optional<std::int32_t> AccountStore::customerFor(const Caller &caller,
                                                      std::int32_t requested) {
    // For a dealer, requested 0 or its own customer gives its own customer; a user without a
    // customer gets nothing.
    if (!caller.isSalesperson()) {
        if (caller.customer != 0 && (requested == 0 || requested == caller.customer))
            return caller.customer;
        return std::nullopt;
    }
    static constexpr std::string_view kServes =
        "SELECT 1 FROM customers WHERE id = ?1 AND salesperson_id = ?2";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kServes);
    StatementUse use(st);
    st.bind(1, static_cast<std::int64_t>(requested))
        .bind(2, static_cast<std::int64_t>(caller.salesperson));
    // With requested 0 the || stops before step, so a salesperson naming no customer gets nullopt
    // without the query running. Otherwise a row must exist with this salesperson's number.
    if (requested == 0 || !st.step())
        return std::nullopt;
    return requested;
}

std::int64_t AccountStore::userId(Pool::Lease &conn, std::string_view userName) {
    static constexpr std::string_view kSql = "SELECT id FROM users WHERE name = ?1";
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    st.bind(1, userName);
    // Unknown names throw instead of returning, so the callers below reach no write for a missing
    // user.
    if (!st.step())
        throw StoreError("no such user: " + std::string(userName));
    return st.integer(0);
}

void AccountStore::registerWorkstation(std::string_view computerId, std::string_view userName) {
    static constexpr std::string_view kSql = R"sql(
INSERT INTO workstations (computer_id, user_id, registered_at)
VALUES (?1, ?2, ?3)
ON CONFLICT (computer_id) DO UPDATE
SET user_id = excluded.user_id, registered_at = excluded.registered_at
)sql";
    if (computerId.empty())
        throw StoreError("a workstation needs a computer ID");
    auto conn = m_pool.acquire();
    const std::int64_t user = userId(conn, userName);
    std::string when = localIsoTime(m_clock.now());
    // The ISO date-time's separator at index 10 becomes a space before the time is stored.
    when[10] = ' ';
    conn->prepared(kSql).bind(1, computerId).bind(2, user).bind(3, when).run();
}

void AccountStore::setPassword(std::string_view userName, std::string_view password) {
    // The hash is made before a connection is leased, so no pooled connection is held while
    // hashing.
    const std::string hash = hashPassword(password);
    auto conn = m_pool.acquire();
    const std::int64_t user = userId(conn, userName);
    // A new password ends the sessions opened with the old one.
    Transaction tx(conn.db());
    // The password update and the session deletion run in one transaction and are committed
    // together.
    conn.db().prepare("UPDATE users SET password_hash = ?2 WHERE id = ?1")
        ->bind(1, user)
        .bind(2, hash)
        .run();
    conn.db().prepare("DELETE FROM sessions WHERE user_id = ?1")->bind(1, user).run();
    tx.commit();
}

void AccountStore::setActive(std::string_view userName, bool active) {
    auto conn = m_pool.acquire();
    const std::int64_t user = userId(conn, userName);
    Transaction tx(conn.db());
    conn.db().prepare("UPDATE users SET active = ?2 WHERE id = ?1")
        ->bind(1, user)
        .bind(2, active ? 1 : 0)
        .run();
    // Reactivating a user deletes nothing; sessions ended by deactivation stay ended.
    if (!active)
        conn.db().prepare("DELETE FROM sessions WHERE user_id = ?1")->bind(1, user).run();
    tx.commit();
}

std::vector<UserSummary> AccountStore::listUsers() {
    // The last column shows a dealer's customer name, else the user's salesperson's name, else an
    // empty text.
    static constexpr std::string_view kSql = R"sql(
SELECT u.name, u.kind, u.active, coalesce(c.code, ''), coalesce(c.name, s.name, '')
FROM users u
LEFT JOIN customers c ON c.id = u.customer_id
LEFT JOIN salespeople s ON s.id = u.salesperson_id
ORDER BY u.name
)sql";
    auto conn = m_pool.acquire();
    Statement &st = conn->prepared(kSql);
    StatementUse use(st);
    std::vector<UserSummary> users;
    while (st.step())
        users.push_back({std::string(st.text(0)), static_cast<int>(st.integer(1)),
                         st.integer(2) != 0, std::string(st.text(3)), std::string(st.text(4))});
    return users;
}

} // namespace varnel::store
