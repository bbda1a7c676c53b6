/*
 * Carries a method call over the connection and vets the reply before any value is handed back.
 * send attaches the pending headers, plus an idempotency key for data-changing methods, and picks
 * the resend policy; readAnswer turns the reply into ServerError, ProtocolError or a result array
 * of exactly the expected size. The table path tries a direct decoder first and falls back to the
 * general reader, so both report failures in the same way.
 */
#include "methodcall.h"

#include "tableanswer.h"

namespace varnel::call {

namespace {

// Sends the call with the header fields it carries: those set for it, and for a call that
// changes data the key of its action.
ServerConnection::Reply send(ServerConnection &connection, const MethodSpec &spec,
                             std::string body) {
    ServerConnection::Headers headers = connection.takeNextCallHeaders();
    // Read-only methods may be resent when an idle connection was closed; data-changing ones are
    // never resent by the connection, and carry a key only when nextRequestKey yields a non-empty
    // one.
    if (!methods::changesData(spec.name))
        return connection.post(connection.methodTarget(spec.name), std::move(body),
                               ServerConnection::Resend::WhenClosedIdle, headers);
    const std::string key = connection.nextRequestKey();
    if (!key.empty())
        headers.emplace_back(kIdempotencyKeyField, key);
    return connection.post(connection.methodTarget(spec.name), std::move(body),
                           ServerConnection::Resend::Never, headers);
}

} // namespace

boost::json::array invoke(ServerConnection &connection, const MethodSpec &spec,
                          std::string body) {
    return readAnswer(spec, send(connection, spec, std::move(body)));
}

boost::json::array readAnswer(const MethodSpec &spec, const ServerConnection::Reply &reply) {
    const std::string name(spec.name);

    // The same key is still being carried out: what it did is not known yet.
    if (reply.status == 409)
        throw ProtocolError(name + ": the server is still carrying out this request");
    boost::json::value answer;
    try {
        // A body that is not JSON is reported by its status: a non-200 status means the server
        // failed without a message, while a 200 means the body itself is garbled.
        answer = json::parse(reply.body);
    } catch (const ProtocolError &e) {
        if (reply.status != 200)
            throw ProtocolError(name + ": the server answered HTTP " +
                                std::to_string(reply.status) + " without a readable message");
        throw ProtocolError(name + ": unreadable answer (" + e.what() + ")");
    }
    const boost::json::object *object = answer.if_object();
    if (object) {
        // An "error" member takes precedence over the status, so a 200 carrying an error still
        // throws ServerError; an empty or non-text message is replaced by a generic one.
        if (const boost::json::value *error = object->if_contains("error")) {
            if (error->is_string() && !error->get_string().empty())
                throw ServerError(std::string(error->get_string()));
            throw ServerError(name + ": the server reported an error without a message");
        }
    }
    if (reply.status != 200)
        throw ProtocolError(name + ": the server answered HTTP " + std::to_string(reply.status));
    const boost::json::value *result = object ? object->if_contains("result") : nullptr;
    if (!result || !result->is_array())
        throw ProtocolError(name + ": the answer has no \"result\" array");
    // The count must match exactly: for KurlariAl, two out parameters plus an Integer result make
    // 3 slots.
    const std::size_t expected = spec.resultSlots();
    if (result->get_array().size() != expected)
        throw ProtocolError(name + ": the answer has " +
                            std::to_string(result->get_array().size()) +
                            " result values, expected " + std::to_string(expected));
    return result->get_array();
}

DataTable invokeTable(ServerConnection &connection, const MethodSpec &spec, std::string body) {
    return readTableAnswer(spec, send(connection, spec, std::move(body)));
}

DataTable readTableAnswer(const MethodSpec &spec, ServerConnection::Reply reply) {
    // Only a 200 reply is tried on the fast path; anything it rejects is parsed again as a tree.
    if (reply.status == 200) {
        try {
            return wire::decodeTableAnswer(reply.body);
        } catch (const ProtocolError &) {
            // Error answers and anything unusual or malformed: the tree reader below decides,
            // with its own message, so both paths judge an answer alike.
        }
    }
    const boost::json::array results = readAnswer(spec, reply);
    try {
        // Decoding failures are prefixed with the method name, as readAnswer's own messages are.
        return read<DataTable>(results.at(0));
    } catch (const ProtocolError &) {
        rethrowWithMethod(spec.name);
    }
}

// Must be called inside a catch handler: the bare throw re-raises the active exception, a
// ProtocolError comes back prefixed with the method name, and any other type passes through
// unchanged.
void rethrowWithMethod(std::string_view method) {
    try {
        throw;
    } catch (const ProtocolError &e) {
        throw ProtocolError(std::string(method) + ": " + e.what());
    }
}

} // namespace varnel::call
