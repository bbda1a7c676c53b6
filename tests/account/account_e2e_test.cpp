// The account tabs through the real main window against the real server: an order placed in
// the store is listed under "Önceki Siparişler" and opens with its lines, totals and footer;
// orders with mixed tax rates show the basket's and the store's figures in the list and the
// detail; a part's order movements open from the stock list; under "Bakiyeler" a salesperson
// and a dealer change a balance and the reloaded list shows it.

#include "account/balancedialogs.h"
#include "account/balancespage.h"
#include "account/balancesview.h"
#include "account/orderdetailwindow.h"
#include "account/orderfooterpanel.h"
#include "account/ordermovementswindow.h"
#include "account/previousorderspage.h"
#include "app/mainwindow.h"
#include "appserver/store/stores.h"
#include "catalogue/stocklistpage.h"
#include "core/formats.h"
#include "core/tablecells.h"
#include "ordering/baskettotals.h"
#include "shell/servercall.h"
#include "shell/termination.h"
#include "support/clientsession.h"
#include "support/messagebox_answerer.h"
#include "support/testserver.h"
#include "support/windowloads.h"
#include "widgets/datagrid.h"
#include "widgets/pagetabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace varnel;

namespace {

// Runs `inspect` on the modal window of type W once it is open and loaded.
template <class W> void whenOpen(QObject *owner, std::function<void(W *)> inspect) {
    auto *timer = new QTimer(owner);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, inspect] {
        auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!window || test::stillLoading(window))
            return;
        timer->stop();
        timer->deleteLater();
        inspect(window);
    });
    timer->start();
}

QString shownText(const DataGrid &grid, int viewRow, const char *field) {
    return grid.model()
        ->data(grid.model()->index(viewRow, grid.columnOfKey(QString::fromLatin1(field))))
        .toString();
}

// Selects the order in "Önceki Siparişler"; false when it is not listed.
// The grid of "Önceki Siparişler" once loaded, with `order` chosen; null when it is not there.
DataGrid *previousOrdersWith(MainWindow &window, std::int32_t order) {
    auto *page = window.page<PreviousOrdersPage>();
    window.pages()->setCurrentWidget(page);
    DataGrid *grid = page->grid();
    if (!QTest::qWaitFor([grid] { return grid->isEnabled() && grid->model()->rowCount() > 0; }))
        return nullptr;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (shownText(*grid, r, "IDNO") == QString::number(order))
            return grid->selectSourceRow(grid->model()->sourceRow(r)) ? grid : nullptr;
    return nullptr;
}

QStringList amountTexts(const LineTotals &t) {
    return {formatAmount(t.total), formatAmount(t.discount), formatAmount(t.subtotal),
            formatAmount(t.tax), formatAmount(t.grandTotal)};
}

struct OrderedLine {
    std::int32_t part;
    double quantity, unitPrice, firstRate, secondRate, vat;
};

} // namespace

Q_DECLARE_METATYPE(QList<OrderedLine>)

class AccountEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::string m_db;
    std::unique_ptr<appserver::AppServer> m_server;

    // The main window signed in as `user`, at 1400 pixels.
    std::unique_ptr<MainWindow> openWindow(const char *user, std::optional<AppContext> &app) {
        return test::signedInWindow(*m_server, m_db, user, app, {1400, 900});
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(m_db, 500, 1);
        m_server = test::startTestServer(m_db);
        setTerminationHookForTests([] {});
    }

    void previousOrderOpensWithLinesTotalsAndFooter() {
        // One line of 100.00 without discount, ordered with a note.
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer =
            stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        QVERIFY(stores->basket.clear(dealer.FCARINO, dealer.FSirano));
        store::BasketLineValues line;
        line.quantity = 1;
        line.unitPrice = 100;
        line.vatRate = 20;
        line.placedBy = dealer.FSirano;
        QVERIFY(stores->basket.add(dealer.FCARINO, 1, "", "", line, 0));
        store::OrderRequest request{dealer.FCARINO, 2, 1, 5, "Sabah teslim edilsin.",
                                    dealer.FSirano, std::nullopt};
        const auto placed = stores->orders.place(request);
        QVERIFY(placed);

        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow("BAYI", app);
        QVERIFY(window);
        DataGrid *grid = previousOrdersWith(*window, *placed);
        QVERIFY(grid);

        bool inspected = false;
        whenOpen<OrderDetailWindow>(this, [&](OrderDetailWindow *detail) {
            inspected = true;
            QCOMPARE(detail->windowTitle(), QStringLiteral("Sipariş Ayrıntısı"));
            QCOMPARE(detail->grid()->model()->rowCount(), 1);
            const auto value = [detail](const char *name) {
                return detail->findChild<QLabel *>(name)->text();
            };
            QCOMPARE(value("aratoplaml"), QStringLiteral("100,00"));
            QCOMPARE(value("vergil"), QStringLiteral("20,00"));
            QCOMPARE(value("geneltoplaml"), QStringLiteral("120,00"));
            QVERIFY(!detail->footer()->detailLabel("_sipdurun")->text().isEmpty());
            QCOMPARE(detail->footer()->yourMessage()->toPlainText(),
                     QStringLiteral("Sabah teslim edilsin."));
            detail->footer()->closeButton()->click();
        });
        QTest::keyClick(grid->view(), Qt::Key_Return); // Enter opens the order
        QVERIFY(inspected);

        // "Sipariş Bakiyeleriniz": the customer's open balances in a modal window that "Kapat"
        // closes; the new order's line is open still.
        inspected = false;
        whenOpen<QDialog>(this, [&](QDialog *balances) {
            inspected = true;
            QCOMPARE(balances->windowTitle(), QStringLiteral("Bakiye Siparişler"));
            auto *view = balances->findChild<BalancesView *>();
            QVERIFY(view && view->table());
            bool listed = false;
            for (std::size_t r = 0; r < view->table()->rowCount(); ++r)
                listed = listed || std::int32_t(cellNumber(*view->table(), r, "IDNO")) == *placed;
            QVERIFY(listed);
            QPushButton *close = view->footer()->closeButton();
            QVERIFY(close->isVisible());
            close->click();
        });
        PreviousOrdersPage *page = window->page<PreviousOrdersPage>();
        page->contextMenu()->actions().at(2)->trigger();
        QVERIFY(inspected);

        // "Tüm Siparişler": every order line of the customer, the new one among them.
        inspected = false;
        whenOpen<OrderMovementsWindow>(this, [&](OrderMovementsWindow *movements) {
            inspected = true;
            QCOMPARE(movements->windowTitle(), QStringLiteral("Sipariş Hareketleri"));
            QVERIFY(movements->grid()->model()->rowCount() >= 1);
            movements->reject();
        });
        page->contextMenu()->actions().last()->trigger();
        QVERIFY(inspected);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }

    // One order's figures everywhere they show: the basket's totals box before ordering, the
    // store's sums, the "Önceki Siparişler" row and the detail window's "Tutar" box. The tax is
    // the lines' own, so mixed rates add up the same in every place.
    void orderTotalsAgreeEverywhere_data() {
        QTest::addColumn<QList<OrderedLine>>("lines");
        QTest::addColumn<QString>("tax"); // worked by hand
        QTest::newRow("one line, VAT 20") << QList<OrderedLine>{{1, 1, 100, 0, 0, 20}} << "20,00";
        // 3 × 123.45 less 10 % = 333.32, VAT 10 % 33.33; 2 × 999.99 less 5 % and 2.5 % =
        // 1,852.48, VAT 20 % 370.50.
        QTest::newRow("VAT 10 and 20 with discounts")
            << QList<OrderedLine>{{1, 3, 123.45, 10, 0, 10}, {2, 2, 999.99, 5, 2.5, 20}}
            << "403,83";
    }
    void orderTotalsAgreeEverywhere() {
        QFETCH(QList<OrderedLine>, lines);
        QFETCH(QString, tax);
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer =
            stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        QVERIFY(stores->basket.clear(dealer.FCARINO, dealer.FSirano));
        for (const OrderedLine &l : lines) {
            store::BasketLineValues values;
            values.quantity = l.quantity;
            values.unitPrice = l.unitPrice;
            values.discounts = {l.firstRate, l.secondRate, 0, 0};
            values.vatRate = l.vat;
            values.placedBy = dealer.FSirano;
            QVERIFY(stores->basket.add(dealer.FCARINO, l.part, "", "", values, 0));
        }
        const QStringList basket = amountTexts(sumMarkedLines(stores->basket.lines(dealer.FCARINO)));
        QCOMPARE(basket.at(3), tax);
        const auto placed = stores->orders.place(
            store::OrderRequest{dealer.FCARINO, 2, 1, 5, "", dealer.FSirano, std::nullopt});
        QVERIFY(placed);

        const DataTable stored = stores->orders.previousOrders(dealer.FCARINO);
        std::optional<std::size_t> storedRow;
        for (std::size_t r = 0; r < stored.rowCount(); ++r)
            if (std::int32_t(cellNumber(stored, r, "IDNO")) == *placed)
                storedRow = r;
        QVERIFY(storedRow);
        const auto storedText = [&](const char *column) {
            return formatAmount(cellNumber(stored, *storedRow, column));
        };
        // The list's TUTAR is the grand total, with its tax.
        const QStringList storedFigures{storedText("VERGI"), storedText("NETTUTAR"),
                                        storedText("TUTAR")};
        QCOMPARE(storedFigures, (QStringList{basket.at(3), basket.at(2), basket.at(4)}));

        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow("BAYI", app);
        QVERIFY(window);
        DataGrid *grid = previousOrdersWith(*window, *placed);
        QVERIFY(grid);
        const int viewRow = grid->view()->currentIndex().row();
        QCOMPARE((QStringList{shownText(*grid, viewRow, "VERGI"), shownText(*grid, viewRow, "NETTUTAR"),
                              shownText(*grid, viewRow, "TUTAR")}),
                 storedFigures);

        QStringList detailFigures;
        whenOpen<OrderDetailWindow>(this, [&](OrderDetailWindow *detail) {
            for (const char *name : {"aratoplaml", "indiriml", "nettutarl", "vergil", "geneltoplaml"})
                detailFigures << detail->findChild<QLabel *>(name)->text();
            detail->footer()->closeButton()->click();
        });
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QCOMPARE(detailFigures, basket);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }

    // "Siparişleri Göster" on the stock list: the lines of the focused part only; "Sipariş
    // Bakiyeleriniz" there: the open balances.
    void stockListShowsThePartsOrders() {
        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow("BAYI", app);
        QVERIFY(window);
        window->searchBox()->setText("0986494123");
        QTest::keyClick(window->searchBox(), Qt::Key_Return);
        StockListPage *stock = window->page<StockListPage>();
        QTRY_VERIFY(window->searchBox()->isEnabled() && stock->table() &&
                    stock->table()->rowCount() >= 1);
        QVERIFY(stock->grid()->selectSourceRow(0));
        const auto part = std::int32_t(cellNumber(
            *stock->table(), std::size_t(stock->grid()->currentSourceRow()), "STOK_STOKNO"));
        std::shared_ptr<const DataTable> lines;
        whenOpen<OrderMovementsWindow>(this, [&](OrderMovementsWindow *movements) {
            lines = movements->grid()->model()->table();
            movements->reject();
        });
        stock->contextMenu()->findChild<QAction *>("showOrdersAction")->trigger();
        QVERIFY(lines);
        QVERIFY(lines->rowCount() >= 1); // part 1 was ordered above
        for (std::size_t r = 0; r < lines->rowCount(); ++r)
            QCOMPARE(std::int32_t(cellNumber(*lines, r, "STOK_STOKNO")), part);

        // "Sipariş Bakiyeleriniz" there opens the customer's open balances.
        std::shared_ptr<const DataTable> balances;
        whenOpen<QDialog>(this, [&](QDialog *dialog) {
            if (auto *view = dialog->findChild<BalancesView *>())
                balances = view->table();
            dialog->reject();
        });
        stock->contextMenu()->findChild<QAction *>("showBalancesAction")->trigger();
        QVERIFY(balances);
        QVERIFY(balances->rowCount() >= 1);
        for (std::size_t r = 0; r < balances->rowCount(); ++r)
            QVERIFY(cellNumber(*balances, r, "KALAN") > 0);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }

    // A salesperson changes a balance of a customer it serves, a dealer one of its own, and the
    // list read back shows it; the price change is offered to kind 2 alone. Until the
    // salesperson's customer selection exists, the salesperson's view is made for the customer
    // as that selection will make it: on the window's connection, for the demo dealer's
    // customer 1.
    void balanceChange_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("salesperson");
        QTest::newRow("salesperson of kind 1") << "SATICI" << true;
        QTest::newRow("dealer") << "BAYI" << false;
    }
    void balanceChange() {
        QFETCH(QString, user);
        QFETCH(bool, salesperson);
        test::MessageBoxAnswerer answerer;
        std::optional<AppContext> app;
        const auto window = openWindow(user.toUtf8().constData(), app);
        QVERIFY(window);
        std::optional<ServerCalls> calls;
        std::unique_ptr<BalancesView> chosen;
        BalancesView *view = nullptr;
        if (salesperson) {
            calls.emplace(window->connection(), *app);
            chosen = std::make_unique<BalancesView>(*calls, window->session(), 1,
                                                    BalancesView::Opening::Tab);
            chosen->resize(1400, 800);
            chosen->show();
            QSignalSpy loaded(chosen.get(), &BalancesView::loaded);
            chosen->reload();
            QTRY_COMPARE(loaded.size(), 1);
            QVERIFY(loaded.first().first().toBool());
            view = chosen.get();
        } else {
            window->pages()->setCurrentWidget(window->page(QStringLiteral("balancesPage")));
            view = window->page<BalancesPage>()->view();
            QTRY_VERIFY(view->table());
        }
        QVERIFY(view && view->table() && view->table()->rowCount() > 0);
        QVERIFY(!view->priceAction()->isVisible());
        QVERIFY(view->grid()->selectSourceRow(0));
        // The focused line's order details came with the focus.
        QTRY_VERIFY(!view->footer()->detailLabel("_sipdurun")->text().isEmpty());
        const auto lineOf = [view](std::size_t row) {
            return std::int32_t(cellNumber(*view->table(), row, "STOKHAR_NO"));
        };
        const std::int32_t line = lineOf(std::size_t(view->grid()->currentSourceRow()));
        const double before =
            cellNumber(*view->table(), std::size_t(view->grid()->currentSourceRow()), "KALAN");
        const int wanted = before == 1 ? 2 : 1;

        answerer.answerWith({QStringLiteral("Evet")});
        whenOpen<BalanceChangeDialog>(this, [wanted, salesperson](BalanceChangeDialog *dialog) {
            QCOMPARE(dialog->field("elimizde")->isVisible(), salesperson); // a salesperson's
            dialog->balanceBox()->setValue(wanted);
            dialog->changeButton()->click();
        });
        view->onChangeBalance();
        QCOMPARE(answerer.texts().size(), 2);
        QCOMPARE(answerer.texts().first(),
                 QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"));
        QCOMPARE(answerer.texts().last(), QStringLiteral("Bakiye Değiştirildi !"));
        std::optional<double> after;
        for (std::size_t r = 0; r < view->table()->rowCount(); ++r)
            if (lineOf(r) == line)
                after = cellNumber(*view->table(), r, "KALAN");
        QVERIFY(after);
        QCOMPARE(*after, double(wanted));
    }
};

QTEST_MAIN(AccountEndToEndTest)
#include "account_e2e_test.moc"
