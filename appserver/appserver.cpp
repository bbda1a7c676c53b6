#include "appserver.h"

#include "website.h"

#include <boost/asio/ip/address.hpp>

namespace varnel::appserver {

namespace net = boost::asio;
using tcp = net::ip::tcp;

AppServer::AppServer(std::unique_ptr<store::Stores> stores, ServeOptions options)
    : m_stores(std::move(stores)), m_options(std::move(options)),
      m_router([this](std::string_view token) { return m_stores->accounts.caller(token); }) {
    registerServerMethods(m_router, *m_stores, m_signInGuard);
}

AppServer::~AppServer() { stop(); }

void AppServer::start() {
    const auto address = net::ip::make_address(m_options.host);
    m_methods = std::make_shared<HttpListener>(
        m_ioc, tcp::endpoint(address, m_options.port),
        [this](const HttpRequest &request, const std::string &remoteAddress) {
            return m_router.handle(request, remoteAddress);
        },
        m_options.limits);
    m_web = std::make_shared<HttpListener>(
        m_ioc, tcp::endpoint(address, m_options.webPort),
        [this](const HttpRequest &request, const std::string &remoteAddress) {
            return handleWebRequest(request, remoteAddress, m_stores->catalogue);
        },
        m_options.limits);
    m_methods->start();
    m_web->start();

    unsigned threads = m_options.threads;
    if (threads == 0)
        threads = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { m_ioc.run(); });
}

void AppServer::stop() {
    if (m_threads.empty())
        return;
    m_methods->stop();
    m_web->stop();
    m_ioc.stop();
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

unsigned short AppServer::port() const { return m_methods->port(); }
unsigned short AppServer::webPort() const { return m_web->port(); }

} // namespace varnel::appserver
