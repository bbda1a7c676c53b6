// Data-changing calls with an Idempotency-Key, as raw HTTP against the real server over the
// test engine's store: a repeat is answered from the store and does nothing, on either of two
// servers of one store, also when sent twice at once; a write that rolls back keeps no key.

#include "appserver.h"
#include "support/demostore.h"
#include "support/rawhttp.h"

#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <optional>
#include <thread>

using namespace varnel;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

namespace {

constexpr std::int32_t kCustomer = 1; // BAYI's

using Headers = std::vector<std::pair<std::string, std::string>>;

Headers keyed(const std::string &key) { return {{"Idempotency-Key", key}}; }

bool replayed(const test::HttpAnswer &answer) {
    return answer.headers["Idempotency-Replayed"] == "true";
}

class IdempotencyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_db = std::make_unique<test::DemoStore>(500);
        m_server = startServer();
        m_stores = store::openStores(m_db->path(), m_clock);
        m_dealer = m_stores->accounts.workstationAccount("DEMO-BAYI").value().session.FSirano;
        m_token = "Bearer " + m_stores->accounts.openSession(m_dealer);
    }

    // Another server over the same store and clock, as a cluster runs them.
    std::unique_ptr<appserver::AppServer> startServer() {
        appserver::ServeOptions options;
        options.port = 0;
        options.webPort = 0;
        auto server = std::make_unique<appserver::AppServer>(
            store::openStores(m_db->path(), m_clock), options);
        server->start();
        return server;
    }

    test::HttpAnswer call(const std::string &method, const std::string &parameters,
                          const Headers &headers, const appserver::AppServer *server = nullptr) {
        return test::httpCall((server ? *server : *m_server).port(), http::verb::post,
                              "/datasnap/rest/TServerMethods1/" + method,
                              "{\"_parameters\":" + parameters + "}", m_token, headers);
    }

    // Puts `part` into the dealer's basket, marked, and answers its line number.
    std::int32_t addLine(std::int32_t part, double quantity = 1) {
        store::BasketLineValues values;
        values.quantity = quantity;
        values.vatRate = 20;
        values.unitPrice = 10;
        values.placedBy = m_dealer;
        EXPECT_TRUE(m_stores->basket.add(kCustomer, part, "", "", values, 0));
        return static_cast<std::int32_t>(column(part, "SIRANO").value());
    }

    // A column of the basket line of `part`; nullopt when there is none.
    std::optional<double> column(std::int32_t part, const char *name) {
        const DataTable basket = m_stores->basket.lines(kCustomer);
        for (std::size_t r = 0; r < basket.rowCount(); ++r)
            if (basket.integer(r, basket.requireColumn("STOKNO")) == part)
                return basket.number(r, basket.requireColumn(name));
        return std::nullopt;
    }

    std::size_t basketLines() { return m_stores->basket.lines(kCustomer).rowCount(); }
    std::size_t orders() { return m_stores->orders.orders(kCustomer).size(); }

    // Moves the clock on in steps, keeping the dealer's session in use.
    void pass(std::chrono::hours time) {
        for (; time > 0h; time -= std::min<std::chrono::hours>(time, 8h)) {
            m_clock.advance(std::min<std::chrono::hours>(time, 8h));
            ASSERT_EQ(call("SepetVer2", "[1]", {}).status, 200u);
        }
    }

    // Makes the store refuse every INSERT or UPDATE of request keys, or stop refusing.
    void refuseKeys(const std::string &event) {
        auto conn = m_stores->pool.acquire();
        if (m_stores->pool.engine() == store::Engine::SQLite)
            conn.db().exec("CREATE TRIGGER refuse_keys BEFORE " + event +
                           " ON request_keys BEGIN SELECT RAISE(ABORT, 'refused'); END");
        else
            conn.db().exec("CREATE OR REPLACE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$; "
                           "CREATE TRIGGER refuse_keys BEFORE " + event +
                           " ON request_keys FOR EACH ROW EXECUTE FUNCTION refuse()");
    }
    void acceptKeys() {
        auto conn = m_stores->pool.acquire();
        conn.db().exec(m_stores->pool.engine() == store::Engine::SQLite
                           ? "DROP TRIGGER refuse_keys"
                           : "DROP TRIGGER refuse_keys ON request_keys");
    }

    store::FixedClock m_clock{std::chrono::system_clock::now()};
    std::unique_ptr<test::DemoStore> m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    std::unique_ptr<store::Stores> m_stores;
    std::int32_t m_dealer = 0;
    std::string m_token;
};

