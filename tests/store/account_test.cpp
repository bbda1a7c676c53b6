/*
 * Checks the account store against a demo database: workstation lookups that return a full session
 * record with an argon2id hash instead of the password, workstation binding, password changes, the
 * user list, session tokens with idle expiry and deactivation, which customer a caller may act
 * for, migration of schema-three plain passwords, and refusal of files that are not a current
 * store. Read-only tests share one demo database, while tests that write open a copy inside a
 * TempDir. SessionTest opens its copy with a FixedClock, so idle expiry is driven by advancing the
 * clock instead of waiting.
 */
#include "appserver/store/passwords.h"
#include "appserver/store/schema.h"
#include "appserver/store/stores.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>

namespace varnel::store {
namespace {

using testing::backToPlainPasswords;
using testing::withoutSchemaFive;
using testing::copyOfDemoDatabase;
using testing::localTime;
using testing::RawDb;
using testing::sharedDemoDatabase;
using testing::TempDir;

// Builds an expected session record. FAKTIF 1, FVersion 2 and FVarmi true are fixed for every
// record built here, so the four demo accounts are all active and registered.
TSonucBilgisi account(std::string id, std::int32_t user, std::string name, std::int32_t kind,
                      std::string mail, std::int32_t customer, std::string customerCode,
                      std::string customerName, std::int32_t salesperson,
                      std::string salespersonName, std::string salespersonMail,
                      std::string salespersonPhone) {
    TSonucBilgisi a;
    a.FBILGISAYARID = std::move(id);
    a.FSirano = user;
    a.FADI = std::move(name);
    a.FAKTIF = 1;
    a.FMusteriTipi = kind;
    a.FKullanicimail = std::move(mail);
    a.FCARINO = customer;
    a.Fcarikod = std::move(customerCode);
    a.FCariAdi = std::move(customerName);
    a.FSaticiNo = salesperson;
    a.FSaticiAdi = std::move(salespersonName);
    a.FSaticiMail = std::move(salespersonMail);
    a.FSaticiTelefon = std::move(salespersonPhone);
    a.FVersion = 2;
    a.FVarmi = true;
    return a;
}

TEST(WorkstationAccount, DemoWorkstationsGiveTheirFullAccounts) {
    auto stores = openStores(sharedDemoDatabase());
    const TSonucBilgisi expected[] = {
        account("DEMO-BAYI", 3, "BAYI", 3, "bayi@ozturkoto.example", 1, "120.01.0001",
                "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.", 1, "AHMET YILMAZ",
                "ahmet.yilmaz@toptan.example", "0532 555 10 01"),
        account("DEMO-BAYI4", 4, "BAYI4", 4, "bayi4@kayaoto.example", 2, "120.01.0002",
                "KAYA KARDEŞLER OTO YEDEK PARÇA", 2, "MEHMET KAYA", "mehmet.kaya@toptan.example",
                "0533 555 10 02"),
        account("DEMO-SATICI", 1, "SATICI", 1, "ahmet.yilmaz@toptan.example", 0, "", "", 1,
                "AHMET YILMAZ", "ahmet.yilmaz@toptan.example", "0532 555 10 01"),
        account("DEMO-SATICI2", 2, "SATICI2", 2, "mehmet.kaya@toptan.example", 0, "", "", 2,
                "MEHMET KAYA", "mehmet.kaya@toptan.example", "0533 555 10 02"),
    };
    for (const TSonucBilgisi &e : expected) {
        const auto actual = stores->accounts.workstationAccount(e.FBILGISAYARID);
        ASSERT_TRUE(actual.has_value()) << e.FBILGISAYARID;
        // The whole session record is compared, so any field the store fills differently, FSIFRE
        // included, fails here.
        EXPECT_EQ(actual->session, e) << e.FBILGISAYARID;
    }
}

TEST(WorkstationAccount, CarriesAPasswordHashNeverThePassword) {
    auto stores = openStores(sharedDemoDatabase());
    // DEMO-PASIF is included, which shows an inactive account still carries its hash.
    for (const char *id : {"DEMO-BAYI", "DEMO-BAYI4", "DEMO-SATICI", "DEMO-SATICI2", "DEMO-PASIF"}) {
        SCOPED_TRACE(id);
        const auto a = stores->accounts.workstationAccount(id);
        ASSERT_TRUE(a.has_value());
        // The session record never carries the password. Only passwordHash holds a verifiable
        // form.
        EXPECT_EQ(a->session.FSIFRE, "");
        EXPECT_TRUE(a->passwordHash.starts_with("$argon2id$")) << a->passwordHash;
        EXPECT_TRUE(verifyPassword(a->passwordHash, "1234"));
        EXPECT_FALSE(verifyPassword(a->passwordHash, "1235"));
    }
    const std::string hash = stores->accounts.workstationAccount("DEMO-BAYI")->passwordHash;
    // Near misses must all fail: empty, one digit too many, a leading blank, and one digit short.
    for (const char *wrong : {"", "12345", " 1234", "123"})
        EXPECT_FALSE(verifyPassword(hash, wrong)) << wrong;

    // The generated users have no password: nothing verifies against an empty hash.
    const auto generated = RawDb(sharedDemoDatabase())
                               .rows("SELECT w.computer_id FROM workstations w "
                                     "JOIN users u ON u.id = w.user_id WHERE u.name NOT IN "
                                     "('BAYI', 'BAYI4', 'SATICI', 'SATICI2', 'PASIF') "
                                     "ORDER BY 1 LIMIT 1");
    ASSERT_EQ(generated.size(), 1u);
    // RawDb returns text with a two-character type tag (see "t:password_hash" below), so substr(2)
    // strips it to get the bare computer id.
    const auto a = stores->accounts.workstationAccount(generated[0][0].substr(2));
    ASSERT_TRUE(a.has_value());
    // A user without a password has an empty hash, and neither the empty password nor 1234
    // verifies against it.
    EXPECT_EQ(a->passwordHash, "");
    for (const char *password : {"", "1234"})
        EXPECT_FALSE(verifyPassword(a->passwordHash, password)) << password;
}

TEST(WorkstationAccount, InactiveAccountIsReturnedAsInactive) {
    auto stores = openStores(sharedDemoDatabase());
    const auto pasif = stores->accounts.workstationAccount("DEMO-PASIF");
    ASSERT_TRUE(pasif.has_value());
    EXPECT_EQ(pasif->session.FADI, "PASIF");
    EXPECT_EQ(pasif->session.FAKTIF, 0);
    EXPECT_EQ(pasif->session.FMusteriTipi, 3);
    // The inactive account still has customer 3, which is why the served-customer query below
    // looks for ids above 3.
    EXPECT_EQ(pasif->session.FCARINO, 3);
    EXPECT_EQ(pasif->session.Fcarikod, "120.01.0003");
    EXPECT_TRUE(pasif->session.FVarmi);
}

TEST(WorkstationAccount, UnknownComputerIdsGiveNothing) {
    auto stores = openStores(sharedDemoDatabase());
    // Lookups are exact matches: a trailing blank, a prefix, or a quoted SQL fragment finds
    // nothing.
    for (const char *id : {"", "NO-SUCH-PC", "DEMO-BAYI ", "DEMO-", "' OR 1=1 --"})
        EXPECT_FALSE(stores->accounts.workstationAccount(id).has_value()) << id;
}

TEST(RegisterWorkstation, BindsReplacesAndRefusesUnknownUsers) {
    TempDir dir;
    const std::string location = copyOfDemoDatabase(dir, "reg.db");
    auto stores = openStores(location);
    AccountStore &accounts = stores->accounts;
    struct Step {
        const char *computerId;
        const char *user;
        const char *expectedUser; // nullptr: registering fails
    };
    // The steps run in order on one copy. The second step rebinds NEW-PC-1, and the third rebinds
    // an existing demo workstation to another user.
    const Step steps[] = {
        {"NEW-PC-1", "BAYI4", "BAYI4"},
        {"NEW-PC-1", "satici", "SATICI"}, // replaces; names compare without case
        {"DEMO-BAYI", "SATICI2", "SATICI2"},
        {"NEW-PC-2", "NOBODY", nullptr},
        {"", "BAYI", nullptr},
    };
    for (const Step &s : steps) {
        if (!s.expectedUser) {
            // An unknown user or an empty computer id throws StoreError and leaves no binding
            // behind.
            EXPECT_THROW(accounts.registerWorkstation(s.computerId, s.user), StoreError)
                << s.computerId;
            EXPECT_FALSE(accounts.workstationAccount(s.computerId).has_value()) << s.computerId;
            continue;
        }
        accounts.registerWorkstation(s.computerId, s.user);
        const auto a = accounts.workstationAccount(s.computerId);
        ASSERT_TRUE(a.has_value()) << s.computerId;
        EXPECT_EQ(a->session.FADI, s.expectedUser) << s.computerId;
    }
    RawDb db(location);
    // Rebinding replaced the row instead of adding one, so NEW-PC-1 appears exactly once.
    EXPECT_EQ(db.integer("SELECT count(*) FROM workstations WHERE computer_id = 'NEW-PC-1'"), 1);
}

TEST(SetPassword, KeepsOnlyAHashOfTheNewPassword) {
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "password.db");
    auto stores = openStores(path);
    const std::string before = stores->accounts.workstationAccount("DEMO-BAYI4")->passwordHash;
    // Lower-case bayi4 finds BAYI4. The new password mixes Turkish letters and a blank.
    stores->accounts.setPassword("bayi4", "YENİ ŞİFRE"); // names compare without case
    const std::string after = stores->accounts.workstationAccount("DEMO-BAYI4")->passwordHash;
    EXPECT_NE(after, before);
    EXPECT_TRUE(verifyPassword(after, "YENİ ŞİFRE"));
    EXPECT_FALSE(verifyPassword(after, "1234"));
    // An unknown name throws StoreError.
    EXPECT_THROW(stores->accounts.setPassword("NOBODY", "x"), StoreError);
}

TEST(ListUsers, ShowsKindsActivityAndCustomers) {
    auto stores = openStores(sharedDemoDatabase());
    const auto users = stores->accounts.listUsers();
    // listUsers returns users sorted by name, compared byte-wise with std::string's operator<.
    ASSERT_TRUE(std::is_sorted(users.begin(), users.end(),
                               [](const auto &a, const auto &b) { return a.name < b.name; }));
    // Copies the matching summary into an optional, which is empty when the name is missing.
    const auto find = [&](const std::string &name) {
        const auto it = std::find_if(users.begin(), users.end(),
                                     [&](const UserSummary &u) { return u.name == name; });
        return it == users.end() ? std::optional<UserSummary>() : *it;
    };
    struct Expected {
        const char *name;
        int kind;
        bool active;
        const char *code;
        const char *customer;
    };
    for (const Expected &e :
         {Expected{"BAYI", 3, true, "120.01.0001", "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ."},
          Expected{"BAYI4", 4, true, "120.01.0002", "KAYA KARDEŞLER OTO YEDEK PARÇA"},
          Expected{"SATICI", 1, true, "", "AHMET YILMAZ"},
          Expected{"SATICI2", 2, true, "", "MEHMET KAYA"}}) {
        const auto u = find(e.name);
        ASSERT_TRUE(u.has_value()) << e.name;
        EXPECT_EQ(u->kind, e.kind) << e.name;
        EXPECT_EQ(u->active, e.active) << e.name;
        EXPECT_EQ(u->customerCode, e.code) << e.name;
        EXPECT_EQ(u->customerName, e.customer) << e.name;
    }
    ASSERT_TRUE(find("PASIF").has_value());
    EXPECT_FALSE(find("PASIF")->active);
    RawDb db(sharedDemoDatabase());
    // The list has one entry for each row of users, generated users included.
    EXPECT_EQ(static_cast<long long>(users.size()), db.integer("SELECT count(*) FROM users"));
}

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_path = copyOfDemoDatabase(m_dir, "sessions.db");
        // Opening with m_clock means every session time the store records comes from the fixed
        // clock.
        m_stores = openStores(m_path, m_clock);
    }

    AccountStore &accounts() { return m_stores->accounts; }
    std::int32_t user(const char *computerId) {
        // value() throws when the computer id is unknown, so a wrong demo id fails the test at
        // once.
        return accounts().workstationAccount(computerId).value().session.FSirano;
    }
    // Opens a session for the workstation's user and returns the plain token.
    std::string open(const char *computerId) { return accounts().openSession(user(computerId)); }

    TempDir m_dir;
    std::string m_path;
    const std::chrono::system_clock::time_point m_start = localTime(2024, 3, 15, 9, 0, 0);
    // The clock starts at m_start and moves only when a test calls advance.
    FixedClock m_clock{m_start};
    std::unique_ptr<Stores> m_stores;
};

