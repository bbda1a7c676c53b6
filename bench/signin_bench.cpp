// From the start of the main window to the sign-in dialog, and from "Giriş" to the signed-in
// window, through the real dialog against the real server on loopback; beside the bare
// BuyukGetir round trip in the same run.

#include "shell/signindialog.h"
#include "app/mainwindow.h"
#include "shell/termination.h"
#include "support/clientsession.h"
#include "appserver/appserver.h"
#include "appserver/store/stores.h"
#include "server/servermethods1client.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace varnel;

namespace {

// Sorts a copy and takes the element at index size/2. With the 15 runs here that is index 7, the
// eighth of fifteen. With an even count it takes the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const std::string db = (folder.path() + "/demo.db").toStdString();
    // The demo store is built in a temporary folder, which is removed when `folder` goes out of
    // scope at the end of main.
    store::createDemoDatabase(db, 50000, 1);
    appserver::ServeOptions options;
    options.port = 0;
    options.webPort = 0;
    appserver::AppServer server(store::openStores(db), options);
    server.start();
    // The client context is pointed at this server, which listens on free loopback ports because
    // both ports are set to 0.
    const AppContext context = test::clientFor(server, db);

    std::vector<double> toDialog, toWindow, bare;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer clock;
        clock.start();
        double dialogAt = -1, pressedAt = -1;
        // The timer fires every 1 ms from whatever event loop runs while `window.start()` waits.
        // It finds the modal sign-in dialog, fills in the name and password, and clicks the
        // button.
        QTimer driver;
        driver.setInterval(1);
        QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
            auto *dialog = qobject_cast<SignInDialog *>(QApplication::activeModalWidget());
            // Once `pressedAt` is set, later timeouts in this run do nothing, so the button is
            // clicked only once.
            if (!dialog || pressedAt >= 0)
                return;
            // The dialog's time is taken when a poll first sees it, so it can be up to one timer
            // interval late.
            dialogAt = clock.nsecsElapsed() / 1e6;
            dialog->nameBox()->setText("BAYI");
            dialog->passwordBox()->setText("1234");
            pressedAt = clock.nsecsElapsed() / 1e6;
            dialog->signInButton()->click();
        });
        driver.start();
        MainWindow window(context);
        if (!window.start())
            return 1;
        window.show();
        QApplication::processEvents();
        // Measured from just before the click to the window shown after one `processEvents` pass.
        toWindow.push_back(clock.nsecsElapsed() / 1e6 - pressedAt);
        toDialog.push_back(dialogAt);

        ServerConnection connection;
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(server.port()));
        TServerMethods1Client client(connection);
        // An untimed first call on the new connection, so the timed call below does not carry the
        // first call's costs.
        client.BuyukGetir("warm-up");
        QElapsedTimer call;
        call.start();
        client.BuyukGetir(context.workstation.computerId.toStdString());
        bare.push_back(call.nsecsElapsed() / 1e6);
    }
    std::printf("window creation to sign-in dialog: %.1f ms (median of %zu)\n", median(toDialog),
                toDialog.size());
    std::printf("\"Giriş\" to the signed-in window shown: %.1f ms\n", median(toWindow));
    std::printf("bare BuyukGetir round trip: %.2f ms\n", median(bare));
    server.stop();
    return 0;
}
