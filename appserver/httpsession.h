#pragma once

// One client connection of an HttpListener; internal to the HTTP front.

#include "httpserver.h"
#include "idleconnections.h"

#include <atomic>
#include <memory>

namespace varnel::appserver {

struct SessionContext {
    HttpService service;
    HttpLimits limits;
    HttpShared shared;
    std::shared_ptr<IdleConnections> idle; // the listener's keep-alive connections between calls
};

// Serves `socket` until either side ends the connection. `open` counts the listener's
// connections; the session takes one off when it ends.
void startSession(boost::asio::ip::tcp::socket &&socket,
                  std::shared_ptr<const SessionContext> context,
                  std::shared_ptr<std::atomic<std::size_t>> open);

// The answer as the front sends it for `request`: the request's HTTP version, keep-alive only
// when both sides want it, Allow on a 405, and for HEAD the GET's Content-Length without the
// body.
void shapeAnswer(HttpResponse &response, http::verb method, unsigned version, bool keepAlive,
                 const std::string &allow);

} // namespace varnel::appserver