TEST_F(SessionTest, ATokenStandsForItsOwnUser) {
    const struct {
        const char *computerId;
        const char *name;
        std::int32_t kind, customer, salesperson;
    } cases[] = {
        {"DEMO-BAYI", "BAYI", 3, 1, 0},
        {"DEMO-BAYI4", "BAYI4", 4, 2, 0},
        {"DEMO-SATICI", "SATICI", 1, 0, 1},
        {"DEMO-SATICI2", "SATICI2", 2, 0, 2},
    };
    // Every session is open before any is looked up, so no token finds another's user.
    std::vector<std::string> tokens;
    // All four sessions are open before any lookup, so a mix-up between users would show up.
    for (const auto &c : cases)
        tokens.push_back(open(c.computerId));
    RawDb db(m_path);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.computerId);
        EXPECT_TRUE(looksLikeToken(tokens[i])) << tokens[i];
        const auto caller = accounts().caller(tokens[i]);
        ASSERT_TRUE(caller.has_value());
        EXPECT_EQ(caller->user, user(c.computerId));
        EXPECT_EQ(caller->name, c.name);
        EXPECT_EQ(caller->kind, c.kind);
        EXPECT_EQ(caller->customer, c.customer);
        EXPECT_EQ(caller->salesperson, c.salesperson);
        EXPECT_EQ(caller->isSalesperson(), c.salesperson != 0);
        // Only the token's hash is kept.
        EXPECT_EQ(db.integer("SELECT count(*) FROM sessions WHERE token_hash = '" + tokens[i] + "'"),
                  0);
        EXPECT_EQ(db.integer("SELECT count(*) FROM sessions WHERE token_hash = '" +
                             tokenHash(tokens[i]) + "'"),
                  1);
    }
    // The four tokens are pairwise distinct.
    EXPECT_EQ(std::set<std::string>(tokens.begin(), tokens.end()).size(), tokens.size());
}

