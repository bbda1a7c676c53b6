#pragma once

// What the window benchmarks share: the real server on loopback over a store file, the real
// main window signed in as the demo dealer, and the timing helpers.

#include "app/girisform.h"
#include "app/mainwindow.h"
#include "app/workstationid.h"
#include "appserver/appserver.h"
#include "appserver/store/store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace varnel::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double msSince(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e6; }

// Lets queued work and pending paints run, so that a measurement starts from a quiet window.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

// The offscreen platform says this for every window that lays itself out; nothing to act on.
inline void quietPlatformNotes() {
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (message.contains(QLatin1String("does not support propagateSizeHints")))
            return;
        if (previous)
            previous(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    });
}

// Serves `db` on free loopback ports, points the client's configuration at it and registers
// this workstation for BAYI. Call before the configuration's first use: it is read once.
inline std::unique_ptr<appserver::AppServer> serveForClient(const std::string &db) {
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    auto server = std::make_unique<appserver::AppServer>(store::openSqliteStore(db), options);
    server->start();
    qputenv("VARNEL_SERVER_PORT", QByteArray::number(server->port()));
    const QByteArray web = "http://127.0.0.1:" + QByteArray::number(server->webPort());
    qputenv("VARNEL_WEB_ROOT", web + "/");
    qputenv("VARNEL_ECHO_PAGE", web + "/ip.php");
    store::openSqliteStore(db)->registerWorkstation(workstationId().toStdString(), "BAYI");
    return server;
}

// Signs `window` in as BAYI through the real dialog; false when the program would end.
inline bool signIn(TForm1 &window) {
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        auto *dialog = qobject_cast<Tgirisform *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        driver.stop();
        dialog->adi()->setText("BAYI");
        dialog->sifre()->setText("1234");
        dialog->girisButton()->click();
    });
    driver.start();
    return window.FormCreate();
}

} // namespace varnel::bench
