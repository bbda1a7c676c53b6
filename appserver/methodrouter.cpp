#include "methodrouter.h"

#include "errors.h"

#include <cmath>
#include <limits>

namespace varnel::appserver {

namespace bj = boost::json;

namespace {

void checkParam(const ParamSpec &p, const bj::value &v) {
    auto wrong = [&](const char *expected) {
        throw BadRequest("parameter " + std::string(p.name) + " must be " + expected);
    };
    if (p.out) {
        if (!v.is_null())
            wrong("null (it is an out parameter)");
        return;
    }
    switch (p.kind) {
    case ValueKind::String:
        if (!v.is_string())
            wrong("a string");
        break;
    case ValueKind::Integer:
        if (!v.is_int64() || v.get_int64() < std::numeric_limits<std::int32_t>::min() ||
            v.get_int64() > std::numeric_limits<std::int32_t>::max())
            wrong("a 32-bit integer");
        break;
    case ValueKind::Int64:
        if (!v.is_int64())
            wrong("a 64-bit integer");
        break;
    case ValueKind::Double:
        if (!v.is_double() && !v.is_int64() && !v.is_uint64())
            wrong("a number");
        break;
    case ValueKind::Boolean:
        if (!v.is_bool())
            wrong("true or false");
        break;
    case ValueKind::Object:
        if (!v.is_null() && !v.is_object())
            wrong("a marshalled object or null");
        break;
    case ValueKind::Callback:
        if (!v.is_null() && !v.is_string())
            wrong("a callback name or null");
        break;
    default:
        wrong("of a parameter kind");
    }
}

HttpResponse jsonResponse(std::string body) {
    HttpResponse response{http::status::ok, 11};
    response.set(http::field::content_type, "application/json; charset=utf-8");
    response.keep_alive(true);
    response.body() = std::move(body);
    return response;
}

} // namespace

MethodParams::MethodParams(const MethodSpec &spec, bj::array values)
    : m_spec(spec), m_values(std::move(values)) {
    if (m_values.size() != spec.paramCount)
        throw BadRequest(std::string(spec.name) + " takes " + std::to_string(spec.paramCount) +
                         " parameters, got " + std::to_string(m_values.size()));
    for (std::size_t i = 0; i < spec.paramCount; ++i)
        checkParam(spec.params[i], m_values[i]);
}

std::string MethodParams::text(std::size_t index) const {
    return std::string(m_values.at(index).as_string());
}

std::int32_t MethodParams::integer(std::size_t index) const {
    return static_cast<std::int32_t>(m_values.at(index).as_int64());
}

std::int64_t MethodParams::int64(std::size_t index) const {
    return m_values.at(index).as_int64();
}

double MethodParams::number(std::size_t index) const {
    const bj::value &v = m_values.at(index);
    return v.is_double() ? v.get_double()
           : v.is_int64() ? static_cast<double>(v.get_int64())
                          : static_cast<double>(v.as_uint64());
}

bool MethodParams::boolean(std::size_t index) const { return m_values.at(index).as_bool(); }

void MethodRouter::add(std::string_view name, MethodHandler handler) {
    if (!methods::find(name))
        throw std::logic_error("not a server method: " + std::string(name));
    m_handlers[std::string(name)] = std::move(handler);
}

bool MethodRouter::implemented(std::string_view name) const {
    return m_handlers.find(name) != m_handlers.end();
}

bool MethodRouter::runsInline(const HttpRequest &request) const {
    std::string_view target(request.target().data(), request.target().size());
    target = target.substr(0, target.find('?'));
    if (!target.starts_with(kPrefix))
        return false;
    const std::string_view name = target.substr(kPrefix.size());
    return name == "EchoString" || name == "ReverseString";
}

HttpResponse MethodRouter::handle(const HttpRequest &request) const {
    const unsigned version = request.version();
    std::string_view target(request.target().data(), request.target().size());
    target = target.substr(0, target.find('?'));
    if (!target.starts_with(kPrefix))
        return errorResponse(http::status::not_found, "unknown path", version, true);
    const std::string_view name = target.substr(kPrefix.size());
    const MethodSpec *spec = methods::find(name);
    if (!spec)
        return errorResponse(http::status::not_found, "unknown method: " + std::string(name),
                             version, true);
    if (request.method() != http::verb::post)
        return errorResponse(http::status::method_not_allowed,
                             "server methods are called with POST", version, true);

    try {
        const bj::value body = json::parse(request.body());
        const bj::object *object = body.if_object();
        const bj::value *params = object ? object->if_contains("_parameters") : nullptr;
        if (!params || !params->is_array())
            throw BadRequest("the body must be {\"_parameters\":[…]}");
        MethodParams methodParams(*spec, params->get_array());

        const auto handler = m_handlers.find(name);
        if (handler == m_handlers.end())
            return errorResponse(http::status::not_implemented,
                                 "not supported: " + std::string(name), version, true);

        MethodReply reply;
        handler->second(methodParams, reply);
        if (reply.valueCount() != spec->resultSlots())
            return errorResponse(http::status::internal_server_error,
                                 "internal error: " + std::string(name) + " answered " +
                                     std::to_string(reply.valueCount()) + " values",
                                 version, true);
        std::string text = "{\"result\":[";
        text.append(reply.slotsText());
        text.append("]}");
        return jsonResponse(std::move(text));
    } catch (const ProtocolError &e) {
        return errorResponse(http::status::bad_request, e.what(), version, true);
    } catch (const BadRequest &e) {
        return errorResponse(http::status::bad_request, e.what(), version, true);
    } catch (const std::exception &e) {
        return errorResponse(http::status::internal_server_error, e.what(), version, true);
    }
}

} // namespace varnel::appserver
