#pragma once

#include "httpserver.h"

#include <array>
#include <functional>
#include <string_view>

namespace varnel::store {
class CatalogueStore;
}

namespace varnel::appserver {

// Whether a server takes calls, as its front's health check reads it.
enum class Readiness {
    Ready,
    // Leaving service: a front should send no new calls but let those under way finish, which
    // is what haproxy's `http-check disable-on-404` does with a 404.
    Draining,
    // The store does not answer: out of service until it does.
    StoreUnavailable,
};

// The paths the web site answers; every other path is answered 404.
inline constexpr std::array<std::string_view, 5> kWebRoutes = {
    "/ip.php", "/resimgoster.ashx", "/health/live", "/health/ready", "/metrics"};

// The metrics page and who may read it.
struct MetricsPage {
    const AddressList *readers = nullptr; // none, or an empty list: nobody
    std::function<std::string()> render;
};

// The wholesaler's web site as the client uses it, and the operator's pages. Every web route
// lives here.
//   GET /ip.php                   the caller's public address as plain text
//   GET /resimgoster.ashx?id=N    the picture of stock number N; 404 when there is none
//   GET /health/live              200 while the process answers at all
//   GET /health/ready             200 when `readiness` says Ready, 404 Draining, 503 otherwise
//   GET /metrics                  the metrics in Prometheus' text format to `metrics.readers`;
//                                 404, as for an unknown path, to anyone else
HttpResponse handleWebRequest(const HttpRequest &request, const std::string &remoteAddress,
                              store::CatalogueStore &catalogue,
                              const std::function<Readiness()> &readiness,
                              const MetricsPage &metrics = {});

// True for the routes that never read the store (the public-IP echo, liveness, metrics): the
// front answers them without queueing behind store work.
bool webAnswersInline(const HttpRequest &request);

} // namespace varnel::appserver
