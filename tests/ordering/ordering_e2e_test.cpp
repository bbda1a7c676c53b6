// The whole order journey through the real main window against the real server: sign in,
// search, add an item, open "Sepet", mark lines, read the totals, choose delivery, cargo kind
// and company, write a note, confirm, send; then the order is read back from the store.

#include "app/mainwindow.h"
#include "shell/termination.h"
#include "appserver/store/stores.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stockdetaildialog.h"
#include "ordering/basket.h"
#include "ordering/basketpage.h"
#include "ordering/orderconfirmation.h"
#include "ordering/orderpanel.h"
#include "ordering/baskettotals.h"
#include "core/formats.h"
#include "support/clientsession.h"
#include "support/testserver.h"
#include "widgets/datagrid.h"
#include "support/messagebox_answerer.h"
#include "widgets/pagetabs.h"

#include <QComboBox>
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

using namespace varnel;

class OrderingEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::string m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    std::optional<AppContext> m_app;

    // Presses the confirmation's "Evet" or "Hayır" when it opens and keeps its summary.
    void answerConfirmation(bool yes, QString *summary) {
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [=] {
            auto *dialog = qobject_cast<OrderConfirmationDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            *summary = dialog->summaryLabel->text();
            (yes ? dialog->yesButton : dialog->noButton)->click();
        });
        timer->start();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(m_db, 2000, 1);
        m_server = test::startTestServer(m_db);
        m_app = test::clientFor(*m_server, m_db);
        setTerminationHookForTests([] {});
    }

    void searchAddMarkAndSend() {
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        // A line put in earlier, which this order leaves in the basket.
        store::BasketLineValues earlier;
        earlier.quantity = 2;
        earlier.unitPrice = 185.75;
        earlier.vatRate = 20;
        earlier.discounts = {25, 0, 0, 0};
        earlier.placedBy = dealer.FSirano;
        QVERIFY(stores->basket.add(dealer.FCARINO, 2, "", "", earlier, 0));

        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(test::signIn(window));
        window.resize(1400, 900);
        window.show();

        // Search the brake pads by part number and put 3 into the basket.
        window.searchBox()->setText("0986494123");
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        StockListPage *stock = window.page<StockListPage>();
        QTRY_VERIFY(window.searchBox()->isEnabled() && stock->table() && stock->table()->rowCount() >= 1);
        const std::size_t no = stock->table()->requireColumn("STOK_STOKNO");
        for (std::size_t r = 0; r < stock->table()->rowCount(); ++r)
            if (stock->table()->integer(r, no) == 1)
                QVERIFY(stock->grid()->selectSourceRow(qint64(r)));
        QTimer detail;
        detail.setInterval(20);
        connect(&detail, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget())) {
                detail.stop();
                dialog->quantity->setValue(3);
                dialog->addButton->click();
            }
        });
        detail.start();
        stock->contextMenu()->actions().first()->trigger();
        QVERIFY(!detail.isActive());

        // "Sepet": both lines, both marked.
        PageTabs *tabs = window.pages();
        BasketPage *basket = window.page<BasketPage>();
        tabs->setCurrentWidget(basket);
        QCOMPARE(tabs->tabText(tabs->indexOf(basket)), QStringLiteral("2=Sepet"));
        DataGrid *grid = basket->grid();
        QCOMPARE(grid->model()->rowCount(), 2);
        QVERIFY(grid->view()->isColumnHidden(grid->columnOfKey("DURUM"))); // a dealer of kind 3
        QTRY_VERIFY(!basket->overdueWarning()->text().isEmpty());

        // None marked: nothing to send.
        basket->unmarkAllButton()->click();
        OrderPanel *order = basket->orderPanel();
        order->sendButton()->click();
        QCOMPARE(answerer.texts().last(), QStringLiteral("Gönderilecek Parça Yok "));

        // Mark the brake pads only, by their "Seç" cell.
        const auto lines = window.page<BasketPage>()->basket().table();
        const std::size_t stockNumber = lines->requireColumn("STOKNO");
        const int pads = lines->integer(0, stockNumber) == 1 ? 0 : 1;
        grid->view()->setCurrentIndex(grid->model()->index(grid->model()->viewRow(pads), grid->columnOfKey("SEC")));
        basket->onChangeLine();
        // 1,234.50 × 3 = 3,703.50 less 40+10+5 % and the dealer's own 5 %: 1,804.900725, so
        // 1,804.90; VAT 20 % 360.98; in all 2,165.88.
        QCOMPARE(basket->totalLabel("aratoplaml")->text(), QStringLiteral("3.703,50"));
        QCOMPARE(basket->totalLabel("indiriml")->text(), QStringLiteral("1.898,60"));
        QCOMPARE(basket->totalLabel("nettutarl")->text(), QStringLiteral("1.804,90"));
        QCOMPARE(basket->totalLabel("vergil")->text(), QStringLiteral("360,98"));
        QCOMPARE(basket->totalLabel("geneltoplaml")->text(), QStringLiteral("2.165,88"));

        // Delivery is preset to the second kind; the cargo kind and company are asked for.
        QCOMPARE(order->deliveryIndex(), 1);
        order->sendButton()->click();
        QCOMPARE(answerer.texts().last(), QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));
        order->chooseCargoKind(0);
        QCOMPARE(order->companyBox()->currentIndex(), -1);
        order->sendButton()->click();
        QCOMPARE(answerer.texts().last(), QStringLiteral("Lütfen Kargo  Seçiniz !"));
        // Two companies share a name; the second is meant, and its own warning shows.
        QCOMPARE(order->companyBox()->itemText(4), order->companyBox()->itemText(5));
        order->companyBox()->setCurrentIndex(5);
        QVERIFY(order->companyWarning()->text().contains(QStringLiteral("Anadolu")));
        const QString note = QStringLiteral("Sabah teslim edilsin.\nKapı 2");
        order->noteBox()->setPlainText(note);

        // "Hayır" sends nothing and keeps every choice.
        QString summary;
        answerConfirmation(false, &summary);
        order->sendButton()->click();
        QVERIFY(summary.contains(QStringLiteral("Tutar    : 2.165,88")));
        QVERIFY(summary.endsWith(QStringLiteral("Açıklama : ") + note));
        QVERIFY(stores->orders.orders(dealer.FCARINO).empty());
        QCOMPARE(order->companyBox()->currentIndex(), 5);

        const int messages = answerer.texts().size();
        answerConfirmation(true, &summary);
        order->sendButton()->click();
        QCOMPARE(answerer.texts().size(), messages + 1);
        QCOMPARE(answerer.texts().last(), QStringLiteral("Siparişiniz Gönderildi !"));
        QCOMPARE(answerer.seen().last().caption, QStringLiteral("Bilgi"));
        QVERIFY(order->noteBox()->toPlainText().isEmpty());
        QCOMPARE(tabs->tabText(tabs->indexOf(basket)), QStringLiteral("1=Sepet"));
        QCOMPARE(basket->totalLabel("geneltoplaml")->text(), QStringLiteral("0,00"));

        // The order in the store: the marked line, the chosen company, the note whole.
        const auto orders = stores->orders.orders(dealer.FCARINO);
        QCOMPARE(orders.size(), std::size_t(1));
        const store::Order &o = orders.front();
        QCOMPARE(o.deliveryKind, 2);
        QCOMPARE(o.cargoKind, 1);
        QCOMPARE(o.cargoCompany, 5);
        QCOMPARE(QString::fromStdString(o.note), note);
        QCOMPARE(o.lines.size(), std::size_t(1));
        QCOMPARE(o.lines.front().part, 1);
        QCOMPARE(o.lines.front().quantity, 3000);
        QCOMPARE(o.gross, 370350);
        QCOMPARE(o.net, 180490);
        QCOMPARE(o.vat, 36098);
        // What stays in the basket is the unmarked line.
        QCOMPARE(window.page<BasketPage>()->basket().table()->rowCount(), std::size_t(1));
        QCOMPARE(window.page<BasketPage>()->basket().table()->integer(0, stockNumber), 2);
    }
};

QTEST_MAIN(OrderingEndToEndTest)
#include "ordering_e2e_test.moc"
