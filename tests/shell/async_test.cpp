// Background calls: the UI part on the UI thread after the background part, also inside a
// modal dialog; an error shown after the UI part; nothing delivered to a window that is gone;
// and the page-load pattern around them.

#include "shell/async.h"
#include "shell/messagedialog.h"
#include "shell/pageload.h"
#include "support/pagefixture.h"
#include "support/messagebox_answerer.h"
#include "widgets/busyindicator.h"

#include <QDialog>
#include <QLineEdit>
#include <QTcpServer>
#include <QThread>
#include <QtTest>

#include <stdexcept>

using namespace varnel;

class AsyncTest : public QObject {
    Q_OBJECT
private slots:
    void uiPartRunsOnTheUiThreadAfterTheBackground() {
        QObject context;
        QThread *backgroundThread = nullptr;
        QThread *uiThread = nullptr;
        QStringList order;
        onWorker([&] {
            backgroundThread = QThread::currentThread();
            order << "background";
        }).then(&context, [&] {
            uiThread = QThread::currentThread();
            order << "ui";
        }, {});
        QTRY_COMPARE(order, (QStringList{"background", "ui"}));
        QCOMPARE(uiThread, QThread::currentThread());
        QVERIFY(backgroundThread != QThread::currentThread());
    }

    void anErrorIsShownAfterTheUiPart() {
        QObject context;
        QStringList events;
        onWorker([] { throw std::runtime_error("Sunucu hatası: ş"); })
            .then(&context, [&] { events << "ui"; },
                   [&](const QString &message) { events << "error: " + message; });
        QTRY_COMPARE(events, (QStringList{"ui", "error: Sunucu hatası: ş"}));
    }

    void nothingReachesAWindowThatIsGone() {
        auto *context = new QObject;
        std::atomic<bool> release{false};
        bool ran = false;
        onWorker([&] {
            while (!release)
                QThread::msleep(1);
        }).then(context, [&] { ran = true; }, {});
        delete context;
        release = true;
        QTest::qWait(100);
        QVERIFY(!ran);
    }

    void theUiPartRunsWhileAModalDialogIsOpen() {
        QDialog dialog;
        onWorker([] { QThread::msleep(20); }).then(&dialog, [&] { dialog.accept(); }, {});
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    // The page-load pattern around a call to a server that is not there (the connection gives up
    // after its eleven attempts): the page is restored and the common text said once.
    void aFailedPageLoadRestoresThePageAndSaysSo() {
        QWidget page;
        auto *busy = new BusyIndicator(QSize(28, 27), &page);
        auto *input = new QLineEdit(&page);
        QStringList steps, errors;
        test::MessageBoxAnswerer answerer;
        AppContext app = test::loopbackContext(closedPort(), closedPort(), &errors);
        ServerConnection connection;
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", app.configuration.serverPort.toStdString());
        const ServerCalls calls(connection, app);
        runPageLoad(
            calls, &page,
            PageLoadParts{busy, [&](bool enabled) { input->setEnabled(enabled); },
                          [&] { steps << "detach"; }, [&] { steps << "attach"; }},
            [&](TServerMethods1Client &client) {
                steps << "load";
                return client.EchoString("x");
            },
            [&](const CallResult<std::string> &result) {
                steps << (result ? "done" : "done: failed");
            });
        QVERIFY(busy->running());
        QVERIFY(!input->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(answerer.texts(), QStringList{kCannotConnect}, 15000);
        QCOMPARE(steps, (QStringList{"detach", "attach", "done: failed"}));
        QVERIFY(!busy->running());
        QVERIFY(input->isEnabled());
        QVERIFY(errors.isEmpty());
        QCOMPARE(answerer.seen().first().caption, QStringLiteral("Hata"));
    }

    // The tab shown again while its load runs: the older answer, arriving last, is dropped and
    // the page shows the newer one; the grid is detached and given back once per load, and the
    // busy image runs until the newest load ends.
    void onlyTheNewestOfOverlappingLoadsIsShown() {
        QTcpServer listener; // the loads never send a call; they only need a connection
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QWidget page;
        auto *busy = new BusyIndicator(QSize(28, 27), &page);
        AppContext app = test::loopbackContext(listener.serverPort(), listener.serverPort());
        ServerConnection connection;
        connection.setParam("HostName", "127.0.0.1");
        connection.setParam("Port", std::to_string(listener.serverPort()));
        const ServerCalls calls(connection, app);
        LoadSequence sequence;
        std::atomic<bool> releaseFirst{false};
        int detached = 0;
        QStringList shown;
        const auto load = [&](QString answer, bool waitForRelease) {
            PageLoadParts parts;
            parts.busy = busy;
            parts.detachGrid = [&] { ++detached; };
            parts.reattachGrid = [&] { --detached; };
            parts.sequence = &sequence;
            runPageLoad(
                calls, &page, std::move(parts),
                [answer, waitForRelease, &releaseFirst](TServerMethods1Client &) {
                    while (waitForRelease && !releaseFirst)
                        QThread::msleep(1);
                    return answer.toStdString();
                },
                [&](const CallResult<std::string> &result) {
                    shown << QString::fromStdString(result ? *result : "failed");
                });
        };
        load(QStringLiteral("older"), true);
        load(QStringLiteral("newer"), false);
        QTRY_COMPARE(shown, QStringList{QStringLiteral("newer")});
        QVERIFY(!busy->running());
        QCOMPARE(detached, 1); // the older load still holds the grid
        releaseFirst = true;
        QTRY_COMPARE(detached, 0);
        QTest::qWait(50);
        QCOMPARE(shown, QStringList{QStringLiteral("newer")});
        QVERIFY(!busy->running());
    }

private:
    // A loopback port that nobody listens on.
    static unsigned short closedPort() {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
};

QTEST_MAIN(AsyncTest)
#include "async_test.moc"
