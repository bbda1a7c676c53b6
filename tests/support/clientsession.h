#pragma once

// The client's side of a test or benchmark against the real server: the configuration pointed
// at a server on loopback, and the real sign-in dialog answered.

#include "shell/signindialog.h"
#include "app/mainwindow.h"
#include "shell/workstationid.h"
#include "appserver/appserver.h"
#include "appserver/store/stores.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>

namespace varnel::test {

// Points the client's configuration at `server` and registers this workstation for `user` in
// `db`. Call before the configuration's first use: it is read once.
inline void pointClientAt(const appserver::AppServer &server, const std::string &db,
                          const char *user = "BAYI") {
    qputenv("VARNEL_SERVER_PORT", QByteArray::number(server.port()));
    const QByteArray web = "http://127.0.0.1:" + QByteArray::number(server.webPort());
    qputenv("VARNEL_WEB_ROOT", web + "/");
    qputenv("VARNEL_ECHO_PAGE", web + "/ip.php");
    store::openStores(db)->accounts.registerWorkstation(workstationId().toStdString(), user);
}

// Creates `window` through the real sign-in dialog, typing `user` and `password`; false when
// the program would end.
inline bool signIn(MainWindow &window, const char *user = "BAYI", const char *password = "1234") {
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        auto *dialog = qobject_cast<SignInDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        dialog->adi()->setText(QString::fromUtf8(user));
        dialog->sifre()->setText(QString::fromUtf8(password));
        dialog->signInButton()->click();
    });
    driver.start();
    return window.start();
}

} // namespace varnel::test
