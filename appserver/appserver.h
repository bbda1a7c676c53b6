#pragma once

#include "httpserver.h"
#include "idempotency.h"
#include "methodrouter.h"
#include "metrics.h"
#include "signinguard.h"
#include "website.h"

#include "appserver/store/stores.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnel::appserver {

struct ServeOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 9090;    // 0 picks a free port
    unsigned short webPort = 8080; // 0 picks a free port
    unsigned threads = 0;          // I/O threads; 0: one per core, at least 2
    unsigned workers = 0;          // threads for store work; 0: two per core, at least 4
    std::size_t queuedJobs = 64;   // store work waiting for a worker; beyond it, 503
    AddressList trustedFronts;     // whose PROXY header or X-Forwarded-For names the caller
    AddressList metricsReaders;    // the callers GET /metrics answers; empty: nobody
    // The access log's file; "" for standard error; unset: no access log.
    std::optional<std::string> accessLog;
    HttpLimits limits;
};

// The reference application server: the server methods on one port, the web site on another,
// both served by one pool of I/O threads, with store work on one pool of workers over the
// subject stores.
class AppServer {
public:
    AppServer(std::unique_ptr<store::Stores> stores, ServeOptions options);
    ~AppServer();

    // Binds both ports (throws when it cannot) and starts serving on background threads.
    void start();
    // Stops accepting, lets the threads end and closes the store's connections.
    void stop();

    // Ready when the server takes calls: not draining, and the store answers in time.
    Readiness readiness();

    // Leaves service without dropping a call: readiness turns Draining at once, both ports
    // keep serving for `notice` (the front's health check sees it and sends no more calls),
    // then the methods port stops accepting; calls in flight get up to `bound` to be
    // answered, then the server stops. The web port answers until then, so that the front's
    // check keeps reading "draining" rather than taking the server for dead and ending the
    // calls still in flight.
    void drain(std::chrono::milliseconds notice, std::chrono::milliseconds bound);

    unsigned short port() const;
    unsigned short webPort() const;
    // The metrics page as the web port answers it to its readers.
    std::string metricsPage() const;
    const MethodRouter &router() const { return m_router; }
    store::Stores &stores() { return *m_stores; }

private:
    std::unique_ptr<store::Stores> m_stores;
    ServeOptions m_options;
    SignInGuard m_signInGuard;
    std::atomic<bool> m_draining{false};
    std::atomic<std::size_t> m_inFlight{0};
    RequestKeys m_requestKeys;
    MethodRouter m_router;
    CallMetrics m_calls; // before the io_context: its connections count into it
    std::unique_ptr<AccessLog> m_accessLog; // null when not logging
    BufferBudget m_budget;
    MemoryTrimmer m_trimmer;
    boost::asio::io_context m_ioc;
    // After the io_context: queued jobs hold connections, which must go before it.
    std::unique_ptr<WorkerPool> m_pool;
    std::shared_ptr<HttpListener> m_methods;
    std::shared_ptr<HttpListener> m_web;
    std::vector<std::thread> m_threads;
};

// Registers every real method on `router`, reading and writing `stores`.
void registerServerMethods(MethodRouter &router, store::Stores &stores, SignInGuard &guard);

} // namespace varnel::appserver
