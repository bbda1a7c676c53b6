#pragma once

// What the window benchmarks share: the real server on loopback over a store file, the real
// main window signed in as the demo dealer, and the timing helpers.

#include "shell/visualstyle.h"
#include "quietplatform.h"
#include "server/allocator.h"
#include "server/servermethods1client.h"
#include "support/clientsession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// A server for `db` on free loopback ports, and a client context pointed at it with this
// workstation registered for BAYI.
struct ServedClient {
    std::unique_ptr<appserver::AppServer> server;
    AppContext app;
};

inline ServedClient serveForClient(const std::string &db) {
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    auto server = std::make_unique<appserver::AppServer>(store::openStores(db), options);
    server->start();
    AppContext app = test::clientFor(*server, db);
    return {std::move(server), std::move(app)};
}

// What every window benchmark sets before its QApplication: offscreen unless told otherwise,
// the allocator setting of the programs, test paths, and no platform chatter.
inline void prepareProcess() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    quietPlatformNotes();
    keepLargeBlocksInHeap();
    QStandardPaths::setTestModeEnabled(true);
}

// Signs `window` in as BAYI and shows it as a maximized window on a 1920×1080 screen; false
// when the program would end.
inline bool showSignedInWindow(MainWindow &window) {
    if (!test::signIn(window))
        return false;
    window.resize(1920, 1040);
    window.show();
    settle();
    return true;
}

// The bare round trip of a page's load: a fresh copy of the window's connection opened,
// `call` made on it (its answer decoded), closed. Wall time in ms.
template <typename Call> double bareCall(MainWindow &window, Call call) {
    QElapsedTimer clock;
    clock.start();
    const auto connection = window.connection().copy();
    if (!openWithRetries(*connection)) {
        std::fprintf(stderr, "cannot connect to the server\n");
        std::exit(1);
    }
    TServerMethods1Client client(*connection);
    call(client);
    connection->close();
    return msSince(clock);
}

// Notes when a widget starts its first paint once armed.
class PaintWatch : public QObject {
public:
    PaintWatch(const QElapsedTimer &clock, bool armed) : armed(armed), m_clock(clock) {}
    bool armed;
    double paintStart = -1;

    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint && armed && paintStart < 0)
            paintStart = msSince(m_clock);
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

} // namespace varnel::bench
