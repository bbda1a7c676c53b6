#pragma once

#include "appcontext.h"

#include <QObject>

#include <functional>

namespace varnel {

// onWorker(background).then(owner, ui, errors): `background` runs on a worker of the thread pool;
// afterwards `ui` runs on the UI thread through its event loop (also while a modal dialog is
// open). If `owner` is gone by then, nothing runs. An error thrown by `background` goes to
// `errors` after `ui` has run.
class AsyncCall {
public:
    explicit AsyncCall(std::function<void()> background) : m_background(std::move(background)) {}
    void then(QObject *owner, std::function<void()> ui, ErrorDisplay errors);

private:
    std::function<void()> m_background;
};

inline AsyncCall onWorker(std::function<void()> background) { return AsyncCall(std::move(background)); }

} // namespace varnel
