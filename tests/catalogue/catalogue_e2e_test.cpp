// Sign in, search through the real main window, open a row, add 3 pieces, open the same row
// again (now the basket line) and make it 5, and read the line back from the server.

#include "app/mainwindow.h"
#include "shell/termination.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stockdetaildialog.h"
#include "server/servermethods1client.h"
#include "support/clientsession.h"
#include "support/testserver.h"
#include "widgets/amountbox.h"
#include "widgets/datagrid.h"
#include "support/messagebox_answerer.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;

class CatalogueEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<appserver::AppServer> m_server;
    std::optional<AppContext> m_app;

    // Answers the next stock detail dialog: checks what it shows, sets the quantity, confirms.
    void answerDetailDialog(int expectShown, int quantity, bool *seen) {
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [=] {
            auto *dialog = qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            *seen = dialog->windowTitle() == QStringLiteral("Sepete Ekle") &&
                    dialog->quantity->value() == expectShown && dialog->stockNumber == 1;
            dialog->quantity->setValue(quantity);
            dialog->addButton->click();
        });
        timer->start();
    }

    // The basket as the server holds it, read in a session of the same dealer.
    DataTable basketOnServer(const TSonucBilgisi &session) {
        ServerConnection connection;
        test::pointAt(connection, *m_server);
        test::signInAs(connection, "BAYI");
        return TServerMethods1Client(connection).SepetVer2(session.FCARINO);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        const std::string db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(db, 2000, 1);
        m_server = test::startTestServer(db);
        m_app = test::clientFor(*m_server, db);
        setTerminationHookForTests([] {});
    }

    void searchAddAndChangeTheLine() {
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(test::signIn(window));
        window.resize(1400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Two letters: a warning and no search.
        window.searchBox()->setText("  AB ");
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QCOMPARE(answerer.texts(), QStringList{"Lütfen en az 3 harf giriniz !"});

        // The part number written with its separators.
        window.searchBox()->setText("0 986-494.123");
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QTabWidget *tabs = window.pages();
        QTRY_VERIFY(tabs->tabText(0).endsWith(QStringLiteral("=Stok Listesi")));
        QVERIFY(window.searchBox()->isEnabled());
        StockListPage *page = window.page<StockListPage>();
        QVERIFY(page->table()->rowCount() >= 1);
        QCOMPARE(tabs->tabText(0), QStringLiteral("%1=Stok Listesi").arg(page->table()->rowCount()));

        // Items in stock come first: quantities never rise down the list.
        window.searchBox()->setText("FREN BALATASI");
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QTRY_VERIFY(window.searchBox()->isEnabled() && page->table()->rowCount() > 10);
        const std::size_t kalan = page->table()->requireColumn("KALAN");
        DataGridModel *model = page->grid()->model();
        for (int r = 1; r < model->rowCount(); ++r)
            QVERIFY(page->table()->number(std::size_t(model->sourceRow(r - 1)), kalan) >=
                    page->table()->number(std::size_t(model->sourceRow(r)), kalan));
        window.searchBox()->setText("0 986-494.123");
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QTRY_VERIFY(window.searchBox()->isEnabled() && page->table()->rowCount() < 10);

        const std::size_t no = page->table()->requireColumn("STOK_STOKNO");
        qint64 row = -1;
        for (std::size_t r = 0; r < page->table()->rowCount(); ++r)
            if (page->table()->integer(r, no) == 1)
                row = qint64(r);
        QVERIFY(row >= 0);
        QVERIFY(page->grid()->selectSourceRow(row));

        bool firstSeen = false;
        answerDetailDialog(1, 3, &firstSeen);
        page->contextMenu()->actions().first()->trigger(); // "Sepete Ekle"
        QVERIFY(firstSeen);
        // After the add the next part number goes into the search box, not into the grid's
        // keyboard search; F3 brings the box back from the grid.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window.searchBox()));
        QCOMPARE(window.searchBox()->selectedText(), window.searchBox()->text());
        page->grid()->view()->setFocus();
        QTest::keyClick(page->grid()->view(), Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(window.searchBox()));
        QTest::keyClicks(QApplication::focusWidget(), "BJ4471");
        QCOMPARE(window.searchBox()->text(), QStringLiteral("BJ4471"));
        QVERIFY(page->grid()->selectSourceRow(row));
        DataTable basket = basketOnServer(window.session());
        QCOMPARE(basket.rowCount(), std::size_t(1));
        QCOMPARE(basket.number(0, basket.requireColumn("MIKTAR")), 3.0);
        QCOMPARE(basket.integer(0, basket.requireColumn("STOKNO")), 1);

        // The same item again opens its basket line, and confirming changes that line.
        bool secondSeen = false;
        answerDetailDialog(3, 5, &secondSeen);
        page->contextMenu()->actions().first()->trigger();
        QVERIFY(secondSeen);
        basket = basketOnServer(window.session());
        QCOMPARE(basket.rowCount(), std::size_t(1));
        QCOMPARE(basket.number(0, basket.requireColumn("MIKTAR")), 5.0);
        QCOMPARE(answerer.texts().size(), 1); // only the warning of the short search
    }
};

QTEST_MAIN(CatalogueEndToEndTest)
#include "catalogue_e2e_test.moc"
