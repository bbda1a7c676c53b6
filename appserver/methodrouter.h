#pragma once

#include "appserver/store/accounts.h"
#include "httpserver.h"
#include "json.h"
#include "marshal.h"
#include "methodcall.h"
#include "methodtable.h"
#include "tablewriter.h"
#include "wirecodec.h"

#include <boost/json/array.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace varnel::appserver {

using store::Caller;
class RequestKeys;

// A request that does not fit the method's declaration; answered with 400.
class BadRequest : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Too many failed sign-ins from one account or address; answered with 429 and the time left
// in Retry-After.
class TooManyAttempts : public std::runtime_error {
  public:
    TooManyAttempts(const std::string &message, std::chrono::seconds retryAfter)
        : std::runtime_error(message), m_retryAfter(retryAfter) {}
    std::chrono::seconds retryAfter() const { return m_retryAfter; }

  private:
    std::chrono::seconds m_retryAfter;
};

// Who sent a request, for the handlers that need it rather than a signed-in caller.
struct Peer {
    std::string address;
};

// A signed-in caller with the request it sent, for the handlers that read a header field of
// this system's own beside the parameters.
struct CallerRequest {
    const Caller &caller;
    const HttpRequest &request;
};

// A stream result: the bytes, sent in base64 as the wire has them.
struct StreamBytes {
    std::string bytes;
};

// Where a method runs: store work on the worker pool, cheap store-free methods on the I/O
// thread so that they answer while the pool is busy.
enum class Work { Store, Inline };

// What the client sees for a call without a valid session token.
inline constexpr std::string_view kSessionInvalid =
    "Oturum geçersiz, lütfen programa yeniden giriş yapınız.";

namespace route {

template <class F> struct Signature : Signature<decltype(&F::operator())> {};
template <class C, class R, class... A> struct Signature<R (C::*)(A...) const> {
    using Result = R;
    using Args = std::tuple<A...>;
};

// An out parameter is a non-const lvalue reference; everything else is an in parameter.
template <class P>
constexpr bool kIsOut = std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>;

template <class T> constexpr ValueKind kindOf() {
    if constexpr (std::is_same_v<T, StreamBytes>)
        return ValueKind::Stream;
    else
        return call::kindOf<T>();
}

template <class P> constexpr bool paramFits(const ParamSpec &p) {
    using D = std::decay_t<P>;
    if constexpr (kIsOut<P>)
        return p.out && kindOf<D>() == p.kind;
    else
        return !p.out && kindOf<D>() == p.kind && call::objectTypeOf<D>() == p.objectType;
}

template <class Tuple, std::size_t... I>
constexpr bool paramsFit(const MethodSpec &spec, std::index_sequence<I...>) {
    return sizeof...(I) == spec.paramCount &&
           (paramFits<std::tuple_element_t<I, Tuple>>(spec.params[I]) && ...);
}

template <class R> constexpr bool resultFits(const MethodSpec &spec) {
    if constexpr (std::is_same_v<R, StreamBytes>)
        return spec.result == ValueKind::Stream;
    else if constexpr (std::is_same_v<R, wire::TableText>)
        return call::resultFits<DataTable>(spec);
    else
        return call::resultFits<R>(spec);
}

// The handler's first parameter may ask for the resolved caller or the peer.
template <class Args> struct Context {
    using First = std::conditional_t<(std::tuple_size_v<Args> > 0),
                                     std::tuple_element<0, Args>, std::type_identity<void>>;
    using FirstType = std::decay_t<typename First::type>;
    static constexpr bool kCaller = std::is_same_v<FirstType, Caller>;
    static constexpr bool kCallerRequest = std::is_same_v<FirstType, CallerRequest>;
    static constexpr bool kPeer = std::is_same_v<FirstType, Peer>;
    static constexpr bool kSignedIn = kCaller || kCallerRequest;
    static constexpr std::size_t kSkip = (kSignedIn || kPeer) ? 1 : 0;
};

template <std::size_t Skip, class Tuple, std::size_t... I>
auto dropFront(std::index_sequence<I...>) -> std::tuple<std::tuple_element_t<I + Skip, Tuple>...>;

// One value of the answer, written as the wire has it.
class Reply {
  public:
    template <class V> void add(V &&value) {
        using T = std::decay_t<V>;
        if (m_slots++)
            m_text.push_back(',');
        if constexpr (std::is_same_v<T, std::string>)
            json::appendString(m_text, value);
        else if constexpr (std::is_same_v<T, bool>)
            m_text.append(value ? "true" : "false");
        else if constexpr (std::is_integral_v<T>)
            m_text.append(std::to_string(value));
        else if constexpr (std::is_same_v<T, double>)
            json::appendDouble(m_text, value);
        else if constexpr (std::is_same_v<T, DataTable>)
            wire::appendTable(m_text, value);
        else if constexpr (std::is_same_v<T, wire::TableText>) {
            if constexpr (!std::is_lvalue_reference_v<V>) {
                if (m_text.empty()) {
                    m_text = std::move(value.json); // a large answer is not copied here
                    return;
                }
            }
            m_text.append(value.json);
        }
        else if constexpr (std::is_same_v<T, StreamBytes>)
            wire::appendStream(m_text, value.bytes);
        else if constexpr (std::is_same_v<T, boost::json::array>)
            json::appendValue(m_text, value);
        else if constexpr (call::IsOptional<T>::value) {
            if (value)
                json::appendValue(m_text, marshal::toJson(*value));
            else
                m_text.append("null");
        } else
            static_assert(sizeof(T) == 0, "no wire form for this result");
    }
    std::string &text() { return m_text; }

