// SiparisKaydet against a real appserver process killed with SIGKILL at moments spread over the
// call: afterwards the order is there whole and its lines are gone from the basket, or there is
// no order and the basket is untouched; never both, never neither.

#include "json.h"
#include "marshal.h"
#include "appserver/store/stores.h"
#include "support/demostore.h"
#include "support/integrity.h"
#include "support/serverprocess.h"

#include <boost/asio.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace varnel;
namespace net = boost::asio;
namespace http = boost::beast::http;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLines = 200;

// SiparisKaydet written whole to the server; the answer is read later, or never.
class RawCall {
public:
    RawCall(unsigned short port, const std::string &body, const std::string &token)
        : m_socket(m_ioc) {
        m_socket.connect({net::ip::make_address("127.0.0.1"), port});
        http::request<http::string_body> request{
            http::verb::post, "/datasnap/rest/TServerMethods1/SiparisKaydet", 11};
        request.set(http::field::host, "127.0.0.1");
        request.set(http::field::content_type, "application/json; charset=utf-8");
        request.set(http::field::authorization, "Bearer " + token);
        request.body() = body;
        request.prepare_payload();
        http::write(m_socket, request);
    }

    // The body of the answer, or empty when the server went away without one.
    std::string answer() {
        boost::beast::flat_buffer buffer;
        http::response<http::string_body> response;
        boost::system::error_code ec;
        http::read(m_socket, buffer, response, ec);
        return ec ? std::string() : response.body();
    }

private:
    net::io_context m_ioc;
    net::ip::tcp::socket m_socket;
};

} // namespace

TEST(OrderKillTest, AKilledServerLeavesTheOrderWholeOrNotAtAll) {
    VARNEL_SQLITE_ONLY(); // copies the store file for every kill
    test::DemoStore demo(500);
    TSonucBilgisi dealer;
    DataTable basket;
    std::string token;
    std::size_t demoOrders = 0;
    {
        auto stores = store::openStores(demo.path());
        demoOrders = stores->orders.orders(1).size();
        dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        token = stores->accounts.openSession(dealer.FSirano); // kept in the file, so in every copy
        store::BasketLineValues v;
        v.vatRate = 20;
        v.discounts = {10, 5, 0, 0};
        v.placedBy = dealer.FSirano;
        for (std::int32_t part = 1; part <= kLines; ++part) {
            v.quantity = part % 7 + 1;
            v.unitPrice = 3.75 * part;
            ASSERT_TRUE(stores->basket.add(1, part, "", "", v, 0));
        }
        basket = stores->basket.lines(1);
    } // closing the store checkpoints the log into the file, so the file alone is the copy
    ASSERT_EQ(basket.rowCount(), static_cast<std::size_t>(kLines));

    const std::string body = "{\"_parameters\":[" + json::serialize(marshal::toJson(dealer)) +
                             ",1,3,1,\"Kapıda ödeme.\"," + std::to_string(dealer.FSirano) +
                             ",5]}";
    const std::filesystem::path folder = std::filesystem::path(demo.path()).parent_path();
    int copies = 0;
    const auto freshCopy = [&] {
        const std::string path = (folder / ("kill" + std::to_string(copies++) + ".db")).string();
        std::filesystem::copy_file(demo.path(), path);
        return path;
    };

    // How long a whole call takes, from a written request to the answer.
    Clock::duration duration{};
    for (int i = 0; i < 3; ++i) {
        const std::string path = freshCopy();
        test::ServerProcess server(path);
        const auto started = Clock::now();
        RawCall call(server.port(), body, token);
        ASSERT_EQ(call.answer(), R"({"result":[true]})");
        duration = std::max(duration, Clock::now() - started);
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(duration);
    std::cout << "a " << kLines << "-line SiparisKaydet took up to " << micros.count() << " µs\n";

    constexpr int kKills = 15;
    int ordered = 0, untouched = 0;
    for (int i = 0; i < kKills; ++i) {
        const auto delay = micros * 12 * i / (10 * (kKills - 1)); // 0 … 1.2 × the call
        SCOPED_TRACE(testing::Message() << "killed after " << delay.count() << " µs");
        const std::string path = freshCopy();
        std::string answer;
        {
            test::ServerProcess server(path);
            RawCall call(server.port(), body, token);
            std::this_thread::sleep_for(delay);
            server.kill();
            answer = call.answer();
        }
        EXPECT_EQ(test::integrityCheck(path), "ok");
        auto stores = store::openStores(path);
        const std::vector<store::Order> orders = stores->orders.orders(1);
        const DataTable after = stores->basket.lines(1);
        if (orders.size() == demoOrders) {
            EXPECT_EQ(after, basket) << "no order, so the basket must be as it was";
            EXPECT_NE(answer, R"({"result":[true]})") << "answered true without an order";
            ++untouched;
            continue;
        }
        ++ordered;
        ASSERT_EQ(orders.size(), demoOrders + 1);
        EXPECT_EQ(after.rowCount(), 0u) << "ordered lines left in the basket";
        ASSERT_EQ(orders.back().lines.size(), static_cast<std::size_t>(kLines));
        for (std::size_t l = 0; l < orders.back().lines.size(); ++l)
            EXPECT_EQ(orders.back().lines[l].basketLine,
                      basket.integer(l, basket.requireColumn("SIRANO")));
    }
    std::cout << ordered << " kills after the order was saved, " << untouched << " before\n";
    EXPECT_EQ(ordered + untouched, kKills);
}
