#include "methodrouter.h"

#include "appserver/store/store.h"
#include "errors.h"
#include "idempotency.h"

#include <iostream>

namespace varnel::appserver {

namespace bj = boost::json;

namespace {

HttpResponse jsonResponse(std::string body, unsigned version) {
    HttpResponse response{http::status::ok, version};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(true);
    response.body() = std::move(body);
    return response;
}

std::string_view methodName(const HttpRequest &request) {
    std::string_view target(request.target().data(), request.target().size());
    target = target.substr(0, target.find('?'));
    if (!target.starts_with(MethodRouter::kPrefix))
        return {};
    return target.substr(MethodRouter::kPrefix.size());
}

// "Authorization: Bearer <token>"; empty when there is none.
std::string_view bearerToken(const HttpRequest &request) {
    const auto field = request.find(http::field::authorization);
    if (field == request.end())
        return {};
    std::string_view value(field->value().data(), field->value().size());
    constexpr std::string_view kScheme = "Bearer ";
    if (!value.starts_with(kScheme))
        return {};
    return value.substr(kScheme.size());
}

// The parameter array of {"_parameters":[…]}, checked for count and out slots.
const bj::array &parameters(const bj::value &body, const MethodSpec &spec) {
    const bj::object *object = body.if_object();
    const bj::value *params = object ? object->if_contains("_parameters") : nullptr;
    if (!params || !params->is_array())
        throw BadRequest("the body must be {\"_parameters\":[…]}");
    const bj::array &values = params->get_array();
    if (values.size() != spec.paramCount)
        throw BadRequest(std::string(spec.name) + " takes " + std::to_string(spec.paramCount) +
                         " parameters, got " + std::to_string(values.size()));
    for (std::size_t i = 0; i < spec.paramCount; ++i)
        if (spec.params[i].out && !values[i].is_null())
            throw BadRequest("parameter " + std::string(spec.params[i].name) +
                             " must be null (it is an out parameter)");
    return values;
}

} // namespace

void MethodRouter::add(std::string_view name, Entry entry) {
    m_handlers[std::string(name)] = std::move(entry);
}

bool MethodRouter::implemented(std::string_view name) const {
    return m_handlers.find(name) != m_handlers.end();
}

std::vector<std::string_view> MethodRouter::methodNames() {
    std::vector<std::string_view> names;
    names.reserve(methods::kAll.size());
    for (const MethodSpec &spec : methods::kAll)
        names.push_back(spec.name);
    return names;
}

bool MethodRouter::runsInline(const HttpRequest &request) const {
    const auto found = m_handlers.find(methodName(request));
    return found == m_handlers.end() || request.method() != http::verb::post ||
           found->second.work == Work::Inline;
}

HttpResponse MethodRouter::handle(const HttpRequest &request, const std::string &remoteAddress,
                                  std::string *user) const {
    HttpResponse response = dispatch(request, remoteAddress, user);
    // Says on every answer that a keyed call may be sent again: the client resends a lost one
    // only to a server that says so.
    if (m_requestKeys)
        response.set(kKeysKeptField,
                     std::to_string(std::chrono::seconds(store::kRequestKeyLifetime).count()));
    return response;
}

HttpResponse MethodRouter::dispatch(const HttpRequest &request, const std::string &remoteAddress,
                                    std::string *user) const {
    const unsigned version = request.version();
    std::string_view target(request.target().data(), request.target().size());
    target = target.substr(0, target.find('?'));
    if (!target.starts_with(kPrefix))
        return errorResponse(http::status::not_found, "unknown path", version, true);
    const std::string_view name = methodName(request);
    const MethodSpec *spec = methods::find(name);
    if (!spec)
        return errorResponse(http::status::not_found, "unknown method: " + std::string(name),
                             version, true);
    if (request.method() != http::verb::post) {
        HttpResponse response = errorResponse(http::status::method_not_allowed,
                                              "server methods are called with POST", version, true);
        response.set(http::field::allow, "POST");
        return response;
    }

    try {
        const bj::value body = json::parse(request.body());
        const bj::array &values = parameters(body, *spec);
        const auto handler = m_handlers.find(name);
        if (handler == m_handlers.end())
            return errorResponse(http::status::not_implemented,
                                 "not supported: " + std::string(name), version, true);
        // A keyed repeat is answered from the store; a first call comes back here, claimed.
        if (m_requestKeys && RequestKeys::applies(request, name))
            return m_requestKeys->answer(request, name,
                                         [&] { return dispatch(request, remoteAddress, user); });

        const Peer peer{remoteAddress};
        // The whole call from its caller on; nullopt for an invalid session.
        const auto run = [&]() -> std::optional<std::string> {
            std::optional<Caller> caller;
            if (handler->second.needsCaller) {
                caller = m_resolveCaller(bearerToken(request));
                if (!caller)
                    return std::nullopt;
                if (user)
                    *user = caller->name;
            }
            const CallContext context{caller ? &*caller : nullptr, peer, request};
            return handler->second.invoke(values, context);
        };
        // A call whose database connection broke is run once more on a fresh one when that
        // cannot act twice: it changes no data, or nothing it did was written (a read, or a
        // transaction that did not commit; every data-changing method writes once, in its last
        // store step). Otherwise the write may have taken effect: the caller hears of the
        // failure and reads back. Broken twice with nothing written: the database is going
        // away, and the call may be tried again shortly.
        const bool repeatable = !methods::changesData(name);
        std::optional<std::string> text;
        try {
            text = run();
        } catch (const store::ConnectionLost &e) {
            if (!repeatable && e.mayHaveWritten())
                throw;
            try {
                text = run();
            } catch (const store::ConnectionLost &again) {
                if (!repeatable && again.mayHaveWritten())
                    throw;
                throw store::StoreUnavailable(again.what());
            }
        }
        if (!text)
            return errorResponse(http::status::unauthorized, std::string(kSessionInvalid), version,
                                 true);
        // The result is wrapped in place: a large answer is not copied into a new string.
        text->insert(0, "{\"result\":[");
        text->append("]}");
        return jsonResponse(std::move(*text), version);
    } catch (const ProtocolError &e) {
        return errorResponse(http::status::bad_request, e.what(), version, true);
    } catch (const BadRequest &e) {
        return errorResponse(http::status::bad_request, e.what(), version, true);
    } catch (const store::Refused &e) {
        return errorResponse(http::status::bad_request, e.what(), version, true);
    } catch (const store::StoreUnavailable &e) {
        std::cerr << "appserver: " << name << ": " << e.what() << std::endl;
        return busyResponse("database unavailable, try again shortly", true);
    } catch (const TooManyAttempts &e) {
        HttpResponse response =
            errorResponse(http::status::too_many_requests, e.what(), version, true);
        response.set(http::field::retry_after,
                     std::to_string(std::max<std::int64_t>(1, e.retryAfter().count())));
        return response;
    } catch (const std::exception &e) {
        // The detail stays in the log: it may name tables, files or queries.
        std::cerr << "appserver: " << name << ": " << e.what() << std::endl;
        return errorResponse(http::status::internal_server_error,
                             "Sunucuda bir hata oluştu, lütfen daha sonra tekrar deneyiniz.",
                             version, true);
    }
}

} // namespace varnel::appserver
