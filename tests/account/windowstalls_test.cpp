// The account windows against a real server whose answer stalls behind a fault proxy: the
// event loop keeps running while the call hangs, Escape closes the window meanwhile (the late
// answer then changes and tells nothing), and a load that fails closes the window with the
// program's text instead of leaving it open empty.

#include "account/balancesview.h"
#include "account/collectionwindow.h"
#include "account/invoicewindow.h"
#include "account/orderdetailwindow.h"
#include "account/ordermovementswindow.h"
#include "appserver/store/stores.h"
#include "shell/servercall.h"
#include "support/demoorder.h"
#include "support/faultproxy.h"
#include "support/pagefixture.h"
#include "support/testserver.h"
#include "support/windowloads.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <functional>
#include <optional>

using namespace varnel;
using Fault = test::FaultProxy::Fault;

namespace {

constexpr std::chrono::milliseconds kStall{1500};

// A stall of the answer and of the one resend a read gets when its kept-alive connection
// closes unanswered.
test::FaultProxy::Rule stalled() {
    test::FaultProxy::Rule rule(Fault::Stall);
    rule.times = 2;
    return rule;
}

// The longest time between two ticks of a 50 ms timer: how long the event loop was held.
class LoopWatch {
  public:
    LoopWatch() {
        m_tick.setInterval(50);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_tick.start();
    }
    qint64 longest() const { return std::max(m_longest, m_clock.elapsed() - m_last); }

  private:
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

enum Window { OrderDetail, Invoice, Collection, Movements, Balances };

} // namespace

class WindowStallsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;
    std::optional<test::FaultProxy> m_proxy;
    QStringList m_told;
    std::optional<test::PageSurroundings> m_dealerSide, m_documentsSide;
    std::int32_t m_order = 0, m_invoice = 0, m_collection = 0, m_cardPayment = 0;

