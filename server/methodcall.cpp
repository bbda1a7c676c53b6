#include "methodcall.h"

#include "tableanswer.h"

namespace varnel::call {

boost::json::array invoke(ServerConnection &connection, const MethodSpec &spec,
                          std::string body) {
    const auto resend = methods::changesData(spec.name) ? ServerConnection::Resend::Never
                                                        : ServerConnection::Resend::WhenClosedIdle;
    return readAnswer(spec,
                      connection.post(connection.methodTarget(spec.name), std::move(body), resend));
}

boost::json::array readAnswer(const MethodSpec &spec, const ServerConnection::Reply &reply) {
    const std::string name(spec.name);

    boost::json::value answer;
    try {
        answer = json::parse(reply.body);
    } catch (const ProtocolError &e) {
        if (reply.status != 200)
            throw ProtocolError(name + ": the server answered HTTP " +
                                std::to_string(reply.status) + " without a readable message");
        throw ProtocolError(name + ": unreadable answer (" + e.what() + ")");
    }
    const boost::json::object *object = answer.if_object();
    if (object) {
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
    const std::size_t expected = spec.resultSlots();
    if (result->get_array().size() != expected)
        throw ProtocolError(name + ": the answer has " +
                            std::to_string(result->get_array().size()) +
                            " result values, expected " + std::to_string(expected));
    return result->get_array();
}

DataTable invokeTable(ServerConnection &connection, const MethodSpec &spec, std::string body) {
    const auto resend = methods::changesData(spec.name) ? ServerConnection::Resend::Never
                                                        : ServerConnection::Resend::WhenClosedIdle;
    return readTableAnswer(
        spec, connection.post(connection.methodTarget(spec.name), std::move(body), resend));
}

DataTable readTableAnswer(const MethodSpec &spec, ServerConnection::Reply reply) {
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
        return read<DataTable>(results.at(0));
    } catch (const ProtocolError &) {
        rethrowWithMethod(spec.name);
    }
}

void rethrowWithMethod(std::string_view method) {
    try {
        throw;
    } catch (const ProtocolError &e) {
        throw ProtocolError(std::string(method) + ": " + e.what());
    }
}

} // namespace varnel::call
