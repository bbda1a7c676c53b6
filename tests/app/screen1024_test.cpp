// A day's work on a 1024×768 screen through the real main window against the real server: a
// wide basket total and a long overdue warning leave the window within the screen with every
// button in sight, also after it was wider; the note box has room for 30 characters a line; the
// basket shows eight lines; a salesperson's stock list keeps its price block in sight.

#include "app/mainwindow.h"
#include "appserver/store/sqlite.h"
#include "appserver/store/stores.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basket.h"
#include "ordering/basketpage.h"
#include "ordering/orderpanel.h"
#include "shell/termination.h"
#include "shell/visualstyle.h"
#include "support/clientsession.h"
#include "support/messagebox_answerer.h"
#include "support/testserver.h"
#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"
#include "widgets/pagetabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include <optional>

using namespace varnel;

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kWindowHeight = 740; // 768 less the desktop's panel

// The names of the widgets that are hidden or not wholly inside the window.
QStringList outOfSight(const QWidget &window, const QList<QWidget *> &widgets) {
    QStringList names;
    for (const QWidget *w : widgets) {
        const QRect inWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!w->isVisible() || !window.rect().contains(inWindow))
            names << w->objectName() + QStringLiteral(" at ") +
                         QStringLiteral("%1,%2 %3×%4").arg(inWindow.x()).arg(inWindow.y())
                             .arg(inWindow.width()).arg(inWindow.height());
    }
    return names;
}

} // namespace

class Screen1024Test : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::string m_db;
    std::unique_ptr<appserver::AppServer> m_server;

    // The main window signed in as `user` at the size a 1024×768 screen gives it.
    std::unique_ptr<MainWindow> openWindow(const char *user, std::optional<AppContext> &app) {
        auto window =
            test::signedInWindow(*m_server, m_db, user, app, {kScreenWidth, kWindowHeight});
        if (window && !QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The program's own fonts and paddings: the widths below are the user's.
        applyVisualStyle(*qApp);
        setTerminationHookForTests([] {});
        m_db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(m_db, 300, 1);
        // The dealer's basket: ten lines, one of them of a total wider than the box keeps.
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer =
            stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        QVERIFY(stores->basket.clear(dealer.FCARINO, dealer.FSirano));
        for (int part = 1; part <= 10; ++part) {
            store::BasketLineValues line;
            line.quantity = part == 1 ? 100 : 1;
            line.unitPrice = part == 1 ? 99999999 : 10;
            line.vatRate = 20;
            line.placedBy = dealer.FSirano;
            QVERIFY(stores->basket.add(dealer.FCARINO, part, "", "", line, 0));
        }
        // And an overdue warning as wide as the store can make it.
        store::SqliteDatabase(m_db, SQLITE_OPEN_READWRITE)
            .exec("UPDATE overdue_balances SET amount_cents = 999999999999999, days = 99999 "
                  "WHERE customer_id = " + std::to_string(dealer.FCARINO));
        m_server = test::startTestServer(m_db);
    }

    void theBasketHoldsTheWindow() {
        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow("BAYI", app);
        QVERIFY(window);
        auto *basket = window->page<BasketPage>();
        window->pages()->setCurrentWidget(basket);
        QTRY_VERIFY(basket->basket().open() && basket->isEnabled());
        QTRY_VERIFY(!basket->overdueWarning()->text().isEmpty());
        QCOMPARE(basket->totalLabel("aratoplaml")->text(), QStringLiteral("9.999.999.990,00"));
        OrderPanel *order = basket->orderPanel();
        const QList<QWidget *> buttons{order->sendButton(), basket->excelButton(),
                                       basket->markAllButton(), basket->unmarkAllButton(),
                                       window->findChild<QToolButton *>("menuTus")};
        QVERIFY(!buttons.contains(nullptr));

        // Wider and back: the window follows, and keeps to the screen.
        for (const int width : {kScreenWidth, 1600, kScreenWidth}) {
            window->resize(width, kWindowHeight);
            QTest::qWait(50);
            QCOMPARE(window->width(), width);
            const QStringList hidden = outOfSight(*window, buttons);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(" | ")));
        }
        // The cut figures are whole where the user points.
        QCOMPARE(basket->overdueWarning()->text(),
                 QStringLiteral("Vadesi geçmiş 9.999.999.999.999,99 TL borcunuz bulunmaktadır. "
                                "(99999 gün)"));

        // The note takes 30 characters a line, in its own font.
        QPlainTextEdit *note = order->noteBox();
        QVERIFY2(note->viewport()->width() >=
                     kNoteLineCharacters * note->fontMetrics().averageCharWidth(),
                 qPrintable(QString::number(note->viewport()->width())));
        // Eight lines of the basket in sight, and no horizontal scroll bar for its columns.
        DataGrid *grid = basket->grid();
        QVERIFY2(grid->view()->viewport()->height() >= 8 * grid->defaultRowHeight(),
                 qPrintable(QStringLiteral("%1 for rows of %2")
                                .arg(grid->view()->viewport()->height())
                                .arg(grid->defaultRowHeight())));
        QVERIFY(!grid->view()->horizontalScrollBar()->isVisible());
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }

    // Salespeople see the stock columns and the price block beside them.
    void theStockListKeepsThePricesInSight_data() {
        QTest::addColumn<QString>("user");
        QTest::newRow("salesperson of kind 1") << "SATICI";
        QTest::newRow("salesperson of kind 2") << "SATICI2";
        QTest::newRow("dealer") << "BAYI";
    }
    void theStockListKeepsThePricesInSight() {
        QFETCH(QString, user);
        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow(user.toUtf8().constData(), app);
        QVERIFY(window);
        window->searchBox()->setText(QStringLiteral("0986494123"));
        QTest::keyClick(window->searchBox(), Qt::Key_Return);
        StockListPage *stock = window->page<StockListPage>();
        QTRY_VERIFY(window->searchBox()->isEnabled() && stock->table() &&
                    stock->table()->rowCount() >= 1);
        QTest::qWait(50);
        QCOMPARE(window->width(), kScreenWidth);
        DataGrid *grid = stock->grid();
        const int block = grid->columnOfKey(QStringLiteral("Fiyat Bilgisi"));
        QVERIFY(!grid->view()->isColumnHidden(block));
        const int right = grid->header()->sectionViewportPosition(block) +
                          grid->header()->sectionSize(block);
        QVERIFY2(right <= grid->view()->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(right).arg(grid->view()->viewport()->width())));
        QVERIFY(!grid->view()->horizontalScrollBar()->isVisible());
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }
};

QTEST_MAIN(Screen1024Test)
#include "screen1024_test.moc"
