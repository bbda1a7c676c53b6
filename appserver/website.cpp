/*
 * Answers the web site's GET and HEAD requests by exact path, with the query string split off at
 * the first '?'. Small helpers build keep-alive plain-text answers, read one query value and check
 * a stock number. The picture route reads through the catalogue store, readiness is asked through
 * a callback, and metrics render only for listed addresses. Every other path gets a 404 text
 * answer.
 */
#include "website.h"

#include "appserver/store/catalogue.h"

#include <charconv>
#include <optional>

namespace varnel::appserver {

namespace {

// Every text answer here is UTF-8 plain text and keeps the connection open.
HttpResponse textResponse(http::status status, std::string text, unsigned version) {
    HttpResponse response{status, version};
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.keep_alive(true);
    response.body() = std::move(text);
    return response;
}

// The value of `name` in a query string, taken as it is written (no percent-decoding: the
// values this site reads are plain digits).
std::optional<std::string_view> queryValue(std::string_view query, std::string_view name) {
    // Walks the '&'-separated pairs and returns the first whose name matches exactly; a pair
    // without '=' is skipped. For "a=1&id=42" the value is "42".
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name)
            return pair.substr(eq + 1);
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

// A stock number: decimal digits only, no sign or blanks, within the 32-bit range.
std::optional<std::int32_t> stockNumber(std::string_view text) {
    // The length check only rules out long text early: a ten-digit value like "4294967295" still
    // passes it, and from_chars then reports it out of range.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

HttpResponse pictureResponse(std::string_view query, store::CatalogueStore &catalogue,
                             unsigned version) {
    const auto id = queryValue(query, "id");
    // A missing id, a bad number or a part without a picture all end in the same 404.
    const auto part = id ? stockNumber(*id) : std::nullopt;
    auto picture = part ? catalogue.picture(*part) : std::nullopt;
    if (!picture)
        return textResponse(http::status::not_found, "no picture\n", version);
    HttpResponse response{http::status::ok, version};
    // The content type comes from the store, so bytes stored as an HTML page are served as
    // text/html.
    response.set(http::field::content_type, picture->contentType);
    response.keep_alive(true);
    response.body() = std::move(picture->bytes);
    return response;
}

} // namespace

bool webAnswersInline(const HttpRequest &request) {
    const std::string_view target(request.target().data(), request.target().size());
    // Only the path counts here, so "/ip.php?x=1" is answered inline too.
    const std::string_view path = target.substr(0, target.find('?'));
    return path == "/ip.php" || path == "/health/live" || path == "/metrics";
}

HttpResponse handleWebRequest(const HttpRequest &request, const std::string &remoteAddress,
                              store::CatalogueStore &catalogue,
                              const std::function<Readiness()> &readiness,
                              const MetricsPage &metrics) {
    std::string_view target(request.target().data(), request.target().size());
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    // Checked before routing, so any other method gets 405 with an Allow header, even on an
    // unknown path.
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        HttpResponse response = textResponse(http::status::method_not_allowed,
                                             "method not allowed\n", request.version());
        response.set(http::field::allow, "GET, HEAD");
        return response;
    }
    // The caller's address is sent as it was given, with no trailing newline.
    if (path == "/ip.php")
        return textResponse(http::status::ok, remoteAddress, request.version());
    if (path == "/health/live")
        return textResponse(http::status::ok, "live\n", request.version());
    if (path == "/health/ready") {
        // Draining answers 404 so that a front stops sending new calls; StoreUnavailable falls
        // through to 503.
        switch (readiness()) {
        case Readiness::Ready:
            return textResponse(http::status::ok, "ready\n", request.version());
        case Readiness::Draining:
            return textResponse(http::status::not_found, "draining\n", request.version());
        case Readiness::StoreUnavailable:
            break;
        }
        return textResponse(http::status::service_unavailable, "not ready\n", request.version());
    }
    if (path == "/resimgoster.ashx")
        return pictureResponse(query, catalogue, request.version());
    // Not advertised: to anyone but its readers it is no page at all.
    if (path == "/metrics" && metrics.readers && metrics.readers->contains(remoteAddress) &&
        metrics.render) {
        HttpResponse response = textResponse(http::status::ok, metrics.render(), request.version());
        response.set(http::field::content_type, kMetricsContentType);
        return response;
    }
    // Unknown paths and refused metrics readers get the same answer.
    return textResponse(http::status::not_found, "not found\n", request.version());
}

} // namespace varnel::appserver
