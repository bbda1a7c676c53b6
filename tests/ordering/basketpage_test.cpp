// The basket page against the real server on loopback: loading, marks and their totals,
// deletions and their answers, the overdue warning, the export; and what the page does when
// the server refuses a mark or cannot be reached.

#include "shell/async.h"
#include "ordering/basket.h"
#include "appserver/store/stores.h"
#include "ordering/basketpage.h"
#include "shell/messagedialog.h"
#include "ordering/orderconfirmation.h"
#include "ordering/orderpanel.h"
#include "ordering/baskettotals.h"
#include "core/formats.h"
#include "server/servermethods1client.h"
#include "support/faultproxy.h"
#include "support/scriptedserver.h"
#include "support/pagefixture.h"
#include "support/testserver.h"
#include "widgets/datagrid.h"
#include "support/messagebox_answerer.h"
#include "widgets/pagetabs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace varnel;

class BasketPageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;
    // The dealer's session token, which every connection of these tests carries.
    static inline std::string s_token;
    QStringList m_errors;

    // A page as the main window holds it, on a connection to `port`.
    struct Fixture : test::PageSurroundings {
        BasketPage *page = nullptr;

        Fixture(unsigned short port, const TSonucBilgisi &session, QStringList *errors)
            : PageSurroundings(test::loopbackContext(port, port, errors), session, s_token) {
            pages.addTab(new QWidget, QStringLiteral("Stok Listesi"));
            page = new BasketPage(context());
            pages.addTab(page, QStringLiteral("Sepet"));
            pages.resize(1300, 700);
        }
        QString caption() const { return pages.tabText(1); }
        int secOnRow(int row) const { return page->basket().mark(std::size_t(row)); }
        // Focuses table row `row` in the column of `field`.
        void focus(int row, const char *field) {
            DataGrid *grid = page->grid();
            const int viewRow = grid->model()->viewRow(row);
            grid->view()->setCurrentIndex(grid->model()->index(viewRow, grid->columnOfKey(field)));
        }
    };

    DataTable serverBasket() {
        const auto c = m_dealer->connection();
        return TServerMethods1Client(*c).SepetVer2(m_dealer->session.FCARINO);
    }

    std::vector<int> serverMarks() {
        const DataTable t = serverBasket();
        std::vector<int> marks;
        for (std::size_t r = 0; r < t.rowCount(); ++r)
            marks.push_back(int(t.integer(r, t.requireColumn("SEC"))));
        return marks;
    }

    // Parts 1, 6 and 3 of the demo data, in that order, all marked.
    void fillBasket() {
        store::BasketLineValues v;
        v.placedBy = m_dealer->session.FSirano;
        const struct { int part; double qty, price, vat; std::array<double, 4> d; } lines[] = {
            {1, 1, 1234.50, 20, {40, 10, 5, 0}}, {6, 2, 4.69, 20, {50, 0, 0, 0}}, {3, 4, 749.00, 20, {30, 10, 5, 3}}};
        for (const auto &l : lines) {
            v.quantity = l.qty;
            v.unitPrice = l.price;
            v.vatRate = l.vat;
            v.discounts = l.d;
            QVERIFY(m_dealer->store->basket.add(m_dealer->session.FCARINO, l.part, "", "", v, 0));
        }
    }

    void emptyBasket() {
        TSonucBilgisi copy = m_dealer->session;
        const auto c = m_dealer->connection();
        TServerMethods1Client(*c).SepetHepsiniSil(copy);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 2000);
        s_token = m_dealer->token;
    }

    void init() {
        emptyBasket();
        fillBasket();
        m_errors.clear();
    }

    void showingTheTabLoadsBasketChoicesAndWarning() {
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.pages.show();
        f.page->shown();
        QCOMPARE(f.caption(), QStringLiteral("3=Sepet"));
        QCOMPARE(f.page->grid()->model()->rowCount(), 3);
        const LineTotals t = sumMarkedLines(serverBasket());
        QCOMPARE(f.page->totalLabel("geneltoplaml")->text(), formatAmount(t.grandTotal));
        QCOMPARE(f.page->totalLabel("aratoplaml")->text(), formatAmount(t.total));
        QVERIFY(!f.page->totalLabel("vergil")->isHidden());
        // Delivery kinds: the second is chosen; cargo kinds: none.
        OrderPanel *order = f.page->orderPanel();
        QVERIFY(order->deliveryEntries().size() >= 2);
        QCOMPARE(order->deliveryIndex(), 1);
        QVERIFY(!order->cargoKindEntries().isEmpty());
        QCOMPARE(order->cargoKindIndex(), -1);
        // The overdue text arrives from its own task, exactly as the server wrote it.
        const auto c = m_dealer->connection();
        const QString overdue = QString::fromStdString(TServerMethods1Client(*c).CariVadeGunGecmismiBul(m_dealer->session.FCARINO));
        QVERIFY(!overdue.isEmpty());
        QTRY_COMPARE(f.page->overdueWarning()->text(), overdue);
        QVERIFY(answerer.seen().isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    void marksFollowTheSecCellAndReachTheServer() {
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.pages.show();
        f.page->shown();
        const QString allMarked = f.page->totalLabel("geneltoplaml")->text();

        // The "Seç" cell of a marked line unmarks it, here and on the server.
        f.focus(0, "SEC");
        f.page->onChangeLine();
        QCOMPARE(f.secOnRow(0), 0);
        QCOMPARE(serverMarks(), (std::vector<int>{0, 1, 1}));
        QVERIFY(f.page->totalLabel("geneltoplaml")->text() != allMarked);

        f.page->onUnmarkAll(); // "Seçimleri Kaldır"
        QCOMPARE(serverMarks(), (std::vector<int>{0, 0, 0}));
        for (const char *name : {"aratoplaml", "nettutarl", "geneltoplaml"})
            QCOMPARE(f.page->totalLabel(name)->text(), QStringLiteral("0,00"));
        QVERIFY(f.page->totalLabel("vergil")->isHidden());
        QVERIFY(f.page->totalLabel("indiriml")->isHidden());

        f.searchBox.setText(QStringLiteral("FREN"));
        f.page->onMarkAll(); // "Hepsini Seç"
        QCOMPARE(serverMarks(), (std::vector<int>{1, 1, 1}));
        QCOMPARE(f.page->totalLabel("geneltoplaml")->text(), allMarked);
        QVERIFY(f.searchBox.hasFocus() || !f.searchBox.isActiveWindow()); // in no window here
        QCOMPARE(f.searchBox.selectedText(), QStringLiteral("FREN"));
        QVERIFY(answerer.seen().isEmpty());
    }

    // The server takes a mark and its answer says otherwise: after a failed mark write the page
    // shows the marks the server holds, not the ones it had before.
    void aFailedMarkWriteShowsTheServersMarks() {
        test::MessageBoxAnswerer answerer;
        test::FaultProxy proxy(m_dealer->server->port(), std::chrono::milliseconds(0));
        Fixture f(proxy.port(), m_dealer->session, &m_errors);
        f.page->shown();
        const test::FaultProxy::Rule refused{test::FaultProxy::Fault::Rewrite, R"({"result":[]})",
                                             R"({"error":"sunucu hatası"})"};
        proxy.spoil("SepetSecimGuncelle", refused);

        f.page->onUnmarkAll();
        // The first line's mark reached the server, the rest were not tried.
        QCOMPARE(proxy.requests("SepetSecimGuncelle"), 1);
        QCOMPARE(serverMarks(), (std::vector<int>{0, 1, 1}));
        for (int r = 0; r < 3; ++r)
            QCOMPARE(f.secOnRow(r), serverMarks()[std::size_t(r)]);
        QCOMPARE(answerer.texts(), QStringList{"Seçimler sunucuya yazılamadı !"});

        proxy.spoil("SepetSecimGuncelle", refused);
        f.focus(1, "SEC");
        f.page->onChangeLine();
        QCOMPARE(serverMarks(), (std::vector<int>{0, 0, 1}));
        QCOMPARE(f.secOnRow(1), 0);
        QCOMPARE(m_errors, QStringList{QStringLiteral("sunucu hatası")}); // the server's own text
        const LineTotals t = sumMarkedLines(serverBasket());
        QCOMPARE(f.page->totalLabel("geneltoplaml")->text(), formatAmount(t.grandTotal));
    }

    void noServerMeansOneMessageAndNoChangedMark() {
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.page->shown();
        const QString before = f.page->totalLabel("geneltoplaml")->text();
        unsigned short closed = 0;
        {
            test::ScriptedServer gone([](const std::string &) { return std::string(); });
            closed = gone.port();
        }
        f.pointAt(closed);
        f.page->onUnmarkAll();
        QCOMPARE(answerer.texts(), QStringList{kCannotConnect});
        for (int r = 0; r < 3; ++r)
            QCOMPARE(f.secOnRow(r), 1);
        QCOMPARE(f.page->totalLabel("geneltoplaml")->text(), before);
        f.pointAt(m_dealer->server->port());
        QCOMPARE(serverMarks(), (std::vector<int>{1, 1, 1}));
    }

    // With the server down, opening "Sepet" waits once and says so once.
    void openingTheTabWithTheServerDownSaysSoOnce() {
        test::MessageBoxAnswerer answerer;
        unsigned short closed = 0;
        {
            test::ScriptedServer gone([](const std::string &) { return std::string(); });
            closed = gone.port();
        }
        Fixture f(closed, m_dealer->session, &m_errors);
        f.page->shown();
        QCOMPARE(answerer.texts() + m_errors, QStringList{kCannotConnect});
        QVERIFY(f.page->isEnabled());
    }

    void deletionsSayWhatTheServerDid() {
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.page->shown();

        // "Hayır" keeps the line.
        f.focus(2, "BARKOD");
        answerer.answerWith({"Hayır"});
        f.page->onDeleteLine();
        QCOMPARE(serverBasket().rowCount(), std::size_t(3));
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Satırı silmek istiyor musunuz "));
        QCOMPARE(answerer.seen().last().focused, QStringLiteral("Hayır"));

        answerer.answerWith({"Evet"});
        f.page->onDeleteLine();
        QCOMPARE(serverBasket().rowCount(), std::size_t(2));
        QCOMPARE(f.caption(), QStringLiteral("2=Sepet"));
        QCOMPARE(answerer.texts().last(), QStringLiteral("Satır silindi !"));

        // Another client deleted the line meanwhile: the server answers 0, the page says so and
        // shows the basket as it is.
        const DataTable lines = serverBasket();
        TSonucBilgisi other = m_dealer->session;
        const auto c = m_dealer->connection();
        QCOMPARE(TServerMethods1Client(*c).SepetSatirSil(other, std::int32_t(lines.integer(0, lines.requireColumn("SIRANO"))), "x"), 1);
        f.focus(0, "BARKOD");
        answerer.answerWith({"Evet"});
        f.page->onDeleteLine();
        QCOMPARE(answerer.seen().last().caption, QStringLiteral("Hata"));
        QCOMPARE(answerer.texts().last(), QStringLiteral("Satır silinemedi !"));
        QCOMPARE(f.caption(), QStringLiteral("1=Sepet"));

        answerer.answerWith({"Hayır"});
        f.page->onDeleteAll();
        QCOMPARE(answerer.texts().last(), QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "));
        QCOMPARE(serverBasket().rowCount(), std::size_t(1));
        answerer.answerWith({"Evet"});
        f.page->onDeleteAll();
        QCOMPARE(answerer.texts().last(), QStringLiteral("Sepet Silindi !"));
        QCOMPARE(serverBasket().rowCount(), std::size_t(0));
        QCOMPARE(f.caption(), QStringLiteral("0=Sepet"));

        // An empty basket asks nothing.
        const auto seen = answerer.seen().size();
        f.page->onDeleteAll();
        QCOMPARE(answerer.seen().size(), seen);
    }

    void excelButtonWritesAnXlsxWorkbook() {
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.page->shown();
        const QString typed = m_folder.path() + "/sepet.xls";
        QString proposed;
        QTimer chooser;
        chooser.setInterval(20);
        connect(&chooser, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                chooser.stop();
                // Where the dialog starts: a folder that exists, and a name.
                proposed = dialog->selectedFiles().value(0);
                // As a user types it into the name box.
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(typed);
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            }
        });
        chooser.start();
        f.page->onSaveExcel();
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("Sepet.xlsx"));
        QVERIFY(QFileInfo(QFileInfo(proposed).path()).isDir());
        QVERIFY2(answerer.seen().isEmpty(), qPrintable(answerer.texts().join(" | ")));
        QFile written(m_folder.path() + "/sepet.xlsx");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(2), QByteArray("PK")); // an OOXML package is a zip archive
        QVERIFY(!QFile::exists(typed));
        QVERIFY(answerer.seen().isEmpty());
        written.close();

        // The same name again: the dialog asked about "sepet.xls", so the workbook that would be
        // replaced is asked about here; "Hayır" keeps it.
        QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        written.write("earlier");
        written.close();
        answerer.answerWith({"Hayır"});
        chooser.start();
        f.page->onSaveExcel();
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(answerer.seen().first().text.contains(QStringLiteral("sepet.xlsx")));
        QCOMPARE(answerer.seen().first().focused, QStringLiteral("Hayır"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("earlier"));
        written.close();
        answerer.answerWith({"Evet"});
        chooser.start();
        f.page->onSaveExcel();
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.read(2), QByteArray("PK"));
    }

    // The connection drops as the order is about to go: the user is told once, and the basket
    // keeps every line, here and on the server.
    void aDroppedOrderLosesNoLine() {
        const std::size_t ordersBefore =
            m_dealer->store->orders.orders(m_dealer->session.FCARINO).size();
        test::MessageBoxAnswerer answerer;
        Fixture f(m_dealer->server->port(), m_dealer->session, &m_errors);
        f.page->shown();
        OrderPanel *order = f.page->orderPanel();
        order->chooseCargoKind(0);
        order->companyBox()->setCurrentIndex(1);
        order->noteBox()->setPlainText(QStringLiteral("acele"));
        test::ScriptedServer dropping([](const std::string &) { return std::string(); });
        f.pointAt(dropping.port());
        QTimer confirm;
        confirm.setInterval(20);
        connect(&confirm, &QTimer::timeout, this, [&] {
            if (auto *dialog = qobject_cast<OrderConfirmationDialog *>(QApplication::activeModalWidget())) {
                confirm.stop();
                dialog->yesButton->click();
            }
        });
        confirm.start();
        order->sendButton()->click();
        // The basket is read just before asking: without it there is nothing to confirm.
        QVERIFY(confirm.isActive());
        confirm.stop();
        QCOMPARE(answerer.texts() + m_errors, QStringList{kNoValidAnswer});
        QCOMPARE(f.page->basket().table()->rowCount(), std::size_t(3));
        QCOMPARE(order->noteBox()->toPlainText(), QStringLiteral("acele"));
        QCOMPARE(serverBasket().rowCount(), std::size_t(3));
        QCOMPARE(m_dealer->store->orders.orders(m_dealer->session.FCARINO).size(), ordersBefore);
    }
};

QTEST_MAIN(BasketPageTest)
#include "basketpage_test.moc"
