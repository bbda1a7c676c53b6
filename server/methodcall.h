/*
 * Type-checks each server call against the method table at compile time, then builds and reads it
 * at run time. method<Name, R> finds the spec by name and static_asserts that the argument count,
 * kinds, directions, object classes and result kind all match. It then writes each argument into a
 * "_parameters" array through the append overloads and sends it. The answer's slots are read with
 * read<T>, out parameters first in argument order and the return value last; only once all have
 * decoded are the caller's OutRef targets written.
 */
#pragma once

// The generic part of every server-method operation: the arguments are checked at compile
// time against the method table, written into one request, and the answer's out parameters
// and return value are read back. Nothing is handed to the caller unless the whole answer fits.

#include "connection.h"
#include "datatable.h"
#include "errors.h"
#include "json.h"
#include "marshal.h"
#include "methodtable.h"
#include "wirecodec.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace varnel {

using Bytes = std::vector<std::uint8_t>;

// An out parameter: the operation writes the value the server answered into `target`.
template <class T> struct OutRef {
    // Holds a reference, so the variable passed to out() must outlive the call that fills it.
    T &target;
};
template <class T> OutRef<T> out(T &target) { return OutRef<T>{target}; }

namespace call {

// Lets a string literal be a template argument; N counts the terminating null, which view() drops,
// so "EchoString" gives an N of 11 and a view of 10 characters.
template <std::size_t N> struct MethodName {
    char text[N]{};
    constexpr MethodName(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};
template <class T> struct IsOut : std::false_type {};
template <class T> struct IsOut<OutRef<T>> : std::true_type {
    using Inner = T;
};

// optional<std::string> is tested before the general optional case, so it always means Callback
// and never Object; types with no branch map to None and fit only where the spec says None.
template <class T> constexpr ValueKind kindOf() {
    if constexpr (std::is_same_v<T, std::string>) return ValueKind::String;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ValueKind::Integer;
    else if constexpr (std::is_same_v<T, std::int64_t>) return ValueKind::Int64;
    else if constexpr (std::is_same_v<T, double>) return ValueKind::Double;
    else if constexpr (std::is_same_v<T, bool>) return ValueKind::Boolean;
    else if constexpr (std::is_same_v<T, DataTable>) return ValueKind::Table;
    else if constexpr (std::is_same_v<T, Bytes>) return ValueKind::Stream;
    else if constexpr (std::is_same_v<T, boost::json::array>) return ValueKind::JsonArray;
    else if constexpr (std::is_same_v<T, std::optional<std::string>>) return ValueKind::Callback;
    else if constexpr (IsOptional<T>::value) return ValueKind::Object;
    else return ValueKind::None;
}

// The object class of an optional transfer object, taken from its kType, and empty for anything
// else; optional<boost::json::object> therefore matches only a parameter declared with no class,
// such as DSServerModuleCreate's Sender.
template <class T> constexpr std::string_view objectTypeOf() {
    if constexpr (IsOptional<T>::value && requires { IsOptional<T>::Inner::kType; })
        return IsOptional<T>::Inner::kType;
    else
        return {};
}

template <class A> constexpr bool argumentFits(const ParamSpec &p) {
    if constexpr (IsOut<A>::value) {
        using T = typename IsOut<A>::Inner;
        // Out parameters are matched on kind and direction only; their object class is not
        // compared.
        return p.out && kindOf<T>() == p.kind;
    } else {
        return !p.out && kindOf<A>() == p.kind && objectTypeOf<A>() == p.objectType;
    }
}

// The index advances inside the && fold, which evaluates left to right and stops at the first
// mismatch, so argument k is checked against params[k].
template <class... A> constexpr bool argumentsFit(const MethodSpec &spec) {
    if (sizeof...(A) != spec.paramCount)
        return false;
    std::size_t i = 0;
    return (argumentFits<A>(spec.params[i++]) && ...);
}

// A DataTable result accepts both Table and DataPacket methods, since both are read through the
// table decoders.
template <class R> constexpr bool resultFits(const MethodSpec &spec) {
    if constexpr (std::is_void_v<R>)
        return spec.result == ValueKind::None;
    else if constexpr (std::is_same_v<R, DataTable>)
        return spec.result == ValueKind::Table || spec.result == ValueKind::DataPacket;
    else
        return kindOf<R>() == spec.result && objectTypeOf<R>() == spec.resultType;
}

// ---- request --------------------------------------------------------------------------------

inline void append(std::string &out, const std::string &v) { json::appendString(out, v); }
inline void append(std::string &out, std::int32_t v) { out.append(std::to_string(v)); }
inline void append(std::string &out, std::int64_t v) { out.append(std::to_string(v)); }
// Throws ProtocolError for NaN or an infinity, before anything is sent.
inline void append(std::string &out, double v) { json::appendDouble(out, v); }
inline void append(std::string &out, bool v) { out.append(v ? "true" : "false"); }
inline void append(std::string &out, const std::optional<std::string> &v) {
    if (v)
        json::appendString(out, *v);
    else
        out.append("null");
}
// An untyped object argument is written as given, without the marshalling envelope.
inline void append(std::string &out, const std::optional<boost::json::object> &v) {
    if (v)
        json::appendValue(out, *v);
    else
        out.append("null");
}
// Typed transfer objects are wrapped as {"type","id","fields"}, with ids starting at 1 for each
// argument; an empty optional is sent as null.
template <class T> void append(std::string &out, const std::optional<T> &v) {
    if (v)
        json::appendValue(out, marshal::toJson(*v));
    else
        out.append("null");
}
// An out parameter still takes its position in the list, as null, so the server sees every
// parameter in declaration order.
template <class T> void append(std::string &out, const OutRef<T> &) { out.append("null"); }

// ---- answer ---------------------------------------------------------------------------------

// Sends the request and returns the answer's result values, checked against the method's
// count. Throws ServerError for an {"error":…} answer and ProtocolError for anything malformed.
boost::json::array invoke(ServerConnection &connection, const MethodSpec &spec,
                          std::string body);
boost::json::array readAnswer(const MethodSpec &spec, const ServerConnection::Reply &reply);

// For a method whose answer is one table: decoded straight from the text into the columns
// (large search answers would otherwise build a JSON tree several times their size). Throws
// as invoke and read<DataTable> would.
DataTable invokeTable(ServerConnection &connection, const MethodSpec &spec, std::string body);
DataTable readTableAnswer(const MethodSpec &spec, ServerConnection::Reply reply);

// Each branch accepts only its own JSON type and throws a short ProtocolError, which method later
// prefixes with the method name.
template <class T> T read(const boost::json::value &v) {
    if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string())
            throw ProtocolError("expected text");
        return std::string(v.get_string());
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        // Integers must arrive as signed 64-bit JSON values within T's range; a value parsed as
        // unsigned beyond the int64 range fails even when T is int64.
        if (!v.is_int64() || v.get_int64() < std::numeric_limits<T>::min() ||
            v.get_int64() > std::numeric_limits<T>::max())
            throw ProtocolError(std::is_same_v<T, std::int32_t> ? "expected a 32-bit integer"
                                                                : "expected a 64-bit integer");
        return static_cast<T>(v.get_int64());
    } else if constexpr (std::is_same_v<T, double>) {
        if (v.is_double())
            return v.get_double();
        if (v.is_int64())
            return static_cast<double>(v.get_int64());
        if (v.is_uint64())
            return static_cast<double>(v.get_uint64());
        throw ProtocolError("expected a number");
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_bool())
            throw ProtocolError("expected true or false");
        return v.get_bool();
    } else if constexpr (std::is_same_v<T, DataTable>) {
        return wire::decodeTable(v);
    } else if constexpr (std::is_same_v<T, Bytes>) {
        // The stream decoder yields raw bytes in a std::string, which are copied here byte for
        // byte.
        const std::string bytes = wire::decodeStream(v);
        return Bytes(bytes.begin(), bytes.end());
    } else if constexpr (std::is_same_v<T, boost::json::array>) {
        if (!v.is_array())
            throw ProtocolError("expected a JSON array");
        return v.get_array();
    } else {
        static_assert(IsOptional<T>::value);
        // null means no object; anything else must be a complete marshalled object of the
        // optional's class.
        if (v.is_null())
            return std::nullopt;
        return marshal::fromJson<typename IsOptional<T>::Inner>(v);
    }
}