  private:
    std::string m_text;
    std::size_t m_slots = 0;
};

// An in parameter from its JSON value; throws BadRequest naming the parameter.
template <class D> D readParam(const ParamSpec &spec, const boost::json::value &v) {
    try {
        if constexpr (std::is_same_v<D, std::optional<std::string>>) {
            if (v.is_null())
                return std::nullopt;
            return call::read<std::string>(v);
        } else {
            return call::read<D>(v);
        }
    } catch (const std::exception &e) {
        throw BadRequest("parameter " + std::string(spec.name) + ": " + e.what());
    }
}

} // namespace route

// What a handler is called with besides its parameters.
struct CallContext {
    const Caller *caller = nullptr; // set when the handler asks for one
    const Peer &peer;
    const HttpRequest &request;
};

// Dispatches POST /datasnap/rest/TServerMethods1/<Method> by name over the whole method table.
// A handler is registered against the table at compile time: its parameters (in declaration
// order, out parameters as non-const references) and its result must be those the table
// declares. A handler whose first parameter is `const Caller &` (or `CallerRequest`, which adds
// the request) is only called for a request with a valid session token and gets the caller the
// server resolved from it. A method of the
// table without a handler answers "not supported: <Method>".
class MethodRouter {
  public:
    static constexpr std::string_view kPrefix = "/datasnap/rest/TServerMethods1/";

    using CallerResolver = std::function<std::optional<Caller>(std::string_view token)>;
    explicit MethodRouter(CallerResolver resolveCaller)
        : m_resolveCaller(std::move(resolveCaller)) {}

    template <call::MethodName Name, class F> void on(F handler, Work work = Work::Store);

    bool implemented(std::string_view name) const;
    // Every method name it answers to by name (the whole method table), implemented or not.
    static std::vector<std::string_view> methodNames();
    // Whether the request is answered on the I/O thread (store-free or refused at once).
    bool runsInline(const HttpRequest &request) const;

    // Data-changing calls with a request key are answered through `keys` (idempotency.h).
    void keepAnswers(const RequestKeys &keys) { m_requestKeys = &keys; }

    // `user`, when given, receives the signed-in caller's name.
    HttpResponse handle(const HttpRequest &request, const std::string &remoteAddress,
                        std::string *user = nullptr) const;

  private:
    HttpResponse dispatch(const HttpRequest &request, const std::string &remoteAddress,
                          std::string *user) const;

    using Invoke =
        std::function<std::string(const boost::json::array &, const CallContext &)>;
    struct Entry {
        const MethodSpec *spec = nullptr;
        Invoke invoke;
        bool needsCaller = false;
        Work work = Work::Store;
    };

    void add(std::string_view name, Entry entry);

    CallerResolver m_resolveCaller;
    std::map<std::string, Entry, std::less<>> m_handlers;
    const RequestKeys *m_requestKeys = nullptr;
};

template <call::MethodName Name, class F> void MethodRouter::on(F handler, Work work) {
    // Checked by name, not by comparing `spec` with null: GCC's ASan and UBSan builds cannot
    // compare an address in a constant expression.
    static_assert(std::ranges::any_of(methods::kAll,
                                      [](const MethodSpec &s) { return s.name == Name.view(); }),
                  "not a method of the method table");
    static constexpr const MethodSpec *spec = methods::find(Name.view());
    using Sig = route::Signature<F>;
    using Ctx = route::Context<typename Sig::Args>;
    using Params = decltype(route::dropFront<Ctx::kSkip, typename Sig::Args>(
        std::make_index_sequence<std::tuple_size_v<typename Sig::Args> - Ctx::kSkip>()));
    constexpr std::size_t kCount = std::tuple_size_v<Params>;
    static_assert(route::paramsFit<Params>(*spec, std::make_index_sequence<kCount>()),
                  "handler parameters differ from the method table");
    static_assert(route::resultFits<typename Sig::Result>(*spec),
                  "handler result differs from the method table");

    Invoke invoke = [handler](const boost::json::array &values, const CallContext &context) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::tuple<std::decay_t<std::tuple_element_t<I, Params>>...> args;
            auto readIn = [&]<std::size_t J>() {
                using P = std::tuple_element_t<J, Params>;
                if constexpr (!route::kIsOut<P>)
                    std::get<J>(args) =
                        route::readParam<std::decay_t<P>>(spec->params[J], values[J]);
            };
            (readIn.template operator()<I>(), ...);
            route::Reply reply;
            auto writeOut = [&]<std::size_t J>() {
                if constexpr (route::kIsOut<std::tuple_element_t<J, Params>>)
                    reply.add(std::get<J>(args));
            };
            auto call = [&] {
                if constexpr (Ctx::kCaller)
                    return handler(*context.caller, std::get<I>(args)...);
                else if constexpr (Ctx::kCallerRequest)
                    return handler(CallerRequest{*context.caller, context.request},
                                   std::get<I>(args)...);
                else if constexpr (Ctx::kPeer)
                    return handler(context.peer, std::get<I>(args)...);
                else
                    return handler(std::get<I>(args)...);
            };
            (void)readIn, (void)writeOut; // methods without parameters
            if constexpr (std::is_void_v<typename Sig::Result>) {
                call();
                (writeOut.template operator()<I>(), ...);
            } else {
                auto result = call();
                (writeOut.template operator()<I>(), ...);
                reply.add(std::move(result));
            }
            return std::move(reply.text());
        }(std::make_index_sequence<kCount>());
    };
    add(Name.view(), Entry{spec, std::move(invoke), Ctx::kSignedIn, work});
}

} // namespace varnel::appserver