    // Opens the window and returns when it is closed.
    void open(Window window) {
        test::PageSurroundings &d = *m_dealerSide;
        test::PageSurroundings &documents = *m_documentsSide;
        switch (window) {
        case OrderDetail:
            return OrderDetailWindow::open(d.calls, d.session.FCARINO, m_order, nullptr);
        case Invoice: {
            InvoiceWindow invoice(documents.calls, documents.session);
            invoice.load(m_invoice);
            invoice.exec();
            return;
        }
        case Collection: {
            CollectionWindow collection(documents.calls);
            collection.load(m_collection);
            collection.exec();
            return;
        }
        case Movements:
            return OrderMovementsWindow::open(d.calls, d.session, 0, nullptr);
        case Balances:
            return BalancesView::openModal(d.calls, d.session, nullptr);
        }
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 500);
        m_proxy.emplace(m_dealer->server->port(), kStall);
        auto &stores = *m_dealer->store;
        const auto placed = test::placeDemoOrder(stores, m_dealer->session);
        QVERIFY(placed);
        m_order = *placed;
        const auto context = [this] { return test::loopbackContext(m_proxy->port(), 0, &m_told); };
        m_dealerSide.emplace(context(), m_dealer->session, m_dealer->token);
        const TSonucBilgisi documents =
            stores.accounts.workstationAccount("DEMO-BAYI4").value().session;
        m_documentsSide.emplace(context(), documents,
                                stores.accounts.openSession(documents.FSirano));
        const DataTable statement = stores.documents.statement(documents.FCARINO);
        for (std::size_t r = 0; r < statement.rowCount(); ++r) {
            const auto id = std::int32_t(statement.integer(r, statement.requireColumn("IDNO")));
            const std::string &kind = statement.text(r, statement.requireColumn("TURADI"));
            if (kind == "Satış Faturası" && !m_invoice)
                m_invoice = id;
            if (kind == "Tahsilat" && !m_collection)
                m_collection = id;
            if (kind == "Tahsilat" && !m_cardPayment &&
                stores.documents.cardSerial(documents.FCARINO, id))
                m_cardPayment = id;
        }
        QVERIFY(m_invoice && m_collection && m_cardPayment);
    }

    void init() {
        m_proxy->passAll();
        m_told.clear();
    }

    void stalledLoad_data() {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("escape"); // pressed while the call hangs
        const struct {
            const char *name;
            Window window;
            const char *method;
        } windows[] = {
            {"order detail, lines", OrderDetail, "SiparisAyrintisi2"},
            {"order detail, footer", OrderDetail, "SiparisAytintisiDip"},
            {"invoice", Invoice, "FaturaAltGetir"},
            {"collection", Collection, "Tahsilat"},
            {"order movements", Movements, "TumSiparislerVer"},
            {"balances", Balances, "BakiyelerVer2"},
        };
        for (const auto &w : windows) {
            QTest::addRow("%s, closed while it hangs", w.name) << int(w.window) << w.method << true;
            QTest::addRow("%s, the answer lost", w.name) << int(w.window) << w.method << false;
        }
    }
    void stalledLoad() {
        QFETCH(int, window);
        QFETCH(QString, method);
        QFETCH(bool, escape);
        const int before = m_proxy->requests(method.toStdString());
        m_proxy->spoil(method.toStdString(), stalled());
        bool escaped = false;
        QTimer user;
        user.setSingleShot(true);
        connect(&user, &QTimer::timeout, this, [&] {
            if (auto *shown = QApplication::activeModalWidget()) {
                QTest::keyClick(shown, Qt::Key_Escape);
                escaped = true;
            }
        });
        if (escape)
            user.start(500);
        // Whatever goes wrong, the test goes on: an open window is closed after 10 s.
        const test::OverdueWindowGuard overdue;

        LoopWatch watch;
        QElapsedTimer clock;
        clock.start();
        open(Window(window));
        const qint64 openFor = clock.elapsed();
        QVERIFY(!overdue.fired());
        QVERIFY(m_proxy->requests(method.toStdString()) > before);
        if (escape) {
            QVERIFY(escaped);
            QVERIFY2(openFor < kStall.count(), qPrintable(QString::number(openFor)));
            // The stalled answer comes after its window is gone: dropped, nothing told.
            QTest::qWait(2 * int(kStall.count()) + 500);
            QCOMPARE(m_told, QStringList());
        } else {
            QVERIFY2(openFor >= kStall.count() - 100, qPrintable(QString::number(openFor)));
            QCOMPARE(m_told, QStringList{kNoValidAnswer});
        }
        QVERIFY2(watch.longest() < 200, qPrintable(QString::number(watch.longest())));
    }

    // "PDF Al" downloads the receipt in the background: a download that hangs holds neither
    // the window nor its closing, and the late receipt is neither saved nor told.
    void stalledReceiptDownload() {
        test::PageSurroundings &documents = *m_documentsSide;
        auto window = std::make_unique<CollectionWindow>(documents.calls);
        window->load(m_cardPayment);
        window->show();
        QTRY_VERIFY(!test::stillLoading(window.get()));
        QVERIFY(!window->pdfButton()->isHidden());
        const int before = m_proxy->requests("SAnalPosPdfVer");
        m_proxy->spoil("SAnalPosPdfVer", stalled());
        LoopWatch watch;
        window->pdfButton()->click();
        QVERIFY(!window->pdfButton()->isEnabled()); // no second download meanwhile
        QTRY_VERIFY(m_proxy->requests("SAnalPosPdfVer") > before);
        QVERIFY(test::stillLoading(window.get()));
        window.reset(); // closed while the download hangs
        QTest::qWait(2 * int(kStall.count()) + 500);
        QCOMPARE(m_told, QStringList());
        QVERIFY2(watch.longest() < 200, qPrintable(QString::number(watch.longest())));
    }

    // The balances view asks for the focused line's order footer in the background: a footer
    // that hangs holds neither the list nor its removal.
    void stalledFooterOfTheFocusedLine() {
        test::PageSurroundings &d = *m_dealerSide;
        auto view = std::make_unique<BalancesView>(d.calls, d.session, d.session.FCARINO,
                                                   BalancesView::Opening::Tab);
        view->resize(1200, 700);
        view->show();
        const int before = m_proxy->requests("SiparisAytintisiDip");
        m_proxy->spoil("SiparisAytintisiDip", stalled());
        QSignalSpy loaded(view.get(), &BalancesView::loaded);
        LoopWatch watch;
        view->reload();
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().first().toBool());
        QVERIFY(view->grid()->selectSourceRow(view->table()->rowCount() - 1));
        QTRY_VERIFY(m_proxy->requests("SiparisAytintisiDip") > before);
        QTest::qWait(300);
        view.reset(); // gone while its footer call hangs
        QTest::qWait(2 * int(kStall.count()) + 500);
        QCOMPARE(m_told, QStringList());
        QVERIFY2(watch.longest() < 200, qPrintable(QString::number(watch.longest())));
    }
};

QTEST_MAIN(WindowStallsTest)
#include "windowstalls_test.moc"
