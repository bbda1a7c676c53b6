#pragma once

#include <QObject>

#include <exception>
#include <functional>

namespace varnel {

// Async(background).Await(context, ui): `background` runs on a worker of the thread pool;
// afterwards `ui` runs on the UI thread through its event loop (also while a modal dialog is
// open). If `context` is gone by then, nothing runs. An error thrown by `background` is shown
// by the general error display after `ui` has run.
class TAwait {
public:
    explicit TAwait(std::function<void()> background) : m_async(std::move(background)) {}
    void Await(QObject *context, std::function<void()> ui);

private:
    std::function<void()> m_async;
};

inline TAwait Async(std::function<void()> background) { return TAwait(std::move(background)); }

// The one place errors from background work are shown; by default a "Hata" message. Tests
// replace it.
using GeneralErrorDisplay = std::function<void(const QString &message)>;
void setGeneralErrorDisplay(GeneralErrorDisplay display);
void showGeneralError(std::exception_ptr error);

} // namespace varnel
