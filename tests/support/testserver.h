#pragma once

// The reference server on free loopback ports over a store file, for tests that talk to it.

#include "appserver/appserver.h"
#include "appserver/store/stores.h"
#include "servermethods1client.h"
#include "testengine.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace varnel::test {

inline std::unique_ptr<appserver::AppServer> startTestServer(const std::string &db,
                                                            appserver::HttpLimits limits = {}) {
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    options.limits = limits;
    auto server = std::make_unique<appserver::AppServer>(store::openStores(db), options);
    server->start();
    return server;
}

// Points `connection` at `server` on loopback.
inline void pointAt(ServerConnection &connection, const appserver::AppServer &server) {
    connection.setParam("HostName", "127.0.0.1");
    connection.setParam("Port", std::to_string(server.port()));
}

// Signs in over `connection` as a demo user from its demo workstation ("DEMO-" + user,
// password 1234); afterwards the connection carries the session token. Returns the session
// object the server answered.
inline TSonucBilgisi signInAs(ServerConnection &connection, const std::string &user = "BAYI") {
    std::string token;
    const auto session =
        TServerMethods1Client(connection).OturumAc("DEMO-" + user, user, "1234", token);
    if (!session || token.empty())
        throw std::runtime_error("the demo user " + user + " could not sign in");
    connection.setToken(token);
    return *session;
}

// A demo store of `parts` parts in `folder`, the server over it, and a session of the demo
// dealer BAYI opened in the store: what tests of the basket act as.
struct DemoDealer {
    std::string db;
    std::unique_ptr<appserver::AppServer> server;
    std::unique_ptr<store::Stores> store;
    TSonucBilgisi session;
    std::string token;

    DemoDealer(const std::string &folder, std::size_t parts)
        : db(makeDemoStore(folder + "/demo.db", parts)) {
        server = startTestServer(db);
        store = store::openStores(db);
        session = store->accounts.workstationAccount("DEMO-BAYI").value().session;
        token = store->accounts.openSession(session.FSirano);
    }

    // A connection to the server that carries the dealer's token.
    std::unique_ptr<ServerConnection> connection() const {
        auto c = std::make_unique<ServerConnection>();
        pointAt(*c, *server);
        c->setToken(token);
        return c;
    }
};

} // namespace varnel::test
