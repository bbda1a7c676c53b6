#pragma once

// The client's side of a test or benchmark against the real server: an application context
// pointed at a server on loopback, and the real sign-in dialog answered.

#include "app/mainwindow.h"
#include "appserver/appserver.h"
#include "appserver/store/stores.h"
#include "shell/signindialog.h"
#include "support/pagefixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>

namespace varnel::test {

// A client context for `server`, with this workstation registered for `user` in `db`.
inline AppContext clientFor(const appserver::AppServer &server, const std::string &db,
                            const char *user = "BAYI", QStringList *errors = nullptr) {
    AppContext app = loopbackContext(server.port(), server.webPort(), errors);
    store::openStores(db)->accounts.registerWorkstation(app.workstation.computerId.toStdString(),
                                                        user);
    return app;
}

// Starts `window` through the real sign-in dialog, typing `user` and `password`; false when
// the program would end.
inline bool signIn(MainWindow &window, const char *user = "BAYI", const char *password = "1234") {
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        auto *dialog = qobject_cast<SignInDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        dialog->nameBox()->setText(QString::fromUtf8(user));
        dialog->passwordBox()->setText(QString::fromUtf8(password));
        dialog->signInButton()->click();
    });
    driver.start();
    return window.start();
}

// The main window signed in as `user` through the real dialog and shown at `size`; null when
// the sign-in fails. `app` holds the context the window uses.
inline std::unique_ptr<MainWindow> signedInWindow(const appserver::AppServer &server,
                                                  const std::string &db, const char *user,
                                                  std::optional<AppContext> &app, QSize size) {
    app = clientFor(server, db, user);
    auto window = std::make_unique<MainWindow>(*app);
    if (!signIn(*window, user))
        return nullptr;
    window->resize(size);
    window->show();
    return window;
}

} // namespace varnel::test
