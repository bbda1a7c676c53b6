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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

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
        const std::size_t ordersBefore = stores->orders.orders(dealer.FCARINO).size();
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
        // Two companies share a name and carry their numbers; the second is meant, and its own
        // warning shows.
        QCOMPARE(order->companyBox()->itemText(4), QStringLiteral("ŞEHİR İÇİ KURYE (4)"));
        QCOMPARE(order->companyBox()->itemText(5), QStringLiteral("ŞEHİR İÇİ KURYE (5)"));
        order->companyBox()->setCurrentIndex(5);
        QVERIFY(order->companyWarning()->text().contains(QStringLiteral("Anadolu")));
        // The note holds what the server keeps, and counts it.
        order->noteBox()->setPlainText(QString(1200, QLatin1Char('x')));
        QCOMPARE(order->noteBox()->toPlainText(), QString(1000, QLatin1Char('x')));
        QCOMPARE(order->noteCount()->text(), QStringLiteral("1000 / 1000"));
        const QString note = QStringLiteral("Sabah teslim edilsin.\nKapı 2");
        order->noteBox()->setPlainText(note);
        QCOMPARE(order->noteCount()->text(), QStringLiteral("28 / 1000"));

        // "Hayır" sends nothing and keeps every choice.
        QString summary;
        answerConfirmation(false, &summary);
        order->sendButton()->click();
        QVERIFY(summary.contains(QStringLiteral("Tutar    : 2.165,88")));
        QVERIFY(summary.contains(QStringLiteral("Kargo    : ŞEHİR İÇİ KURYE (5)")));
        QVERIFY(summary.endsWith(QStringLiteral("Açıklama : ") + note));
        QCOMPARE(stores->orders.orders(dealer.FCARINO).size(), ordersBefore);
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
        QCOMPARE(orders.size(), ordersBefore + 1);
        const store::Order &o = orders.back();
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

    // A clerk at a 1024-pixel screen orders with the keyboard alone: part number, Enter, Down,
    // Enter, quantity, Enter; the next part number goes into the search box; in the basket a
    // mark, the cargo kind, the company, a note and "Gönder".
    void theWholeOrderFromTheKeyboardAt1024() {
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        const std::size_t ordersBefore = stores->orders.orders(dealer.FCARINO).size();
        QVERIFY(stores->basket.clear(dealer.FCARINO, dealer.FSirano));
        const auto serverLine = [&](const char *column) -> std::optional<double> {
            const DataTable lines = stores->basket.lines(dealer.FCARINO);
            if (lines.rowCount() != 1)
                return std::nullopt;
            return lines.number(0, lines.requireColumn(column));
        };

        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(test::signIn(window));
        window.resize(1024, 740);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(window.width(), 1024); // nothing makes the window wider than the screen
        const auto focused = [] { return QApplication::focusWidget(); };
        // Keys go to the active window; bringing it back after a dialog is the desktop's part.
        const auto type = [&](QKeySequence keys) {
            if (!window.isActiveWindow()) {
                window.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&window));
            }
            QTest::keySequence(focused() ? focused() : &window, keys);
        };

        // The part number, Enter; Down walks into the list; Enter opens the item.
        QTRY_COMPARE(focused(), window.searchBox());
        QTest::keyClicks(window.searchBox(), "0986494123");
        type(Qt::Key_Return);
        StockListPage *stock = window.page<StockListPage>();
        QTRY_VERIFY(window.searchBox()->isEnabled() && stock->table() && stock->table()->rowCount() >= 1);
        type(Qt::Key_Down);
        QCOMPARE(focused(), stock->grid()->view());
        QVERIFY(stock->grid()->currentSourceRow() >= 0);

        // The quantity is typed over the selected 1; Enter adds the line.
        QTimer detail;
        detail.setInterval(20);
        bool added = false;
        connect(&detail, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget());
            if (!dialog || QApplication::focusWidget() == nullptr ||
                QApplication::focusWidget()->window() != dialog)
                return;
            detail.stop();
            QTest::keyClicks(QApplication::focusWidget(), "4");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            added = true;
        });
        detail.start();
        type(Qt::Key_Return);
        QTRY_VERIFY(added);
        QTRY_COMPARE(serverLine("MIKTAR"), std::optional<double>(4));

        // The next part number lands in the search box, whole. (The window's own focus: giving
        // the window back its activation after the dialog is the desktop's part.)
        QTRY_COMPARE(window.focusWidget(), window.searchBox());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(focused(), window.searchBox());
        QTest::keyClicks(focused(), "LMX");
        QCOMPARE(window.searchBox()->text(), QStringLiteral("LMX"));

        // Ctrl+Tab: the basket; Down: its list; Space: the line's mark, on the server too.
        BasketPage *basket = window.page<BasketPage>();
        type(QKeySequence(Qt::CTRL | Qt::Key_Tab));
        QCOMPARE(window.pages()->currentWidget(), basket);
        QTRY_VERIFY(basket->basket().open() && basket->isEnabled());
        type(Qt::Key_Down);
        QCOMPARE(focused(), basket->grid()->view());
        QCOMPARE(serverLine("SEC"), std::optional<double>(1)); // a new line comes marked
        type(Qt::Key_Space);
        QTRY_COMPARE(serverLine("SEC"), std::optional<double>(0));
        QCOMPARE(basket->totalLabel("geneltoplaml")->text(), QStringLiteral("0,00"));
        type(Qt::Key_Space);
        QTRY_COMPARE(serverLine("SEC"), std::optional<double>(1));
        QVERIFY(basket->totalLabel("geneltoplaml")->text() != QStringLiteral("0,00"));

        // Tab reads the page top to bottom, left to right, and nothing it reaches is out of
        // sight: the buttons, each choice group once (arrows move inside it), company, note,
        // send, export.
        OrderPanel *order = basket->orderPanel();
        const auto firstChoice = [](QGroupBox *box) { return box->findChildren<QRadioButton *>().value(0); };
        const QList<QWidget *> expected{basket->markAllButton(), basket->unmarkAllButton(),
                                        firstChoice(order->deliveryBox()), firstChoice(order->cargoKindBox()),
                                        order->companyBox(), order->noteBox(), order->sendButton(),
                                        basket->excelButton()};
        QVERIFY(!expected.contains(nullptr));
        QList<QWidget *> reached;
        for (int i = 0; i < expected.size(); ++i) {
            type(Qt::Key_Tab);
            reached << focused();
            const QRect inWindow(focused()->mapTo(&window, QPoint(0, 0)), focused()->size());
            QVERIFY2(window.rect().contains(inWindow), qPrintable(focused()->objectName()));
        }
        QCOMPARE(reached, expected);

        // Back to the cargo kinds, none chosen yet: an arrow moves to the next kind and chooses
        // it, the other arrow back; the company list takes arrows.
        for (int i = 0; i < 4; ++i)
            type(QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
        QCOMPARE(focused(), firstChoice(order->cargoKindBox()));
        QCOMPARE(order->cargoKindIndex(), -1);
        type(Qt::Key_Down);
        QCOMPARE(order->cargoKindIndex(), 1);
        type(Qt::Key_Up);
        QCOMPARE(order->cargoKindIndex(), 0);
        QCOMPARE(focused(), firstChoice(order->cargoKindBox()));
        type(Qt::Key_Tab);
        QCOMPARE(focused(), order->companyBox());
        type(Qt::Key_Down); // the blank entry
        type(Qt::Key_Down); // the first company
        QCOMPARE(order->companyBox()->currentIndex(), 1);
        type(Qt::Key_Tab);
        QCOMPARE(focused(), order->noteBox());
        QTest::keyClicks(focused(), "Kapida");
        type(Qt::Key_Tab);
        QCOMPARE(focused(), order->sendButton());

        // Enter on "Gönder", Enter on the confirmation's "Evet".
        bool confirmed = false;
        QTimer confirmation;
        confirmation.setInterval(20);
        connect(&confirmation, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<OrderConfirmationDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            confirmation.stop();
            QTest::keyClick(dialog, Qt::Key_Return); // the default button, "Evet"
            confirmed = true;
        });
        confirmation.start();
        type(Qt::Key_Return);
        QTRY_VERIFY2(confirmed, qPrintable(answerer.texts().join(QLatin1Char('|'))));
        QTRY_COMPARE(answerer.texts().last(), QStringLiteral("Siparişiniz Gönderildi !"));
        const auto orders = stores->orders.orders(dealer.FCARINO);
        QCOMPARE(orders.size(), ordersBefore + 1);
        QCOMPARE(QString::fromStdString(orders.back().note), QStringLiteral("Kapida"));
        QCOMPARE(orders.back().lines.size(), std::size_t(1));
        QCOMPARE(orders.back().lines.front().quantity, 4000);
    }
};

QTEST_MAIN(OrderingEndToEndTest)
#include "ordering_e2e_test.moc"
