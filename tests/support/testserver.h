#pragma once

// The reference server on free loopback ports over a store file, for tests that talk to it.

#include "appserver/appserver.h"
#include "appserver/store/store.h"

#include <memory>

namespace varnel::test {

inline std::unique_ptr<appserver::AppServer> startTestServer(const std::string &db,
                                                            appserver::HttpLimits limits = {}) {
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    options.limits = limits;
    auto server = std::make_unique<appserver::AppServer>(store::openSqliteStore(db), options);
    server->start();
    return server;
}

} // namespace varnel::test