TEST_F(SessionTest, OnlyAnActiveUserGetsASession) {
    // The inactive user, 0, a negative id and an unknown id are all refused with Refused, and no
    // session row is written.
    for (const std::int32_t user : {user("DEMO-PASIF"), 0, -1, 99999})
        EXPECT_THROW(accounts().openSession(user), Refused) << user;
    EXPECT_EQ(RawDb(m_path).integer("SELECT count(*) FROM sessions"), 0);
}

// A token is checked as an exact string. An upper-case copy, wrong lengths, a non-hex digit, a
// blank, a fresh token with no session, or the stored hash itself all find no caller.
TEST_F(SessionTest, UnknownMalformedAndStoredTokensGiveNothing) {
    const std::string token = open("DEMO-BAYI");
    std::string upper = token;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"short", "abc"},
        {"one digit short", token.substr(0, 63)},
        {"one digit more", token + "0"},
        {"upper case", upper},
        {"not hex", token.substr(0, 63) + "g"},
        {"with a blank", " " + token.substr(1)},
        {"a token of no session", newSessionToken()},
        {"what the store keeps of it", tokenHash(token)},
        {"a quote", token.substr(0, 63) + "'"},
    };
    for (const auto &c : cases)
        EXPECT_FALSE(accounts().caller(c.text).has_value()) << c.name;
    // The untouched token still works, so the failures above come from the changes made to it.
    EXPECT_TRUE(accounts().caller(token).has_value());
}