// Each method: the call, what shows whether it acted, and a change after the first call that
// an action would undo or build on, so that a repeat that acted again would show.
TEST_F(IdempotencyTest, AKeyedRepeatAnswersTheFirstAnswerAndActsNoMore) {
    std::int32_t markedLine = 0;
    const struct {
        const char *method;
        std::function<void()> before;
        std::function<std::string()> parameters;
        std::function<double()> state;
        std::function<void()> between;
        const char *answer;
    } cases[] = {
        {"SepetEkle2", [] {},
         [] { return std::string(R"([null,1,7,"","",2.0,20.0,1.0,0.0,0,0,0.0,0.0,0.0])"); },
         [&] { return column(7, "MIKTAR").value_or(0); },
         [&] { addLine(7, 5); },
         R"({"result":[1]})"},
        {"SepetSecimGuncelle", [&] { markedLine = addLine(8); },
         [&] { return "[" + std::to_string(markedLine) + ",0]"; },
         [&] { return column(8, "SEC").value_or(-1); },
         [&] { ASSERT_TRUE(m_stores->basket.mark(markedLine, true)); }, R"({"result":[]})"},
        {"SepetHepsiniSil", [&] { addLine(9); }, [] { return std::string("[null]"); },
         [&] { return static_cast<double>(basketLines()); }, [&] { addLine(10); },
         R"({"result":[1]})"},
        {"SiparisKaydet", [&] { addLine(11); },
         [] { return std::string(R"([null,1,3,1,"Tek sipariş.",0,5])"); },
         [&] { return static_cast<double>(orders()); }, [&] { addLine(12); },
         R"({"result":[true]})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        const std::string key = std::string("first-") + c.method;
        c.before();
        const double before = c.state();
        const test::HttpAnswer first = call(c.method, c.parameters(), keyed(key));
        ASSERT_EQ(first.status, 200u) << first.body;
        EXPECT_EQ(first.body, c.answer);
        EXPECT_FALSE(replayed(first));
        EXPECT_NE(c.state(), before) << "the first call acts";

        c.between();
        const double changed = c.state();
        const test::HttpAnswer repeat = call(c.method, c.parameters(), keyed(key));
        EXPECT_EQ(repeat.status, first.status);
        EXPECT_EQ(repeat.body, first.body);
        EXPECT_TRUE(replayed(repeat));
        EXPECT_EQ(c.state(), changed) << "the repeat acted";

        const test::HttpAnswer other = call(c.method, c.parameters(), keyed(key + "-other"));
        EXPECT_EQ(other.status, 200u) << "a new key acts";
        // Another body, if only in its bytes.
        const test::HttpAnswer misused = call(c.method, " " + c.parameters(), keyed(key));
        EXPECT_EQ(misused.status, 422u);
        EXPECT_EQ(misused.body,
                  R"({"error":"Bu işlem anahtarı başka bir istek için kullanılmış."})");
        EXPECT_FALSE(replayed(misused));
    }
}

TEST_F(IdempotencyTest, WithoutAKeyACallActsEachTime) {
    const std::string parameters = R"([null,1,3,1,"",0,5])";
    addLine(1);
    ASSERT_EQ(call("SiparisKaydet", parameters, {}).body, R"({"result":[true]})");
    addLine(2);
    const test::HttpAnswer second = call("SiparisKaydet", parameters, {});
    EXPECT_EQ(second.body, R"({"result":[true]})");
    EXPECT_FALSE(replayed(second));
    EXPECT_EQ(basketLines(), 0u);
}

TEST_F(IdempotencyTest, ABadKeyIsRefusedAndNothingRuns) {
    addLine(3);
    const struct {
        const char *what;
        Headers headers;
    } cases[] = {
        {"empty", keyed("")},
        {"101 characters", keyed(std::string(101, 'k'))},
        {"a space", keyed("two words")},
        {"a letter outside ASCII", keyed("anahtarı")},
        {"a slash", keyed("a/b")},
        {"two keys", {{"Idempotency-Key", "a"}, {"Idempotency-Key", "b"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const test::HttpAnswer answer = call("SepetHepsiniSil", "[null]", c.headers);
        EXPECT_EQ(answer.status, 400u);
        EXPECT_NE(answer.body.find("Idempotency-Key"), std::string::npos) << answer.body;
        EXPECT_EQ(basketLines(), 1u);
    }
    const std::string longest(100, 'k');
    EXPECT_EQ(call("SepetHepsiniSil", "[null]", keyed("A-z.0_9:" + longest.substr(8))).status,
              200u);
    EXPECT_EQ(basketLines(), 0u);
    // A method that changes nothing ignores the header.
    EXPECT_EQ(call("SepetVer2", "[1]", keyed("two words")).status, 200u);
}

TEST_F(IdempotencyTest, ARefusalIsAnsweredAgainAndASessionFailureIsNotKept) {
    addLine(4);
    const std::string tooLongNote = R"([null,1,3,1,")" + std::string(1001, 'n') + R"(",0,5])";
    const test::HttpAnswer refused = call("SiparisKaydet", tooLongNote, keyed("refused"));
    ASSERT_EQ(refused.status, 400u);
    EXPECT_NE(refused.body.find("Sipariş notu"), std::string::npos) << refused.body;
    const test::HttpAnswer again = call("SiparisKaydet", tooLongNote, keyed("refused"));
    EXPECT_EQ(again.status, 400u);
    EXPECT_EQ(again.body, refused.body);
    EXPECT_TRUE(replayed(again));
    EXPECT_EQ(basketLines(), 1u);

    m_token = "Bearer not-a-session";
    EXPECT_EQ(call("SepetHepsiniSil", "[null]", keyed("no-session")).status, 401u);
    EXPECT_FALSE(m_stores->requestKeys.find("no-session")) << "a 401 is not final";
}

TEST_F(IdempotencyTest, AKeyOlderThanADayActsAgain) {
    const std::string parameters = R"([null,1,7,"","",2.0,20.0,1.0,0.0,0,0,0.0,0.0,0.0])";
    ASSERT_EQ(call("SepetEkle2", parameters, keyed("day-old")).body, R"({"result":[1]})");
    addLine(7, 5);
    pass(23h);
    EXPECT_TRUE(replayed(call("SepetEkle2", parameters, keyed("day-old"))));
    EXPECT_EQ(column(7, "MIKTAR").value_or(0), 5.0);

    pass(2h);
    const test::HttpAnswer late = call("SepetEkle2", parameters, keyed("day-old"));
    EXPECT_EQ(late.body, R"({"result":[1]})");
    EXPECT_FALSE(replayed(late));
    EXPECT_EQ(column(7, "MIKTAR").value_or(0), 2.0) << "the expired key's call acted again";
}

// Exactly one of the two acts and answers; the other is given that answer as a repeat. The
// order shows it in the store; the line add, which would only write the same line again, shows
// it in the answers alone.
TEST_F(IdempotencyTest, TheSameKeySentTwiceAtOnceActsOnce) {
    const struct {
        const char *method;
        std::string parameters;
        const char *answer;
    } cases[] = {
        {"SiparisKaydet", R"([null,1,3,1,"",0,5])", R"({"result":[true]})"},
        {"SepetEkle2", R"([null,1,30,"","",2.0,20.0,1.0,0.0,0,0,0.0,0.0,0.0])",
         R"({"result":[1]})"},
    };
    for (int round = 0; round < 6; ++round) {
        const auto &c = cases[round % 2];
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(round));
        addLine(20 + round);
        const std::size_t before = orders();
        const std::string key = "at-once-" + std::to_string(round);
        std::barrier start(2);
        test::HttpAnswer answers[2];
        std::thread other([&] {
            start.arrive_and_wait();
            answers[1] = call(c.method, c.parameters, keyed(key));
        });
        start.arrive_and_wait();
        answers[0] = call(c.method, c.parameters, keyed(key));
        other.join();
        for (const test::HttpAnswer &answer : answers) {
            EXPECT_EQ(answer.status, 200u) << answer.body;
            EXPECT_EQ(answer.body, c.answer);
        }
        EXPECT_NE(replayed(answers[0]), replayed(answers[1])) << "one acts, one is answered";
        EXPECT_EQ(orders(), before + (round % 2 == 0 ? 1 : 0));
    }
}

TEST_F(IdempotencyTest, AnotherServerOfTheStoreAnswersTheRepeat) {
    const auto second = startServer();
    addLine(5);
    const std::string parameters = R"([null,1,3,1,"İki sunucu.",0,5])";
    const test::HttpAnswer first = call("SiparisKaydet", parameters, keyed("cluster"));
    ASSERT_EQ(first.body, R"({"result":[true]})");
    addLine(6);
    const test::HttpAnswer repeat = call("SiparisKaydet", parameters, keyed("cluster"), second.get());
    EXPECT_EQ(repeat.body, first.body);
    EXPECT_TRUE(replayed(repeat));
    EXPECT_EQ(basketLines(), 1u) << "the line added since was not ordered";
}

// The key is written in the write's own transaction: when that transaction cannot commit, the
// call changed nothing and its key stays free, so the repeat acts.
TEST_F(IdempotencyTest, AWriteThatRollsBackKeepsNoKey) {
    refuseKeys("INSERT");
    const std::string parameters = R"([null,1,7,"","",2.0,20.0,1.0,0.0,0,0,0.0,0.0,0.0])";
    EXPECT_EQ(call("SepetEkle2", parameters, keyed("rolled-back")).status, 500u);
    EXPECT_FALSE(column(7, "MIKTAR")) << "the line was added without its key";

    acceptKeys();
    const test::HttpAnswer repeat = call("SepetEkle2", parameters, keyed("rolled-back"));
    EXPECT_EQ(repeat.body, R"({"result":[1]})");
    EXPECT_FALSE(replayed(repeat));
    EXPECT_EQ(column(7, "MIKTAR").value_or(0), 2.0);
}

// A call that acted but whose answer could not be kept: a repeat is told to wait while the
// first may still be running, and after that that the call was carried out.
TEST_F(IdempotencyTest, AnActionWithoutAKeptAnswerIsToldAsDone) {
    refuseKeys("UPDATE");
    addLine(3);
    const std::string parameters = R"([null,1,3,1,"",0,5])";
    ASSERT_EQ(call("SiparisKaydet", parameters, keyed("unanswered")).body, R"({"result":[true]})");
    acceptKeys();
    addLine(4);
    const test::HttpAnswer running = call("SiparisKaydet", parameters, keyed("unanswered"));
    EXPECT_EQ(running.status, 409u) << running.body;
    EXPECT_EQ(running.headers[http::field::retry_after], "1");
    m_clock.advance(60s);
    const test::HttpAnswer done = call("SiparisKaydet", parameters, keyed("unanswered"));
    EXPECT_EQ(done.status, 500u);
    EXPECT_EQ(done.body, R"({"error":"Bu işlem sunucuda yapıldı, ancak cevabı kaydedilemedi. )"
                         R"(Lütfen kontrol ediniz."})");
    EXPECT_EQ(basketLines(), 1u) << "neither repeat ordered";
}

} // namespace
