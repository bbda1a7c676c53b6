// The page table drives the main window: every page of a signed-in window opens for each user
// kind, and the kinds see what they may; and one process runs two windows against two servers,
// each window with its own application context.

#include "app/mainwindow.h"
#include "app/pagetable.h"
#include "appserver/store/stores.h"
#include "ordering/basket.h"
#include "ordering/basketpage.h"
#include "shell/page.h"
#include "shell/termination.h"
#include "support/clientsession.h"
#include "support/messagebox_answerer.h"
#include "support/testserver.h"
#include "widgets/pagetabs.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;

class PagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    std::string makeDemo(const char *name, int seed) {
        const std::string db = (m_folder.path() + "/" + name).toStdString();
        store::createDemoDatabase(db, 300, seed);
        return db;
    }

    // Puts one line of part `part` into the demo dealer BAYI's basket in `db`.
    static void putLine(const std::string &db, int part) {
        auto stores = store::openStores(db);
        const TSonucBilgisi dealer = stores->accounts.workstationAccount("DEMO-BAYI").value().session;
        store::BasketLineValues line;
        line.quantity = 1;
        line.unitPrice = 10;
        line.vatRate = 20;
        line.placedBy = dealer.FSirano;
        QVERIFY(stores->basket.add(dealer.FCARINO, part, "", "", line, 0));
    }

    // Makes "Sepet" current, as a click on the tab does, which loads the basket.
    static void showBasket(MainWindow &window) {
        window.pages()->setCurrentWidget(window.page(QStringLiteral("basketPage")));
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        setTerminationHookForTests([] {});
    }

    void everyPageOpensForEachUserKind_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("kind");
        QTest::newRow("salesperson, kind 1") << "SATICI" << 1;
        QTest::newRow("salesperson, kind 2") << "SATICI2" << 2;
        QTest::newRow("dealer, kind 3") << "BAYI" << 3;
        QTest::newRow("dealer, kind 4") << "BAYI4" << 4;
    }
    void everyPageOpensForEachUserKind() {
        QFETCH(QString, user);
        QFETCH(int, kind);
        const std::string db = makeDemo(qPrintable(QStringLiteral("kind%1.db").arg(kind)), 1);
        const auto server = test::startTestServer(db);
        QStringList errors;
        const AppContext app = test::clientFor(*server, db, user.toUtf8().constData(), &errors);
        test::MessageBoxAnswerer answerer;
        MainWindow window(app);
        QVERIFY(test::signIn(window, user.toUtf8().constData()));
        QCOMPARE(window.session().FMusteriTipi, kind);
        window.resize(1024, 700);
        window.show();

        PageTabs *tabs = window.pages();
        const auto rows = pageTable();
        QCOMPARE(std::size_t(tabs->count()), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const PageRow &row = rows[i];
            Page *page = window.page(QString::fromLatin1(row.name));
            QVERIFY2(page, row.name);
            QCOMPARE(tabs->widget(int(i)), page);
            const bool offered = row.hiddenFromKind != kind;
            QCOMPARE(tabs->isTabVisible(int(i)), offered);
            if (!offered)
                continue;
            tabs->setCurrentIndex(int(i));
            QCOMPARE(tabs->currentWidget(), page);
            QVERIFY(tabs->tabText(int(i)).endsWith(QString::fromUtf8(row.caption)));
            if (row.busyImage)
                QVERIFY(window.busyImage(QString::fromLatin1(row.busyImage)));
        }
        // The basket page's load has run for this kind: its caption counts the lines.
        QTRY_VERIFY(tabs->tabText(1).endsWith(QStringLiteral("=Sepet")));
        window.resize(1600, 900);
        QTest::qWait(50);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
        window.hide();
        server->stop();
    }

    // Two servers with two stores, two windows with two contexts, one process: each window
    // reads its own server's basket, and a line added through one reaches only that server.
    void twoWindowsTalkToTwoServers() {
        const std::string dbA = makeDemo("a.db", 1);
        const std::string dbB = makeDemo("b.db", 2);
        putLine(dbA, 1);
        putLine(dbA, 2);
        putLine(dbB, 3);
        const auto serverA = test::startTestServer(dbA);
        const auto serverB = test::startTestServer(dbB);
        const AppContext appA = test::clientFor(*serverA, dbA);
        const AppContext appB = test::clientFor(*serverB, dbB);
        QVERIFY(appA.configuration.serverPort != appB.configuration.serverPort);

        test::MessageBoxAnswerer answerer;
        MainWindow windowA(appA);
        QVERIFY(test::signIn(windowA));
        MainWindow windowB(appB);
        QVERIFY(test::signIn(windowB));
        showBasket(windowA);
        showBasket(windowB);
        QTRY_COMPARE(windowA.pages()->tabText(1), QStringLiteral("2=Sepet"));
        QTRY_COMPARE(windowB.pages()->tabText(1), QStringLiteral("1=Sepet"));

        putLine(dbB, 4);
        QVERIFY(windowB.page<BasketPage>()->basket().reload());
        QVERIFY(windowA.page<BasketPage>()->basket().reload());
        QCOMPARE(windowA.pages()->tabText(1), QStringLiteral("2=Sepet"));
        QCOMPARE(windowB.pages()->tabText(1), QStringLiteral("2=Sepet"));
        QCOMPARE(windowB.page<BasketPage>()->basket().lineOf(4).has_value(), true);
        QCOMPARE(windowA.page<BasketPage>()->basket().lineOf(4).has_value(), false);
        QVERIFY2(answerer.texts().isEmpty(), qPrintable(answerer.texts().join(" | ")));
    }
};

QTEST_MAIN(PagesTest)
#include "pages_test.moc"