// The steps share one clock, and each advance adds to the last. For example, "used" is called at
// +1h, then at +1h+limit−1min, which is still inside the limit since its last call. "idle" has
// been unused since its open at 0, so by then it is past the limit.
TEST_F(SessionTest, ASessionDiesAfterItsIdleLimitWithoutACall) {
    const std::string used = open("DEMO-BAYI"), idle = open("DEMO-SATICI");
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    const struct {
        const char *what;
        std::chrono::system_clock::duration advance;
        const std::string &token;
        bool alive;
    } steps[] = {
        {"an hour later", hours(1), used, true},
        {"just inside the limit after that call", kSessionIdleLimit - minutes(1), used, true},
        {"the other session, idle since it opened", seconds(0), idle, false},
        {"past the limit after the last call", kSessionIdleLimit + seconds(1), used, false},
        {"the clock turned back: expired stays expired", -kSessionIdleLimit, used, false},
    };
    for (const auto &s : steps) {
        m_clock.advance(s.advance);
        EXPECT_EQ(accounts().caller(s.token).has_value(), s.alive) << s.what;
    }
    // Once every session has expired, the sessions table is empty.
    EXPECT_EQ(RawDb(m_path).integer("SELECT count(*) FROM sessions"), 0);
}

TEST_F(SessionTest, MakingAUserInactiveEndsItsSessions) {
    const std::string bayi4 = open("DEMO-BAYI4"), bayi = open("DEMO-BAYI");
    // Deactivation finds its user by name regardless of case, and ends only that user's sessions.
    accounts().setActive("bayi4", false);
    EXPECT_FALSE(accounts().caller(bayi4).has_value());
    EXPECT_TRUE(accounts().caller(bayi).has_value());
    EXPECT_EQ(accounts().workstationAccount("DEMO-BAYI4")->session.FAKTIF, 0);
    // While the user is inactive, openSession is refused.
    EXPECT_THROW(accounts().openSession(user("DEMO-BAYI4")), Refused);

    // Active again: the old session stays ended, a new one works.
    accounts().setActive("BAYI4", true);
    // Reactivating does not bring the old token back; only a newly opened session works.
    EXPECT_FALSE(accounts().caller(bayi4).has_value());
    EXPECT_TRUE(accounts().caller(open("DEMO-BAYI4")).has_value());
    // An unknown name throws StoreError.
    EXPECT_THROW(accounts().setActive("NOBODY", false), StoreError);
}

