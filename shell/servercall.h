#pragma once

#include "appcontext.h"
#include "async.h"

#include "server/connection.h"
#include "server/servermethods1client.h"

#include <QObject>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace varnel {

// What became of one server call: its value, or why there is none.
template <class T>
class CallResult {
public:
    static CallResult unreachable() {
        CallResult r;
        r.m_unreachable = true;
        return r;
    }
    static CallResult failed(std::exception_ptr error) {
        CallResult r;
        r.m_error = std::move(error);
        return r;
    }
    static CallResult of(T value) {
        CallResult r;
        r.m_value.emplace(std::move(value));
        return r;
    }

    explicit operator bool() const { return m_value.has_value(); }
    // The server could not be reached: nothing was sent.
    bool isUnreachable() const { return m_unreachable; }
    // The call went out and raised: a server error, a malformed answer, a dropped connection.
    std::exception_ptr error() const { return m_error; }

    T &operator*() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T *operator->() { return &*m_value; }
    const T *operator->() const { return &*m_value; }

private:
    CallResult() = default;

    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_unreachable = false;
};

// The value of a call whose method answers nothing.
struct NoValue {};

namespace detail {

template <class Call>
using CallValue = std::invoke_result_t<Call &, TServerMethods1Client &>;
template <class Call>
using ResultOf =
    CallResult<std::conditional_t<std::is_void_v<CallValue<Call>>, NoValue, CallValue<Call>>>;

// Opens `connection` (quietly, with the usual retries), runs `call` with a server-method client
// on it and closes it on the way out, whatever happened. Never throws.
template <class Call>
ResultOf<Call> callOn(ServerConnection &connection, Call &call) {
    using Result = ResultOf<Call>;
    if (!openWithRetries(connection))
        return Result::unreachable();
    struct Closer {
        ServerConnection &connection;
        ~Closer() { connection.close(); }
    } closer{connection};
    try {
        TServerMethods1Client client(connection);
        if constexpr (std::is_void_v<CallValue<Call>>) {
            call(client);
            return Result::of(NoValue{});
        } else {
            return Result::of(call(client));
        }
    } catch (...) {
        return Result::failed(std::current_exception());
    }
}

// The common text for an unreachable server, in a "Hata" message.
void showCannotConnect();

} // namespace detail

// Whether a failed call is shown at once, as the UI-thread actions do, or left to the caller.
enum class OnFailure { Show, Quiet };

// The one way the client calls its server. A call at its call site is one line:
//     const auto answer = calls.onMain([&](TServerMethods1Client &c) { return c.SepetVer2(carino); });
// The helper opens the connection (the main one or a copy), makes the server-method client,
// closes the connection on scope exit and hands back a CallResult.
class ServerCalls {
public:
    ServerCalls(ServerConnection &main, const AppContext &app) : m_main(main), m_app(app) {}

    const AppContext &app() const { return m_app; }

    // On the UI thread through the main connection.
    template <class Call>
    auto onMain(Call &&call, OnFailure onFailure = OnFailure::Show) const {
        auto result = detail::callOn(m_main, call);
        if (onFailure == OnFailure::Show)
            report(result);
        return result;
    }

    // On the UI thread through a fresh copy of the main connection.
    template <class Call>
    auto onCopy(Call &&call, OnFailure onFailure = OnFailure::Show) const {
        const std::unique_ptr<ServerConnection> copy = m_main.copy();
        auto result = detail::callOn(*copy, call);
        if (onFailure == OnFailure::Show)
            report(result);
        return result;
    }

    // On a worker thread through a copy made now; then `done(result)` on the UI thread while
    // `owner` lives. Nothing is shown: `done` decides, report() shows it as the pages do.
    template <class Call, class Done>
    void inBackground(QObject *owner, Call call, Done done) const {
        using Result = detail::ResultOf<Call>;
        std::shared_ptr<ServerConnection> copy = m_main.copy();
        auto result = std::make_shared<std::optional<Result>>();
        Async([copy, call = std::move(call), result]() mutable {
            result->emplace(detail::callOn(*copy, call));
        }).Await(owner, [result, done = std::move(done)]() mutable { done(std::move(**result)); },
                 m_app.showError);
    }

    // Shows a failure the way the pages do: the common connection text for a server that could
    // not be reached, the error's own text through the general error display for a call that
    // raised. Nothing for a success.
    template <class T>
    void report(const CallResult<T> &result) const {
        if (result.isUnreachable())
            detail::showCannotConnect();
        else if (result.error() && m_app.showError)
            m_app.showError(messageOf(result.error()));
    }

private:
    ServerConnection &m_main;
    const AppContext &m_app;
};

} // namespace varnel
