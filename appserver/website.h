#pragma once

#include "httpserver.h"

namespace varnel::appserver {

// The wholesaler's web site as the client uses it. Every web route lives here.
//   GET /ip.php   the caller's public address as plain text
HttpResponse handleWebRequest(const HttpRequest &request, const std::string &remoteAddress);

} // namespace varnel::appserver