// Consumes a slot only for an out argument, advancing `slot`; input arguments yield monostate, so
// the tuple keeps one entry per argument.
template <class A> auto readOut(const boost::json::array &results, std::size_t &slot) {
    if constexpr (IsOut<A>::value)
        return read<typename IsOut<A>::Inner>(results[slot++]);
    else
        return std::monostate{};
}

// Writes into the caller's variable only for OutRef arguments; inputs are left alone.
template <class A, class V> void commit(A &argument, V &&value) {
    if constexpr (IsOut<A>::value)
        argument.target = std::move(value);
}

[[noreturn]] void rethrowWithMethod(std::string_view method);

template <MethodName Name, class R, class... A> R method(ServerConnection &connection, A... args) {
    // Checked by name, not by comparing `spec` with null: GCC's ASan and UBSan builds cannot
    // compare an address in a constant expression.
    static_assert(std::ranges::any_of(methods::kAll,
                                      [](const MethodSpec &s) { return s.name == Name.view(); }),
                  "method missing from the method table");
    // Evaluated at compile time; the any_of assertion above guarantees that find returns a spec
    // here.
    static constexpr const MethodSpec *spec = methods::find(Name.view());
    static_assert(argumentsFit<A...>(*spec), "arguments differ from the method table");
    static_assert(resultFits<R>(*spec), "result kind differs from the method table");

    // For EchoString("hi") the body becomes {"_parameters":["hi"]}.
    std::string body = "{\"_parameters\":[";
    bool first = true;
    auto one = [&](const auto &argument) {
        if (!first)
            body.push_back(',');
        first = false;
        append(body, argument);
    };
    (one(args), ...);
    (void)one; // methods without parameters
    body.append("]}");

    // A call with a table result and no out parameters skips the JSON tree and decodes the table
    // straight from the reply text.
    if constexpr (std::is_same_v<R, DataTable> && (!IsOut<A>::value && ...))
        return invokeTable(connection, *spec, std::move(body));

    const boost::json::array results = invoke(connection, *spec, std::move(body));
    try {
        std::size_t slot = 0;
        // Braced initialisation evaluates its elements left to right, which makes each slot++
        // follow argument order: BelgeIndir(sirano, out(size), out(adi)) reads size from slot 0
        // and adi from slot 1, leaving the Stream result at slot 2.
        auto outs = std::tuple{readOut<A>(results, slot)...}; // in declaration order
        if constexpr (std::is_void_v<R>) {
            std::apply([&](auto &...values) { (commit(args, values), ...); }, outs);
        } else {
            // The result is read before any commit, so a bad result leaves every out variable
            // untouched.
            R result = read<R>(results[slot]);
            std::apply([&](auto &...values) { (commit(args, values), ...); }, outs);
            return result;
        }
    } catch (const ProtocolError &) {
        // Only ProtocolError from reading is prefixed; ServerError and other exceptions pass
        // through as thrown.
        rethrowWithMethod(spec->name);
    }
}

} // namespace call

} // namespace varnel
