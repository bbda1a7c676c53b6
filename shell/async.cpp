#include "async.h"

#include "shell/messagedialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace varnel {

namespace {

GeneralErrorDisplay &errorDisplay() {
    static GeneralErrorDisplay display = [](const QString &message) {
        MesajGoster(message, MesajTuru::Hata, Dugme::Tamam, Odak::Tamam);
    };
    return display;
}

QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Bilinmeyen hata");
    }
}

} // namespace

void setGeneralErrorDisplay(GeneralErrorDisplay display) { errorDisplay() = std::move(display); }

void showGeneralError(std::exception_ptr error) { errorDisplay()(messageOf(error)); }

void TAwait::Await(QObject *context, std::function<void()> ui) {
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([background = m_async, ui = std::move(ui), guard] {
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
            [ui, guard, error] {
                if (!guard)
                    return;
                ui();
                if (error)
                    showGeneralError(error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace varnel
