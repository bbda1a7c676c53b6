// Background calls: the UI part on the UI thread after the background part, also inside a
// modal dialog; an error shown after the UI part; nothing delivered to a window that is gone;
// and the page-load pattern around them.

#include "shell/async.h"
#include "shell/messagedialog.h"
#include "shell/pageload.h"
#include "support/messagebox_answerer.h"
#include "widgets/busyindicator.h"

#include <QDialog>
#include <QLineEdit>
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
        Async([&] {
            backgroundThread = QThread::currentThread();
            order << "background";
        }).Await(&context, [&] {
            uiThread = QThread::currentThread();
            order << "ui";
        });
        QTRY_COMPARE(order, (QStringList{"background", "ui"}));
        QCOMPARE(uiThread, QThread::currentThread());
        QVERIFY(backgroundThread != QThread::currentThread());
    }

    void anErrorIsShownAfterTheUiPart() {
        QObject context;
        QStringList events;
        setGeneralErrorDisplay([&](const QString &message) { events << "error: " + message; });
        Async([] { throw std::runtime_error("Sunucu hatası: ş"); }).Await(&context, [&] {
            events << "ui";
        });
        QTRY_COMPARE(events, (QStringList{"ui", "error: Sunucu hatası: ş"}));
        setGeneralErrorDisplay([](const QString &message) {
            showMessage(message, MessageKind::Error, MessageButton::Ok, MessageFocus::Ok);
        });
    }

    void nothingReachesAWindowThatIsGone() {
        auto *context = new QObject;
        std::atomic<bool> release{false};
        bool ran = false;
        Async([&] {
            while (!release)
                QThread::msleep(1);
        }).Await(context, [&] { ran = true; });
        delete context;
        release = true;
        QTest::qWait(100);
        QVERIFY(!ran);
    }

    void theUiPartRunsWhileAModalDialogIsOpen() {
        QDialog dialog;
        Async([] { QThread::msleep(20); }).Await(&dialog, [&] { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    }

    void aFailedPageLoadRestoresThePageAndSaysSo() {
        QWidget page;
        auto *busy = new BusyIndicator(QSize(28, 27), &page);
        auto *input = new QLineEdit(&page);
        QStringList steps;
        test::MessageBoxAnswerer answerer;
        runPageLoad(
            &page,
            PageLoadParts{busy, input, [&] { steps << "detach"; }, [&] { steps << "attach"; }},
            [&] {
                steps << "load";
                return true; // failed
            },
            [&](bool hata) { steps << (hata ? "done: failed" : "done"); });
        QVERIFY(busy->running());
        QVERIFY(!input->isEnabled());
        QTRY_COMPARE(answerer.texts(), QStringList{kCannotConnect});
        QCOMPARE(steps, (QStringList{"detach", "load", "attach", "done: failed"}));
        QVERIFY(!busy->running());
        QVERIFY(input->isEnabled());
        QCOMPARE(answerer.seen().first().caption, QStringLiteral("Hata"));
    }
};

QTEST_MAIN(AsyncTest)
#include "async_test.moc"
