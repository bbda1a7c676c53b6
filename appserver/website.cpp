#include "website.h"

namespace varnel::appserver {

namespace {

HttpResponse textResponse(http::status status, std::string text, unsigned version) {
    HttpResponse response{status, version};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.keep_alive(true);
    response.body() = std::move(text);
    return response;
}

} // namespace

HttpResponse handleWebRequest(const HttpRequest &request, const std::string &remoteAddress) {
    std::string_view target(request.target().data(), request.target().size());
    const std::string_view path = target.substr(0, target.find('?'));
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return textResponse(http::status::method_not_allowed, "method not allowed\n",
                            request.version());
    if (path == "/ip.php")
        return textResponse(http::status::ok, remoteAddress, request.version());
    return textResponse(http::status::not_found, "not found\n", request.version());
}

} // namespace varnel::appserver
