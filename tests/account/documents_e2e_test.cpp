// Through the real main window against the real server: the statement of a dealer, its
// invoice, its collections and the receipt of a card payment saved, opened and rendered; and a
// salesperson's reports window.

#include "account/collectionwindow.h"
#include "account/invoicewindow.h"
#include "account/reportswindow.h"
#include "account/statementpage.h"
#include "app/mainwindow.h"
#include "appserver/store/stores.h"
#include "core/formats.h"
#include "core/tablecells.h"
#include "core/workstation.h"
#include "shell/datedialog.h"
#include "shell/pdfdownload.h"
#include "shell/termination.h"
#include "support/clientsession.h"
#include "support/messagebox_answerer.h"
#include "support/testserver.h"
#include "support/windowloads.h"
#include "widgets/datagrid.h"
#include "widgets/pagetabs.h"
#include "widgets/totalsbox.h"

#include <QAction>
#include <QDateEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <map>
#include <optional>
#include <tuple>

using namespace varnel;

// Stands in for the desktop's PDF viewer.
class Viewer : public QObject {
    Q_OBJECT
  public:
    // Runs end-to-end tests on a demo database that initTestCase creates and serves with a test
    // server kept for the whole run. Each test drives MainWindow or a page fixture signed in as a
    // dealer or a salesperson. What the windows show is compared with figures read directly from
    // the server's stores or through a direct ServerConnection. Modal windows are handled by
    // whenOpen, which must be armed before the key press, action or call that opens the window; it
    // polls until a window of the wanted type is active and done loading, runs the checks inside
    // it and accepts it. File URLs are routed to m_viewer, and this list records each URL the code
    // asks the desktop to open.
    QList<QUrl> opened;
  public slots:
    // Registered by name through setUrlHandler, so it must stay a slot taking a QUrl.
    void open(const QUrl &url) { opened << url; }
};

class DocumentsEndToEndTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Placed inside m_folder, so the database is removed along with the temporary folder.
    std::string m_db;
    std::unique_ptr<appserver::AppServer> m_server;
    Viewer m_viewer;

    // Runs `act` on the modal window of type W once it is open; true when it ran.
    template <class W> static void whenOpen(std::function<void(W *)> act, bool *ran) {
        // Has no parent; once it has acted it deletes itself with deleteLater.
        auto *timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer, [=] {
            auto *window = qobject_cast<W *>(QApplication::activeModalWidget());
            // Waiting for stillLoading to be false means act sees the window's grids and labels
            // already filled.
            if (!window || test::stillLoading(window))
                return;
            timer->stop();
            timer->deleteLater();
            // If a QCOMPARE or QVERIFY inside act fails, it returns from the lambda; ran stays
            // false and the window is not accepted, so the caller's QVERIFY(ran) reports the
            // failure.
            act(window);
            *ran = true;
            // Accepting ends the modal loop, so the call that opened the window returns to the
            // test.
            window->accept();
        });
        timer->start();
    }

    // Focuses the statement row of document `id` and opens it the way `open` says.
    static void focusDocument(StatementPage *page, std::int32_t id) {
        // Searches the model's table row by row for the IDNO, then selects that source row.
        const auto &t = page->grid()->model()->table();
        for (std::size_t r = 0; r < t->rowCount(); ++r)
            if (t->integer(r, t->requireColumn("IDNO")) == id)
                QVERIFY(page->grid()->selectSourceRow(qint64(r)));
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(m_db, 2000, 1);
        m_server = test::startTestServer(m_db);
        // Replaced with a no-op so that code which would end the application leaves the test
        // runner alive.
        setTerminationHookForTests([] {});
        QDesktopServices::setUrlHandler("file", &m_viewer, "open");
    }
    // Unset here so the handler does not outlive m_viewer.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("file"); }

    void statementInvoiceCollectionAndReceipt() {
        // Demo customer 2 (BAYI4) has invoices, plain collections and card payments.
        auto &documents = m_server->stores().documents;
        // The statement of customer 2 read straight from the store is the reference that the page
        // is compared with.
        const DataTable stored = documents.statement(2);
        std::int32_t invoice = 0, plain = 0, card = 0, serial = 0;
        double balance = 0;
        // balance accumulates BORC - ALACAK over every row; for example rows of 100/0 and 0/30
        // give 70. The first invoice is kept, and among collections the first with a card serial
        // and the first without one.
        for (std::size_t r = 0; r < stored.rowCount(); ++r) {
            const auto id = std::int32_t(stored.integer(r, stored.requireColumn("IDNO")));
            const std::string &kind = stored.text(r, stored.requireColumn("TURADI"));
            balance += stored.number(r, stored.requireColumn("BORC")) -
                       stored.number(r, stored.requireColumn("ALACAK"));
            if (kind == "Satış Faturası" && !invoice)
                invoice = id;
            if (kind == "Tahsilat") {
                // A non-zero serial marks a card payment and is the number its receipt file is
                // named after.
                const std::int32_t s = documents.cardSerial(2, id);
                // The comma expression records the document and its serial together, and only for
                // the first card payment found.
                if (s && !serial)
                    card = id, serial = s;
                if (!s && !plain)
                    plain = id;
            }
        }
        // serial is non-zero only after card was set, so this check also covers card.
        QVERIFY(invoice && plain && serial);

        test::MessageBoxAnswerer answerer;
        const AppContext app = test::clientFor(*m_server, m_db, "BAYI4");
        MainWindow window(app);
        QVERIFY(test::signIn(window, "BAYI4"));
        window.resize(1400, 900);
        window.show();

        auto *page = window.page<StatementPage>();
        // Connected before the page is made current, so a load started by showing it is counted.
        QSignalSpy loaded(page, &StatementPage::loaded);
        window.pages()->setCurrentWidget(page);
        QTRY_COMPARE(loaded.size(), 1);
        DataGrid *grid = page->grid();
        QCOMPARE(std::size_t(grid->model()->rowCount()), stored.rowCount());
        QVERIFY(grid->isEnabled());
        const int last = grid->model()->rowCount() - 1;
        // The last row's BAKIYE must show the same running total that the loop above summed.
        QCOMPARE(grid->model()->displayText(last, grid->columnOfKey("BAKIYE")),
                 formatAmount(balance));
        // Rounded with roundToCents first, so a balance that rounds to zero shows " " rather than
        // "A" or "B".
        const double cents = roundToCents(balance);
        QCOMPARE(grid->model()->displayText(last, grid->columnOfKey("D")),
                 QString(cents > 0   ? "B"
                         : cents < 0 ? "A"
                                     : " "));
        QCOMPARE(grid->model()->headerData(grid->columnOfKey("BORC"), Qt::Horizontal).toString(),
                 QStringLiteral("Borç"));
        // IDNO stays in the model for focusDocument but is hidden from view.
        QVERIFY(grid->view()->isColumnHidden(grid->columnOfKey("IDNO")));

        // Enter on an invoice row: its lines, facts and totals.
        focusDocument(page, invoice);
        bool ran = false;
        int lines = 0;
        QString grandTotal, kind;
        whenOpen<InvoiceWindow>(
            [&](InvoiceWindow *w) {
                lines = w->grid()->model()->rowCount();
                grandTotal = w->totals()->value(TotalsBox::GrandTotal)->text();
                kind = w->valueLabel("_evrakcinsi")->text();
                QCOMPARE(w->windowTitle(), QStringLiteral("Evrak Ayrıntısı"));
            },
            &ran);
        // Return on the focused invoice row opens the InvoiceWindow that whenOpen is waiting for.
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QVERIFY(ran);
        QVERIFY(lines > 0);
        QVERIFY(!kind.isEmpty());
        QVERIFY(grandTotal != formatAmount(0));

        // A collection without a card payment offers no receipt.
        focusDocument(page, plain);
        ran = false;
        // Starts as true, so the check below also fails if act never ran to set it.
        bool pdfOffered = true;
        whenOpen<CollectionWindow>(
            [&](CollectionWindow *w) {
                pdfOffered = !w->pdfButton()->isHidden();
                QCOMPARE(w->windowTitle(), QStringLiteral("Evrak Ayrıntı"));
                QVERIFY(w->grid()->model()->rowCount() > 0);
            },
            &ran);
        // A second way to open a document: the first action of the page's context menu.
        page->contextMenu()->actions().first()->trigger();
        QVERIFY(ran);
        QVERIFY(!pdfOffered);

        // A card payment: "PDF Al" saves the receipt over an older one and opens it.
        const QString receipt = QDir(documentsFolder()).filePath(receiptFileName(serial));
        QDir().mkpath(documentsFolder());
        {
            QFile old(receipt);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        focusDocument(page, card);
        ran = false;
        whenOpen<CollectionWindow>(
            [&](CollectionWindow *w) {
                QCOMPARE(w->serial(), serial);
                QVERIFY(!w->pdfButton()->isHidden());
                w->pdfButton()->click();
                // Waits inside the modal window until the background download ends, because
                // whenOpen accepts the window as soon as act returns.
                QTRY_VERIFY(!test::stillLoading(w)); // the download runs in the background
            },
            &ran);
        // A third way to open a document, called directly on the page.
        page->openFocusedDocument();
        QVERIFY(ran);
        QCOMPARE(answerer.texts(), QStringList());
        // Exactly one URL is opened, the saved receipt, and no message box appears along the way.
        QCOMPARE(m_viewer.opened, QList<QUrl>{QUrl::fromLocalFile(receipt)});
        QFile saved(receipt);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.read(5), QByteArray("%PDF-"));
        saved.close();

        // Its first page renders.
        const QString png = m_folder.filePath(QStringLiteral("receipt"));
        // pdftoppm renders only page 1 at 40 dpi as PNG under the given prefix and adds its own
        // page suffix, hence the receipt*.png pattern below.
        QCOMPARE(QProcess::execute(QStringLiteral("pdftoppm"),
                                   {"-q", "-f", "1", "-l", "1", "-r", "40", "-png", receipt, png}),
                 0);
        const QFileInfoList pages = QDir(m_folder.path()).entryInfoList({"receipt*.png"});
        QCOMPARE(pages.size(), 1);
        // More than 500 bytes means an image of some size was written, not an empty file.
        QVERIFY(pages.first().size() > 500);
    }

    // The customer selection's report menu: a server-rendered report saved and opened.
    void serverReportSavedAndOpened() {
        auto &accounts = m_server->stores().accounts;
        const TSonucBilgisi salesperson =
            accounts.workstationAccount("DEMO-SATICI").value().session;
        test::PageSurroundings around(test::loopbackContext(m_server->port(), m_server->webPort()),
                                      salesperson, accounts.openSession(salesperson.FSirano));
        test::MessageBoxAnswerer answerer;
        // m_viewer is shared with the other tests, so its list is cleared before counting what
        // this test opens.
        m_viewer.opened.clear();
        const QString folder = m_folder.filePath(QStringLiteral("Belgeler"));
        const QDate day(2026, 11, 30);
        QWidget owner;
        // Waits up to 15 s for the completion callback; nullopt on timeout keeps "no answer" apart
        // from "answered false".
        const auto report = [&](std::int32_t number, std::int32_t customer) -> std::optional<bool> {
            std::optional<bool> saved;
            openServerReport(around.calls, &owner, {}, around.session, number, customer,
                             QStringLiteral("."), day, day, folder,
                             [&saved](bool done) { saved = done; });
            if (!QTest::qWaitFor([&saved] { return saved.has_value(); }, 15000))
                return std::nullopt;
            return saved;
        };
        // Report 6 for customer 1 is saved as rapor7.pdf, because reportFileName adds the two
        // numbers (6 + 1 = 7).
        QCOMPARE(report(6, 1), std::optional<bool>(true));
        const QString file = QDir(folder).filePath(QStringLiteral("rapor7.pdf"));
        QCOMPARE(m_viewer.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.read(5), QByteArray("%PDF-"));
        // An unknown report number: told, no file, nothing opened.
        QCOMPARE(report(8, 0), std::optional<bool>(false));
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("rapor8.pdf"))));
        QCOMPARE(answerer.texts(), QStringList{pdfOutcomeMessage(PdfOutcome::Empty, {})});
        QCOMPARE(m_viewer.opened.size(), 1);
    }

    void reportsOfASalesperson() {
        // An order of BAYI, whom SATICI serves, placed today.
        auto stores = store::openStores(m_db);
        const TSonucBilgisi dealer =
            stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        store::BasketLineValues line;
        line.quantity = 2;
        line.unitPrice = 100;
        line.vatRate = 20;
        line.placedBy = dealer.FSirano;
        QVERIFY(stores->basket.add(dealer.FCARINO, 1, "", "", line, 0));
        store::OrderRequest request;
        request.customer = dealer.FCARINO;
        // Takes the first row and first column of each lookup table as the delivery kind, cargo
        // kind and cargo company.
        request.deliveryKind = std::int32_t(stores->orders.deliveryKinds().integer(0, 0));
        request.cargoKind = std::int32_t(stores->orders.cargoKinds().integer(0, 0));
        request.cargoCompany =
            std::int32_t(stores->orders.cargoCompanies(request.cargoKind).integer(0, 0));
        request.placedBy = dealer.FSirano;
        QVERIFY(stores->orders.place(request));

        // What the server answers SATICI for today, read without the window: per salesperson
        // the orders and their TUTAR, and the stock sold.
        ServerConnection direct;
        test::pointAt(direct, *m_server);
        const TSonucBilgisi satici = test::signInAs(direct, "SATICI");
        // Today's day count is passed as both dates, as the window does when its Show button is
        // pressed.
        const double today = dayCount(QDate::currentDate());
        const DataTable orders =
            TServerMethods1Client(direct).RaporAlinanSiparisler(satici, today, today);
        const DataTable sold =
            TServerMethods1Client(direct).RaporEnCokSatilanStoklar(satici, today, today);
        // In Turkish alphabetical order, as the grid orders its groups.
        std::map<std::u32string, std::tuple<QString, int, double>> perSalesperson;
        double total = 0, quantity = 0;
        for (std::size_t r = 0; r < orders.rowCount(); ++r) {
            const QString name = cellText(orders, r, "SATICIADI");
            // operator[] creates an empty title with a count of 0 and a sum of 0.0 for a new
            // salesperson, and the references update that entry in place.
            auto &[title, count, sum] = perSalesperson[turkishFoldKey(name)];
            title = name;
            count += 1;
            sum += cellNumber(orders, r, "TUTAR");
            total += cellNumber(orders, r, "TUTAR");
        }
        for (std::size_t r = 0; r < sold.rowCount(); ++r)
            quantity += cellNumber(sold, r, "MIKTAR");
        QVERIFY(
            perSalesperson.count(turkishFoldKey(QStringLiteral("AHMET YILMAZ")))); // serves BAYI
        QStringList expectedGroups, expectedSums;
        for (const auto &[key, group] : perSalesperson) {
            const auto &[title, count, sum] = group;
            // Each group is expected as "name (count)", for example "X (3)" for three orders.
            expectedGroups << QStringLiteral("%1 (%2)").arg(title).arg(count);
            expectedSums << formatAmount(sum);
        }

        test::MessageBoxAnswerer answerer;
        const AppContext app = test::clientFor(*m_server, m_db, "SATICI");
        MainWindow window(app);
        QVERIFY(test::signIn(window, "SATICI"));
        window.show();
        QVERIFY(window.reportsAction()->isVisible());

        bool ran = false;
        QStringList groups, sums;
        QString orderFooter, stockFooter;
        int stockRows = 0, groupRowsShown = 0;
        whenOpen<ReportsWindow>(
            [&](ReportsWindow *w) {
                QCOMPARE(w->windowTitle(), QStringLiteral("Raporlar"));
                QCOMPARE(w->firstDate()->date(), QDate::currentDate());
                // The Show button is disabled while the report loads, so waiting until it is
                // enabled again waits for the grid.
                w->showButton()->click(); // today as both dates
                QTRY_VERIFY(w->showButton()->isEnabled());
                DataGridModel *orders = w->ordersGrid()->model();
                for (int r = 0; r < orders->rowCount(); ++r) {
                    // isGroupRow adds 1 for each group row; comparing the total with groups.size()
                    // later shows that every visible row is a collapsed group.
                    groupRowsShown += orders->isGroupRow(r);
                    groups << orders->displayText(r, orders->columnOf("TARIH"));
                    sums << orders->displayText(r, orders->columnOf("TUTAR"));
                }
                orderFooter = w->ordersGrid()->footerText("TUTAR");
                // The second tab holds the stock report, which needs its own Show click and wait.
                w->tabs()->setCurrentIndex(1);
                w->showButton()->click();
                QTRY_VERIFY(w->showButton()->isEnabled());
                stockRows = w->stockGrid()->model()->rowCount();
                stockFooter = w->stockGrid()->footerText("MIKTAR");
            },
            &ran);
        window.reportsAction()->trigger();
        QVERIFY(ran);
        QCOMPARE(answerer.texts(), QStringList());
        // One collapsed group per salesperson, in order, with its count and sum.
        QCOMPARE(groupRowsShown, groups.size());
        QCOMPARE(groups, expectedGroups);
        QCOMPARE(sums, expectedSums);
        QCOMPARE(orderFooter, formatAmount(total));
        QCOMPARE(std::size_t(stockRows), sold.rowCount());
        // At least one stock row must exist, since the order placed above sold a quantity of 2.
        QVERIFY(stockRows >= 1);
        QCOMPARE(stockFooter, formatAmount(quantity));
    }
};

QTEST_MAIN(DocumentsEndToEndTest)
#include "documents_e2e_test.moc"
