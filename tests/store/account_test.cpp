#include "appserver/store/store.h"
#include "demo_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace varnel::store {
namespace {

using testing::copyOfDemoDatabase;
using testing::RawDb;
using testing::sharedDemoDatabase;
using testing::TempDir;

TSonucBilgisi account(std::string id, std::int32_t user, std::string name, std::int32_t kind,
                      std::string mail, std::int32_t customer, std::string customerCode,
                      std::string customerName, std::int32_t salesperson,
                      std::string salespersonName, std::string salespersonMail,
                      std::string salespersonPhone) {
    TSonucBilgisi a;
    a.FBILGISAYARID = std::move(id);
    a.FSirano = user;
    a.FADI = std::move(name);
    a.FSIFRE = "1234";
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
    auto store = openSqliteStore(sharedDemoDatabase());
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
        const auto actual = store->workstationAccount(e.FBILGISAYARID);
        ASSERT_TRUE(actual.has_value()) << e.FBILGISAYARID;
        EXPECT_EQ(*actual, e) << e.FBILGISAYARID;
    }
}

TEST(WorkstationAccount, InactiveAccountIsReturnedAsInactive) {
    auto store = openSqliteStore(sharedDemoDatabase());
    const auto pasif = store->workstationAccount("DEMO-PASIF");
    ASSERT_TRUE(pasif.has_value());
    EXPECT_EQ(pasif->FADI, "PASIF");
    EXPECT_EQ(pasif->FAKTIF, 0);
    EXPECT_EQ(pasif->FMusteriTipi, 3);
    EXPECT_EQ(pasif->FCARINO, 3);
    EXPECT_EQ(pasif->Fcarikod, "120.01.0003");
    EXPECT_TRUE(pasif->FVarmi);
}

TEST(WorkstationAccount, UnknownComputerIdsGiveNothing) {
    auto store = openSqliteStore(sharedDemoDatabase());
    for (const char *id : {"", "NO-SUCH-PC", "DEMO-BAYI ", "DEMO-", "' OR 1=1 --"})
        EXPECT_FALSE(store->workstationAccount(id).has_value()) << id;
}

TEST(RegisterWorkstation, BindsReplacesAndRefusesUnknownUsers) {
    TempDir dir;
    auto store = openSqliteStore(copyOfDemoDatabase(dir, "reg.db"));
    struct Step {
        const char *computerId;
        const char *user;
        const char *expectedUser; // nullptr: registering fails
    };
    const Step steps[] = {
        {"NEW-PC-1", "BAYI4", "BAYI4"},
        {"NEW-PC-1", "satici", "SATICI"}, // replaces; names compare without case
        {"DEMO-BAYI", "SATICI2", "SATICI2"},
        {"NEW-PC-2", "NOBODY", nullptr},
        {"", "BAYI", nullptr},
    };
    for (const Step &s : steps) {
        if (!s.expectedUser) {
            EXPECT_THROW(store->registerWorkstation(s.computerId, s.user), StoreError)
                << s.computerId;
            EXPECT_FALSE(store->workstationAccount(s.computerId).has_value()) << s.computerId;
            continue;
        }
        store->registerWorkstation(s.computerId, s.user);
        const auto a = store->workstationAccount(s.computerId);
        ASSERT_TRUE(a.has_value()) << s.computerId;
        EXPECT_EQ(a->FADI, s.expectedUser) << s.computerId;
    }
    RawDb db(dir.file("reg.db"));
    EXPECT_EQ(db.integer("SELECT count(*) FROM workstations WHERE computer_id = 'NEW-PC-1'"), 1);
}

TEST(ListUsers, ShowsKindsActivityAndCustomers) {
    auto store = openSqliteStore(sharedDemoDatabase());
    const auto users = store->listUsers();
    ASSERT_TRUE(std::is_sorted(users.begin(), users.end(),
                               [](const auto &a, const auto &b) { return a.name < b.name; }));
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
    EXPECT_EQ(static_cast<long long>(users.size()), db.integer("SELECT count(*) FROM users"));
}

TEST(OpenStore, RefusesWhatIsNotACurrentStoreDatabase) {
    TempDir dir;
    { std::ofstream(dir.file("text.db")) << "this is not a database at all, just some text"; }
    {
        sqlite3 *db = nullptr;
        sqlite3_open(dir.file("foreign.db").c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE t (x); PRAGMA user_version = 1", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        const std::string newer = copyOfDemoDatabase(dir, "newer.db");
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
            openSqliteStore(c.path);
            ADD_FAILURE() << "opened " << c.path;
        } catch (const StoreError &e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.db")));
}

} // namespace
} // namespace varnel::store
