#pragma once

#include "appcontext.h"
#include "async.h"

#include "server/connection.h"
#include "server/servermethods1client.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

#include <exception>
#include <thread>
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
    // The call went out and no usable answer came back (no answer, a timeout, a malformed or
    // mistyped one): the server may or may not have acted.
    bool isOutcomeUnknown() const;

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

// Whether `error` leaves open what the server did: a transport failure after the request went
// out, or an answer outside the contract. A server's own error message is an answer.
bool leavesOutcomeUnknown(const std::exception_ptr &error);

template <class T>
bool CallResult<T>::isOutcomeUnknown() const {
    return m_error && leavesOutcomeUnknown(m_error);
}

// A value the contract allows only as 0 or 1; anything else is a malformed answer, not a
// refusal.
std::int32_t zeroOrOne(std::int32_t value, const char *method);

class BusyIndicator;

// What a busy action blocks: the page (disabled) and the busy image shown meanwhile.
struct BusyTarget {
    QWidget *page = nullptr;
    BusyIndicator *image = nullptr;
};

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

// A new random 128-bit key for one user action, in hex.
std::string newActionKey();

// How long an action whose answer was lost waits before it is sent once more, attempt by attempt.
inline constexpr std::chrono::milliseconds kResendPauses[] = {
    std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),
    std::chrono::milliseconds(4000)};

// One user action: `call` under a new action key, and, while its outcome is unknown after a
// data-changing call went out with its key to a server that keeps keys, the same call once more
// with the same key (each of its data-changing calls carries the key it had the first time), so
// that what the server did is learned instead of guessed. A resend that cannot reach the server
// leaves the outcome unknown, never "nothing sent".
template <class Call>
ResultOf<Call> callAction(ServerConnection &connection, Call &call) {
    const std::string key = newActionKey();
    connection.beginAction(key);
    auto result = callOn(connection, call);
    for (const auto pause : kResendPauses) {
        if (!result.isOutcomeUnknown() || !connection.sentKeyedCall() ||
            !connection.serverKeepsKeys())
            break;
        std::this_thread::sleep_for(pause);
        connection.beginAction(key);
        auto again = callOn(connection, call);
        if (again.isUnreachable())
            break;
        result = std::move(again);
    }
    return result;
}

// The common text for an unreachable server, in a "Hata" message.
void showCannotConnect();

// Swallows the user's input to one window: clicks, keys, shortcuts, the wheel and closing.
// Dialogs the action opens are windows of their own and keep theirs.
class WindowInputBlock : public QObject {
public:
    explicit WindowInputBlock(QWidget *window);
    ~WindowInputBlock() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
};

// For its lifetime: the page disabled, the busy image shown, and no input to the page's window,
// so that no other tab starts a call while this one may still be acting on the server.
class BusyState {
public:
    explicit BusyState(BusyTarget target);
    ~BusyState();
    BusyState(const BusyState &) = delete;
    BusyState &operator=(const BusyState &) = delete;

private:
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_focus;
    bool m_wasEnabled = true;
    BusyIndicator *m_image;
    std::unique_ptr<WindowInputBlock> m_block;
};

} // namespace detail

// Whether a failed call is shown at once or left to the caller.
enum class OnFailure { Show, Quiet };

// The one way the client calls its server, always off the UI thread. A call at its call site is
// one line:
//     const auto answer = calls.whileBusy(target, [carino](TServerMethods1Client &c) { return c.SepetVer2(carino); });
// The helper opens a copy of the main connection, makes the server-method client, closes the
// connection on scope exit and hands back a CallResult.
class ServerCalls {
public:
    ServerCalls(ServerConnection &main, const AppContext &app) : m_main(main), m_app(app) {}

    const AppContext &app() const { return m_app; }

    // How long a basket or order action waits for its answer. Far below the connection's
    // 120 s: these calls are one short transaction each, and after a timeout the page reads
    // the basket back to learn what happened.
    static constexpr std::chrono::milliseconds kActionTimeout{15000};
    void setActionTimeout(std::chrono::milliseconds timeout) { m_actionTimeout = timeout; }
    std::chrono::milliseconds actionTimeout() const { return m_actionTimeout; }

    // A user's action on a worker thread through a fresh copy with the action timeout, while
    // `target`'s page is disabled behind its busy image; the window keeps painting meanwhile.
    // Returns the result when the call is over; nothing is shown (report() does that once).
    // `call` runs off the UI thread: it takes values, never widgets.
    template <class Call>
    auto whileBusy(BusyTarget target, Call call) const {
        using Result = detail::ResultOf<Call>;
        const detail::BusyState busy(target);
        std::shared_ptr<ServerConnection> copy = m_main.copy();
        copy->setCallTimeout(m_actionTimeout);
        auto result = std::make_shared<std::optional<Result>>();
        QEventLoop loop;
        onWorker([copy, call = std::move(call), result]() mutable {
            result->emplace(detail::callAction(*copy, call));
        }).then(&loop, [&loop] { loop.quit(); }, {});
        loop.exec();
        return std::move(**result);
    }

    // On a worker thread through a copy made now; then `done(result)` on the UI thread while
    // `owner` lives. Nothing is shown: `done` decides, report() shows it as the pages do.
    template <class Call, class Done>
    void inBackground(QObject *owner, Call call, Done done) const {
        using Result = detail::ResultOf<Call>;
        std::shared_ptr<ServerConnection> copy = m_main.copy();
        auto result = std::make_shared<std::optional<Result>>();
        onWorker([copy, call = std::move(call), result]() mutable {
            result->emplace(detail::callAction(*copy, call));
        }).then(owner, [result, done = std::move(done)]() mutable { done(std::move(**result)); },
                 m_app.showError);
    }

    // Shows a failure the way the pages do: the common connection text for a server that could
    // not be reached, the server's own message for an error it answered, and the program's
    // text for anything else, whose detail goes to the log. Nothing for a success.
    template <class T>
    void report(const CallResult<T> &result) const {
        if (result.isUnreachable())
            detail::showCannotConnect();
        else if (result.error() && m_app.showError)
            m_app.showError(userMessageOf(result.error()));
    }

    // What the user is told of a call's error: the server's message as it wrote it, else the
    // program's own text (the detail is logged here).
    static QString userMessageOf(const std::exception_ptr &error);

private:
    ServerConnection &m_main;
    const AppContext &m_app;
    std::chrono::milliseconds m_actionTimeout = kActionTimeout;
};

// The program's text when an answer was lost or could not be read.
inline const QString kNoValidAnswer =
    QStringLiteral("Sunucudan geçerli bir cevap alınamadı, lütfen tekrar deneyiniz.");

// Appends one line with the time to the failure log in the user's data folder.
void logFailure(const QString &detail);

} // namespace varnel
