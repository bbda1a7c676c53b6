#pragma once

// A client's surroundings for tests: an application context pointed at a server on loopback,
// and for tests of one page, what the main window gives it (the main connection with a token,
// the session, a tab control and a search box behind a page host).

#include "server/connection.h"
#include "server/transferobjects.h"
#include "shell/appcontext.h"
#include "shell/page.h"
#include "shell/pagehost.h"
#include "shell/servercall.h"
#include "widgets/pagetabs.h"

#include <QLineEdit>
#include <QStringList>

#include <string>

namespace varnel::test {

// A client of this machine that talks to ports `port` (methods) and `webPort` (web site) on
// loopback. Errors for the general display land in `errors` when it is given.
inline AppContext loopbackContext(unsigned short port, unsigned short webPort,
                                  QStringList *errors = nullptr) {
    Configuration c = Configuration::fromEnvironment();
    c.serverHost = QStringLiteral("127.0.0.1");
    c.serverPort = QString::number(port);
    const QString web = QStringLiteral("http://127.0.0.1:") + QString::number(webPort);
    c.webRoot = web + QStringLiteral("/");
    c.echoPage = web + QStringLiteral("/ip.php");
    c.downloadServer = web + QStringLiteral("/");
    AppContext app = AppContext::forThisMachine();
    app.configuration = c;
    app.workstation = WorkstationIdentity::ofThisMachine(c);
    if (errors)
        app.showError = [errors](const QString &message) { *errors << message; };
    return app;
}

// What a page gets from the main window, with the main connection pointed at the context's
// server and carrying `token`.
struct PageSurroundings {
    AppContext app;
    ServerConnection connection;
    TSonucBilgisi session;
    PageTabs pages;
    QLineEdit searchBox;
    PageHost host{&pages, &searchBox};
    ServerCalls calls{connection, app};

    PageSurroundings(AppContext context, const TSonucBilgisi &signedIn, const std::string &token)
        : app(std::move(context)), session(signedIn) {
        connection.setParam("HostName", app.configuration.serverHost.toStdString());
        connection.setParam("Port", app.configuration.serverPort.toStdString());
        connection.setToken(token);
    }
    PageContext context(BusyIndicator *busy = nullptr) {
        return PageContext{app, calls, session, host, busy};
    }
    // Points the main connection at another port, as if the server moved or went away.
    void pointAt(unsigned short port) { connection.setParam("Port", std::to_string(port)); }
};

} // namespace varnel::test
