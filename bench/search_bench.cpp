// StokAraGetir through the real server on loopback (call, SQLite, JSON both ways, decode),
// beside the bare store query. The store comes from VARNEL_BENCH_DB (scripts/bench makes a
// 1,000,000-part one).

#include "appserver.h"
#include "appserver/store/stores.h"
#include "servermethods1client.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

using namespace varnel;

namespace {

// Each benchmark below is registered with arguments 0, 1 and 2, so it runs once for each of these
// three texts.
const char *const kQueries[] = {"FIL", "0986494123", "FREN BALATASI ALVERA"};

struct Fixture {
    std::unique_ptr<store::Stores> bare;
    std::unique_ptr<appserver::AppServer> server;
    ServerConnection connection;
    TSonucBilgisi session;

    // Exits with status 2 when the variable is unset or sign-in fails, so no benchmark runs on a
    // half-built fixture. The server gets its own openStores handle on the same path, apart from
    // `bare`.
    Fixture() {
        const char *path = std::getenv("VARNEL_BENCH_DB");
        if (!path) {
            std::cerr << "set VARNEL_BENCH_DB to a store made with appserver init-demo\n";
            std::exit(2);
        }
        bare = store::openStores(path);
        appserver::ServeOptions options;
        options.port = 0;
        options.webPort = 0;
        server = std::make_unique<appserver::AppServer>(store::openStores(path), options);
        // start() must come before the port is read back from the server for the connection, since
        // the options asked for port 0.
        server->start();
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(server->port()));
        TServerMethods1Client client(connection);
        std::string token;
        const auto signedIn = client.OturumAc("DEMO-BAYI", "BAYI", "1234", token);
        if (!signedIn || token.empty()) {
            std::cerr << "DEMO-BAYI cannot sign in to " << path << "\n";
            std::exit(2);
        }
        session = *signedIn;
        // The token is kept on the shared connection, which BM_ServerSearch builds its client
        // from.
        connection.setToken(token);
    }
};

Fixture &fixture() {
    // Built on the first call, which each benchmark makes before its timed loop, so server start
    // and sign-in are never timed.
    static Fixture instance;
    return instance;
}

void BM_BareStoreQuery(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string query = kQueries[state.range(0)];
    std::size_t rows = 0;
    // Only the last iteration's row count survives, for the label.
    for (auto _ : state)
        rows = f.bare->catalogue.searchBare(query);
    state.SetLabel(query + ": " + std::to_string(rows) + " rows");
}

void BM_ServerSearch(benchmark::State &state) {
    Fixture &f = fixture();
    const std::string query = kQueries[state.range(0)];
    TServerMethods1Client client(f.connection);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = client.StokAraGetir(query, f.session).rowCount();
    state.SetLabel(query + ": " + std::to_string(rows) + " rows");
}

} // namespace

BENCHMARK(BM_BareStoreQuery)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerSearch)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
