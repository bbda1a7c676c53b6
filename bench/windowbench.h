#pragma once

// What the window benchmarks share: the real server on loopback over a store file, the real
// main window signed in as the demo dealer, and the timing helpers.

#include "support/clientsession.h"

#include <QApplication>
#include <QElapsedTimer>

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

// Serves `db` on free loopback ports with the client's configuration pointed at it and this
// workstation registered for BAYI. Call before the configuration's first use: it is read once.
inline std::unique_ptr<appserver::AppServer> serveForClient(const std::string &db) {
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    auto server = std::make_unique<appserver::AppServer>(store::openSqliteStore(db), options);
    server->start();
    test::pointClientAt(*server, db);
    return server;
}

using test::signIn;

} // namespace varnel::bench