TEST_F(SessionTest, ACallerActsOnlyForItsOwnOrItsServedCustomers) {
    RawDb db(m_path);
    // Another customer salesperson 1 serves, besides the first demo customer.
    const auto served = static_cast<std::int32_t>(db.integer(
        "SELECT id FROM customers WHERE salesperson_id = 1 AND id > 3 ORDER BY id LIMIT 1"));
    // This precondition makes the "another customer" rows meaningful: customer 2 belongs to
    // salesperson 2, not salesperson 1.
    ASSERT_EQ(db.integer("SELECT salesperson_id FROM customers WHERE id = 2"), 2);

    const Caller bayi = accounts().caller(open("DEMO-BAYI")).value();
    const Caller bayi4 = accounts().caller(open("DEMO-BAYI4")).value();
    const Caller satici = accounts().caller(open("DEMO-SATICI")).value();
    const Caller satici2 = accounts().caller(open("DEMO-SATICI2")).value();
    // The same dealer caller with customer 0 stands for a dealer that has no customer.
    Caller noCustomer = bayi;
    noCustomer.customer = 0;
    const std::optional<std::int32_t> none;
    const struct {
        const char *who;
        const Caller &caller;
        std::int32_t requested;
        // An empty actsFor means the caller may not act for the requested customer.
        std::optional<std::int32_t> actsFor;
    } cases[] = {
        {"dealer, own customer", bayi, 1, 1},
        {"dealer, 0 for its own", bayi, 0, 1},
        {"dealer, another customer", bayi, 2, none},
        {"dealer, a customer its salesperson serves", bayi, served, none},
        {"dealer, unknown customer", bayi, 99999, none},
        {"dealer, negative customer", bayi, -1, none},
        {"second dealer, own customer", bayi4, 2, 2},
        {"second dealer, 0 for its own", bayi4, 0, 2},
        {"second dealer, another customer", bayi4, 1, none},
        {"dealer without a customer, 0", noCustomer, 0, none},
        {"dealer without a customer, 1", noCustomer, 1, none},
        {"salesperson, served customer", satici, 1, 1},
        {"salesperson, another served customer", satici, served, served},
        {"salesperson, customer not served", satici, 2, none},
        {"salesperson, 0", satici, 0, none},
        {"salesperson, unknown customer", satici, 99999, none},
        {"second salesperson, served customer", satici2, 2, 2},
        {"second salesperson, customer not served", satici2, 1, none},
        {"second salesperson, 0", satici2, 0, none},
    };
    // A dealer acts only for its own customer, and 0 means "my own". A salesperson acts only for
    // customers it serves, and 0 gives nothing.
    for (const auto &c : cases)
        EXPECT_EQ(accounts().customerFor(c.caller, c.requested), c.actsFor) << c.who;
}

