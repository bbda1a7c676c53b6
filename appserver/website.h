#pragma once

#include "httpserver.h"

#include <functional>

namespace varnel::store {
class CatalogueStore;
}

namespace varnel::appserver {

// The wholesaler's web site as the client uses it. Every web route lives here.
//   GET /ip.php                   the caller's public address as plain text
//   GET /resimgoster.ashx?id=N    the picture of stock number N; 404 when there is none
//   GET /health/live              200 while the process answers at all
//   GET /health/ready             200 when `ready` says the server takes calls, else 503
HttpResponse handleWebRequest(const HttpRequest &request, const std::string &remoteAddress,
                              store::CatalogueStore &catalogue,
                              const std::function<bool()> &ready);

// True for the routes that never read the store (the public-IP echo, liveness): the front
// answers them without queueing behind store work.
bool webAnswersInline(const HttpRequest &request);

} // namespace varnel::appserver
