// Sign in, search through the real main window, open a row, add 3 pieces, open the same row
// again (now the basket line) and make it 5, and read the line back from the server; a campaign
// item is stored at the price and total the dialog showed; a search the server refuses keeps
// the list.

#include "app/mainwindow.h"
#include "core/formats.h"
#include "shell/termination.h"
#include "catalogue/stocklistpage.h"
#include "catalogue/stockdetaildialog.h"
#include "server/servermethods1client.h"
#include "support/clientsession.h"
#include "support/testserver.h"
#include "widgets/amountbox.h"
#include "widgets/datagrid.h"
#include "support/messagebox_answerer.h"
#include "widgets/pagetabs.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace varnel;

class CatalogueEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<appserver::AppServer> m_server;
    std::optional<AppContext> m_app;

    // Hands the next stock detail dialog to `answer` once it is open.
    void whenDetailDialogOpens(std::function<void(StockDetailDialog *)> answer) {
        auto *timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [=] {
            auto *dialog = qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            answer(dialog);
        });
        timer->start();
    }

    // Answers the next stock detail dialog: checks what it shows, sets the quantity, confirms.
    void answerDetailDialog(int expectShown, int quantity, bool *seen, QString *caption) {
        whenDetailDialogOpens([=](StockDetailDialog *dialog) {
            *caption = dialog->discountCaption->text();
            *seen = dialog->windowTitle() == QStringLiteral("Sepete Ekle") &&
                    dialog->quantity->value() == expectShown && dialog->stockNumber == 1;
            dialog->quantity->setValue(quantity);
            dialog->addButton->click();
        });
    }

    // Searches `text` in the window's stock list and selects the row of `stockNumber`.
    static bool selectFound(MainWindow &window, const QString &text, qint64 stockNumber) {
        window.searchBox()->setText(text);
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        StockListPage *page = window.page<StockListPage>();
        if (!QTest::qWaitFor([&] { return window.searchBox()->isEnabled(); }))
            return false;
        const std::size_t no = page->table()->requireColumn("STOK_STOKNO");
        for (std::size_t r = 0; r < page->table()->rowCount(); ++r)
            if (page->table()->integer(r, no) == stockNumber)
                return page->grid()->selectSourceRow(qint64(r));
        return false;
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

    // The search box takes as many characters as the server does; a search the server
    // refuses all the same is told, and the list and its caption stay as they were.
    void aRefusedSearchKeepsTheList() {
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(test::signIn(window));
        window.resize(1400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.searchBox()->setFocus();
        QTest::keyClicks(window.searchBox(), QString(150, QLatin1Char('A')));
        QCOMPARE(window.searchBox()->text(), QString(100, QLatin1Char('A')));

        window.searchBox()->setText(QStringLiteral("FREN BALATASI"));
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        StockListPage *page = window.page<StockListPage>();
        QTRY_VERIFY(window.searchBox()->isEnabled() && page->table() &&
                    page->table()->rowCount() > 0);
        const auto shown = page->table();
        const QString caption = window.pages()->tabText(0);
        // One word more than the server takes.
        window.searchBox()->setText(QStringLiteral("A B C D E F G H I"));
        QTest::keyClick(window.searchBox(), Qt::Key_Return);
        QTRY_VERIFY(window.searchBox()->isEnabled() && !answerer.texts().isEmpty());
        QCOMPARE(answerer.texts(), QStringList{"Arama metni en fazla 8 kelime olabilir."});
        QCOMPARE(page->table(), shown);
        QCOMPARE(page->grid()->model()->rowCount(), int(shown->rowCount()));
        QCOMPARE(window.pages()->tabText(0), caption);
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
        PageTabs *tabs = window.pages();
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
        QString caption;
        answerDetailDialog(1, 3, &firstSeen, &caption);
        page->contextMenu()->actions().first()->trigger(); // "Sepete Ekle"
        QVERIFY(firstSeen);
        // The server's text already starts with "%"; the dealer's extra 5 % is the fourth rate.
        QCOMPARE(caption, QStringLiteral("İndirim: %40+%10+%5+%5"));
        // After the add the next part number goes into the search box, not into the grid's
        // keyboard search; F3 brings the box back from the grid.
        // (The window's own focus: giving the window back its activation after the dialog is
        // the desktop's part, which the offscreen platform does not always do under load.)
        QTRY_COMPARE(window.focusWidget(), static_cast<QWidget *>(window.searchBox()));
        QCOMPARE(window.searchBox()->selectedText(), window.searchBox()->text());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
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
        answerDetailDialog(3, 5, &secondSeen, &caption);
        page->contextMenu()->actions().first()->trigger();
        QVERIFY(secondSeen);
        QCOMPARE(caption, QStringLiteral("İndirim: %40+%10+%5+%5"));
        basket = basketOnServer(window.session());
        QCOMPARE(basket.rowCount(), std::size_t(1));
        QCOMPARE(basket.number(0, basket.requireColumn("MIKTAR")), 5.0);
        QCOMPARE(answerer.texts().size(), 1); // only the warning of the short search
    }

    // A campaign item as a dealer with an extra discount sees it: the price and the total the
    // dialog shows are the ones the basket line is stored with.
    void aCampaignItemIsStoredAtThePriceShown() {
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(test::signIn(window));
        window.resize(1400, 800);
        window.show();
        QVERIFY(selectFound(window, QStringLiteral("FB4512"), 5));

        QString caption, discountCaption, price, total;
        whenDetailDialogOpens([&](StockDetailDialog *dialog) {
            dialog->quantity->setValue(2);
            caption = dialog->priceCaption->text();
            discountCaption = dialog->discountCaption->text();
            price = dialog->unitPrice->text();
            total = dialog->totalBox->text();
            dialog->addButton->click();
        });
        window.page<StockListPage>()->contextMenu()->actions().first()->trigger();
        // 899.90 · 2 = 1799.80, less the dealer's 5 % = 1709.81; VAT 341.962 → 341.96.
        QCOMPARE(caption, QStringLiteral("Kampanyalı Fiyat:"));
        QCOMPARE(discountCaption, QStringLiteral("Kampanyalı %5"));
        QCOMPARE(price, QStringLiteral("899,90"));
        QCOMPARE(total, QStringLiteral("2.051,77"));

        const DataTable basket = basketOnServer(window.session());
        std::optional<std::size_t> line;
        for (std::size_t r = 0; r < basket.rowCount(); ++r)
            if (basket.integer(r, basket.requireColumn("STOKNO")) == 5)
                line = r;
        QVERIFY(line.has_value());
        QCOMPARE(formatAmount(basket.number(*line, basket.requireColumn("BIRIMFIYAT"))), price);
        QCOMPARE(formatAmount(basket.number(*line, basket.requireColumn("KDVLITUTAR"))), total);
        QVERIFY(answerer.texts().isEmpty());
    }
};

QTEST_MAIN(CatalogueEndToEndTest)
#include "catalogue_e2e_test.moc"
