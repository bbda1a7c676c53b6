// A stock search the server holds up is given up with Escape: the search box and the busy image
// come back at once, the list keeps what it showed, and the late answer neither fills the list
// nor says anything. The real server on loopback behind a proxy that stalls the answer.

#include "catalogue/stocklistpage.h"
#include "support/faultproxy.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/testserver.h"
#include "widgets/busyindicator.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace varnel;
using namespace std::chrono_literals;

class SearchCancelTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 200);
    }

    void escapeGivesUpAStalledSearch() {
        test::FaultProxy proxy(m_dealer->server->port(), 1500ms);
        QStringList errors;
        test::MessageBoxAnswerer answerer;
        test::PageSurroundings f(test::loopbackContext(proxy.port(), proxy.port(), &errors),
                                 m_dealer->session, m_dealer->token);
        // In the window, as the search row's busy image is.
        auto &busy = *new BusyIndicator(QSize(28, 27), &f.pages);
        auto *page = new StockListPage(f.context(&busy));
        f.pages.addTab(page, QStringLiteral("Stok Listesi"));
        f.pages.show();
        f.pages.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.pages));

        f.searchBox.setText(QStringLiteral("FREN"));
        f.host.requestSearch();
        QTRY_VERIFY(f.host.searchEnabled());
        const auto shown = page->table();
        QVERIFY(shown && shown->rowCount() > 0);

        // Escape while nothing runs does nothing.
        QTest::keyClick(&f.pages, Qt::Key_Escape);
        QVERIFY(page->table() == shown);

        proxy.spoil("StokAraGetir", {test::FaultProxy::Fault::Stall});
        f.searchBox.setText(QStringLiteral("FREN"));
        f.host.requestSearch();
        QVERIFY(!f.host.searchEnabled() && busy.running());
        QTest::qWait(300); // the server has answered; the proxy holds the answer
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&f.pages, Qt::Key_Escape);
        QVERIFY(f.host.searchEnabled());
        QVERIFY(!busy.running());
        QVERIFY2(clock.elapsed() < 200, QByteArray::number(clock.elapsed()));
        QVERIFY(page->table() == shown);

        // The held answer comes to nothing, and nothing is said of it.
        QTest::qWait(1700);
        QVERIFY(page->table() == shown);
        QVERIFY(errors.isEmpty());
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(proxy.requests("StokAraGetir"), 2);

        // The next search runs as usual.
        f.host.requestSearch();
        QTRY_VERIFY(f.host.searchEnabled());
        QVERIFY(page->table() != shown && page->table()->rowCount() > 0);
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(SearchCancelTest)
#include "searchcancel_test.moc"
