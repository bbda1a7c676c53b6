// What the statement tab and the reports window do when a load is overtaken or fails: one
// answer fills the statement however often the tab is shown meanwhile; a load or a "Göster"
// that fails is told and leaves no earlier rows standing as its answer.

#include "account/reportswindow.h"
#include "account/statementpage.h"
#include "appserver/store/stores.h"
#include "shell/messagedialog.h"
#include "support/demoorder.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "widgets/datagrid.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace varnel;

namespace {

// A port nobody listens on.
unsigned short closedPort() {
    test::ScriptedServer gone([](const std::string &) { return std::string(); });
    return gone.port();
}

} // namespace

class AccountLoadsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 500);
    }

    void statementShownAgainWhileLoadingFillsOnce() {
        test::PageSurroundings around(test::loopbackContext(m_dealer->server->port(), 0),
                                      m_dealer->session, m_dealer->token);
        StatementPage page(around.context());
        QSignalSpy loaded(&page, &StatementPage::loaded);
        QSignalSpy resets(page.grid()->model(), &QAbstractItemModel::modelReset);
        page.shown();
        page.shown();
        page.shown();
        QTRY_COMPARE(loaded.size(), 1);
        QTest::qWait(300); // the overtaken answers are in by now, and dropped
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(resets.size(), 1);
        QVERIFY(page.grid()->isEnabled());
        QVERIFY(!page.grid()->updatesSuspended());
        const std::size_t stored =
            m_dealer->store->documents.statement(m_dealer->session.FCARINO).rowCount();
        QCOMPARE(std::size_t(page.grid()->model()->rowCount()), stored);
    }

    void failedStatementIsToldAndEmpty() {
        test::MessageBoxAnswerer answerer;
        test::PageSurroundings around(test::loopbackContext(m_dealer->server->port(), 0),
                                      m_dealer->session, m_dealer->token);
        StatementPage page(around.context());
        QSignalSpy loaded(&page, &StatementPage::loaded);
        page.shown();
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(page.grid()->model()->rowCount() > 0);
        around.pointAt(closedPort());
        page.shown();
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 15000); // the connection is tried for 5 s
        QTRY_COMPARE(answerer.texts(), QStringList{kCannotConnect});
        QCOMPARE(page.grid()->model()->rowCount(), 0);
        QVERIFY(page.grid()->isEnabled());
    }

    void failedReportIsToldAndLeavesNoOldRows() {
        // An order placed today, so that today's report has a row.
        auto &stores = *m_dealer->store;
        QVERIFY(test::placeDemoOrder(stores, m_dealer->session));

        const TSonucBilgisi salesperson =
            stores.accounts.workstationAccount("DEMO-SATICI").value().session;
        test::PageSurroundings around(test::loopbackContext(m_dealer->server->port(), 0),
                                      salesperson,
                                      stores.accounts.openSession(salesperson.FSirano));
        test::MessageBoxAnswerer answerer;
        ReportsWindow reports(around.calls, around.session, QDate::currentDate());
        for (int tab : {0, 1}) {
            around.pointAt(m_dealer->server->port());
            reports.tabs()->setCurrentIndex(tab);
            DataGrid *grid = tab == 0 ? reports.ordersGrid() : reports.stockGrid();
            reports.showButton()->click();
            QVERIFY(!reports.showButton()->isEnabled()); // while the report loads
            QTRY_VERIFY(reports.showButton()->isEnabled());
            QVERIFY(grid->model()->rowCount() > 0);
            around.pointAt(closedPort());
            reports.showButton()->click();
            // The connection is tried for 5 s.
            QTRY_VERIFY_WITH_TIMEOUT(reports.showButton()->isEnabled(), 15000);
            QCOMPARE(answerer.texts(), QStringList{kCannotConnect});
            QCOMPARE(grid->model()->rowCount(), 0);
            QCOMPARE(grid->footerText(QStringLiteral("TUTAR")), QStringLiteral("0,00"));
            answerer.clear();
        }
    }
};

QTEST_MAIN(AccountLoadsTest)
#include "accountloads_test.moc"
