#include "async.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace varnel {

void AsyncCall::then(QObject *owner, std::function<void()> ui, ErrorDisplay errors) {
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([background = m_background, ui = std::move(ui),
                                          errors = std::move(errors), guard] {
        std::exception_ptr error;
        try {
            background();
        } catch (...) {
            error = std::current_exception();
        }
        // Queued to the application object, which outlives every window; the guard is then
        // checked on the UI thread, where windows are deleted.
        QMetaObject::invokeMethod(
            qApp,
            [ui, errors, guard, error] {
                if (!guard)
                    return;
                ui();
                if (error && errors)
                    errors(messageOf(error));
            },
            Qt::QueuedConnection);
    });
}

} // namespace varnel
