/*
 * Assembles the application server. The constructor wires the stores into the sign-in guard,
 * request keys and method router, and registers the methods. start sizes the worker pool and the
 * connection cap, then starts two HTTP listeners on one io_context run by several I/O threads.
 * stop and drain end service in order: listeners, pool, event loop, threads. Readiness and the
 * metrics page read the draining flag and the in-flight counter, which the listeners receive
 * through HttpShared.
 */
#include "appserver.h"

#include <boost/asio/ip/address.hpp>

#include <sys/resource.h>

namespace varnel::appserver {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Calls count under the server method's name on the method port and under the path on the web
// port: names fixed here, so a caller cannot add any.
CallMetrics callMetrics() {
    // Method routes are keyed by kPrefix plus the method name and labelled by the name alone; web
    // routes use the path for both.
    std::vector<CallMetrics::Route> methods;
    for (const std::string_view name : MethodRouter::methodNames())
        methods.push_back({std::string(MethodRouter::kPrefix) + std::string(name),
                           std::string(name)});
    std::vector<CallMetrics::Route> web;
    for (const std::string_view path : kWebRoutes)
        web.push_back({std::string(path), std::string(path)});
    return CallMetrics(std::move(methods), std::move(web));
}

} // namespace

// Members initialise in header order, so m_stores is set before the guard, request keys and router
// read it. The router's token lookup captures this and reads m_stores on each call.
AppServer::AppServer(std::unique_ptr<store::Stores> stores, ServeOptions options)
    : m_stores(std::move(stores)), m_options(std::move(options)),
      m_signInGuard(m_stores->signIns), m_requestKeys(m_stores->requestKeys),
      m_router([this](std::string_view token) { return m_stores->accounts.caller(token); }),
      m_calls(callMetrics()),
      m_budget(m_options.limits.bufferedBytes) {
    // An empty path still makes a log on standard error; only an unset option leaves m_accessLog
    // null.
    if (m_options.accessLog)
        m_accessLog = std::make_unique<AccessLog>(*m_options.accessLog);
    registerServerMethods(m_router, *m_stores, m_signInGuard);
    m_router.keepAnswers(m_requestKeys);
}

AppServer::~AppServer() { stop(); }

void AppServer::start() {
    // hardware_concurrency may return 0, so it is raised to 1. With 8 cores and workers unset this
    // gives max(4, 16) = 16 workers; with 1 core, 4.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = m_options.workers ? m_options.workers : std::max(4u, 2 * cores);
    m_pool = std::make_unique<WorkerPool>(workers, m_options.queuedJobs);

    // Every connection costs a descriptor. The cap, not EMFILE, should be what turns clients
    // away, so the caps leave room for the store's files (three per SQLite connection, one
    // connection per worker at most), the listeners and the event loop.
    HttpLimits limits = m_options.limits;
    rlimit files{};
    // When getrlimit fails or the limit is unlimited, the configured cap stands. Otherwise the
    // reserve is 32 plus 3 per worker: 80 descriptors with 16 workers.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY)
        limits.maxConnections = connectionsWithin(limits.maxConnections, files.rlim_cur, 2,
                                                  32 + 3 * std::size_t{workers});

    const HttpShared shared{*m_pool,    m_budget,          m_trimmer, m_options.trustedFronts,
                            m_inFlight, m_accessLog.get(), &m_calls};
    // make_address throws on a host that is not an IP address literal, before either listener is
    // made.
    const auto address = net::ip::make_address(m_options.host);
    m_methods = std::make_shared<HttpListener>(
        m_ioc, tcp::endpoint(address, m_options.port),
        HttpService{[this](const HttpRequest &request, const std::string &remoteAddress,
                           std::string &user) {
                        return m_router.handle(request, remoteAddress, &user);
                    },
                    [this](const HttpRequest &request) { return m_router.runsInline(request); },
                    "POST", ServerPort::Methods},
        limits, shared);
    // The metrics page is built only when asked for, and only for the listed readers.
    const MetricsPage metrics{&m_options.metricsReaders, [this] { return metricsPage(); }};
    m_web = std::make_shared<HttpListener>(
        m_ioc, tcp::endpoint(address, m_options.webPort),
        HttpService{[this, metrics](const HttpRequest &request, const std::string &remoteAddress,
                                    std::string &) {
                        return handleWebRequest(request, remoteAddress, m_stores->catalogue,
                                                [this] { return readiness(); }, metrics);
                    },
                    webAnswersInline, "GET, HEAD", ServerPort::Web},
        limits, shared);
    // Both listeners start before the threads exist; their work waits in m_ioc until run is called
    // below.
    m_methods->start();
    m_web->start();

    unsigned threads = m_options.threads;
    // With threads unset on a 1-core machine this gives 2 I/O threads.
    if (threads == 0)
        threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { m_ioc.run(); });
}

void AppServer::stop() {
    // An empty m_threads means the server was not started or is already stopped, so a second call,
    // or the destructor after stop, does nothing.
    if (m_threads.empty())
        return;
    m_methods->stop();
    m_web->stop();
    m_pool->stop(); // store work under way ends; work still queued is dropped
    // The threads are joined only after m_ioc.stop(), which lets their run calls return.
    m_ioc.stop();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

void AppServer::drain(std::chrono::milliseconds notice, std::chrono::milliseconds bound) {
    // Draining is set even before start, so readiness reports Draining at once.
    m_draining = true;
    if (m_threads.empty())
        return;
    std::this_thread::sleep_for(notice);
    m_methods->stop();
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Polls every 20 ms and gives up at the deadline even with calls still in flight. With notice
    // 5 s and bound 30 s the server stops within about 35 s.
    while (m_inFlight.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop();
}

Readiness AppServer::readiness() {
    // Draining is checked first, so a draining server reports Draining even when the store is
    // down.
    if (m_draining.load())
        return Readiness::Draining;
    return m_stores->pool.answers() ? Readiness::Ready : Readiness::StoreUnavailable;
}

std::string AppServer::metricsPage() const {
    ServerGauges gauges;
    gauges.requestsInFlight = m_inFlight.load();
    gauges.signInFailures = m_signInGuard.failures();
    // Before start, m_pool, m_methods and m_web are null, so only the in-flight count and the
    // sign-in failures are reported.
    if (!m_pool) // not started: nothing more to tell
        return writeMetrics(m_calls, gauges);
    const WorkerPool::Load load = m_pool->load();
    gauges.workersBusy = load.busy;
    gauges.jobsQueued = load.queued;
    gauges.jobsRefused = load.refused;
    for (const auto &[port, listener] : {std::pair{ServerPort::Methods, m_methods.get()},
                                         std::pair{ServerPort::Web, m_web.get()}}) {
        // The port's enum value is its index into both per-port gauge arrays.
        gauges.connectionsOpen[static_cast<std::size_t>(port)] = listener->openConnections();
        gauges.connectionsRefused[static_cast<std::size_t>(port)] =
            listener->refusedConnections();
    }
    return writeMetrics(m_calls, gauges);
}

// Both accessors dereference their listener, which exists only after start.
unsigned short AppServer::port() const { return m_methods->port(); }
unsigned short AppServer::webPort() const { return m_web->port(); }

} // namespace varnel::appserver