TEST(PasswordMigration, PlainPasswordsOfSchemaThreeBecomeHashes) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    const std::string path = copyOfDemoDatabase(dir, "v3.db");
    {
        // The copy is reshaped into a schema-three database: the schema-five parts are removed,
        // two users get plain passwords, and user_version is set to 3.
        RawDb db(path, true);
        withoutSchemaFive(db);
        backToPlainPasswords(db, {{"BAYI", "1234"}, {"SATICI2", "ESKİ ŞİFRE"}});
        db.exec("PRAGMA user_version = 3");
    }
    // Opening the stores migrates the file up to kSchemaVersion.
    auto stores = openStores(path);
    {
        RawDb db(path);
        EXPECT_EQ(db.integer("PRAGMA user_version"), kSchemaVersion);
        // After migration, password_hash is the only column of users whose name starts with
        // password.
        EXPECT_EQ(db.rows("SELECT name FROM pragma_table_info('users') "
                          "WHERE name LIKE 'password%'"),
                  (std::vector<std::vector<std::string>>{{"t:password_hash"}}));
    }
    const struct {
        const char *computerId;
        const char *password, *wrong;
    } cases[] = {
        {"DEMO-BAYI", "1234", "ESKİ ŞİFRE"},
        {"DEMO-SATICI2", "ESKİ ŞİFRE", "1234"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.computerId);
        const auto a = stores->accounts.workstationAccount(c.computerId);
        ASSERT_TRUE(a.has_value());
        EXPECT_TRUE(verifyPassword(a->passwordHash, c.password));
        EXPECT_FALSE(verifyPassword(a->passwordHash, c.wrong));
    }
    // No password before, none after.
    EXPECT_EQ(stores->accounts.workstationAccount("DEMO-SATICI")->passwordHash, "");
    // The new sessions table works.
    const auto user = stores->accounts.workstationAccount("DEMO-BAYI")->session.FSirano;
    EXPECT_TRUE(stores->accounts.caller(stores->accounts.openSession(user)).has_value());

    // Nor is the plain text left behind in the file, e.g. in the pages the old rows were in.
    stores.reset();
    for (const std::string &file : {path, path + "-wal"}) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The search covers every byte of the file, not only live rows, so leftovers in freed
        // pages would be caught too.
        EXPECT_EQ(bytes.find("ESKİ ŞİFRE"), std::string::npos) << file;
    }
}

TEST(OpenStore, RefusesWhatIsNotACurrentStoreDatabase) {
    VARNEL_SQLITE_ONLY();
    TempDir dir;
    { std::ofstream(dir.file("text.db")) << "this is not a database at all, just some text"; }
    {
        sqlite3 *db = nullptr;
        sqlite3_open(dir.file("foreign.db").c_str(), &db);
        // A genuine SQLite file with an unrelated table and user_version 1.
        sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const std::string newer = copyOfDemoDatabase(dir, "newer.db");
        // A real store copy whose user_version is set higher than this program knows.
        RawDb(newer, true).exec("PRAGMA user_version = 99");
    }
    struct Case {
        std::string path;
        const char *message;
    };
    const Case cases[] = {
        {dir.file("missing.db"), "not found"},
        {dir.file("text.db"), "not a store database"},
        {dir.file("foreign.db"), "not a store database"},
        {dir.file("newer.db"), "schema version 99, newer"},
    };
    for (const Case &c : cases) {
        try {
            openStores(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const StoreError &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            // Each error message names both the reason and the path it refers to.
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
        }
    }
    // A failed open of a missing file does not create it.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
}

} // namespace
} // namespace varnel::store
