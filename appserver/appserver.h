#pragma once

#include "httpserver.h"
#include "methodrouter.h"
#include "signinguard.h"

#include "appserver/store/stores.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace varnel::appserver {

struct ServeOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 9090;    // 0 picks a free port
    unsigned short webPort = 8080; // 0 picks a free port
    unsigned threads = 0;          // 0: one per core, at least 2
    HttpLimits limits;
};

// The reference application server: the server methods on one port, the web site on another,
// both served by one pool of threads over the subject stores.
class AppServer {
public:
    AppServer(std::unique_ptr<store::Stores> stores, ServeOptions options);
    ~AppServer();

    // Binds both ports (throws when it cannot) and starts serving on background threads.
    void start();
    // Stops accepting, lets the threads end and closes the store's connections.
    void stop();

    unsigned short port() const;
    unsigned short webPort() const;
    const MethodRouter &router() const { return m_router; }
    store::Stores &stores() { return *m_stores; }

private:
    std::unique_ptr<store::Stores> m_stores;
    ServeOptions m_options;
    SignInGuard m_signInGuard;
    MethodRouter m_router;
    boost::asio::io_context m_ioc;
    std::shared_ptr<HttpListener> m_methods;
    std::shared_ptr<HttpListener> m_web;
    std::vector<std::thread> m_threads;
};

// Registers every real method on `router`, reading and writing `stores`.
void registerServerMethods(MethodRouter &router, store::Stores &stores, SignInGuard &guard);

} // namespace varnel::appserver
