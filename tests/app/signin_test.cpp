// The real sign-in dialog and main window against a real appserver on loopback with a fresh
// demo database: a wrong password, an inactive account, a dealer of kind 3 and one of kind 4,
// and the exit question answered "Hayır" and then "Evet".

#include "core/settingsfile.h"
#include "core/workstation.h"
#include "shell/signindialog.h"
#include "app/mainwindow.h"
#include "shell/termination.h"
#include "appserver/appserver.h"
#include "appserver/store/stores.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "widgets/datagrid.h"
#include "support/messagebox_answerer.h"
#include "support/faultproxy.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "support/testserver.h"
#include "widgets/busyindicator.h"
#include "widgets/pagetabs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace varnel;

namespace {

// A loopback port nobody listens on.
unsigned short closedPort() {
    // QTcpServer::listen with no port lets the system pick a free loopback port; the probe closes
    // its listener when it goes out of scope at the return, so connections to the returned port
    // are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Fills the sign-in dialog once it is up and presses "Giriş"; after a failed attempt (retry
// state) presses "Vazgeç".
class SignInDriver : public QObject {
public:
    // The 20 ms timer fires from whatever event loop is running, including the sign-in dialog's
    // own modal loop inside MainWindow::start, so the driver must exist before start() is called
    // and live until it returns.
    SignInDriver(QString name, QString password) : m_name(name), m_password(password) {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &SignInDriver::look);
        m_timer.start();
    }
    // Read by the caller only after start() returns; it stays false if the dialog never came back
    // to the retry state.
    bool cancelledAfterRetry = false;
    // Seen while the attempt ran: the busy image shown and the boxes taking no input.
    bool busySeen = false;
    // Seen in the retry state: the busy image gone and the boxes taking input again.
    bool idleAfter = false;

private:
    // Does nothing until a SignInDialog is the active modal widget. The first tick that finds one
    // fills both boxes and presses sign-in, and m_pressed keeps it from pressing twice. After
    // that, an enabled button reading "Giriş!" is taken as the retry state: the idle checks are
    // recorded and cancel is pressed. A disabled button means the attempt is still running, so the
    // busy checks are made instead.
    void look() {
        auto *dialog = qobject_cast<SignInDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        const auto *busy = dialog->findChild<BusyIndicator *>();
        if (!m_pressed) {
            dialog->nameBox()->setText(m_name);
            dialog->passwordBox()->setText(m_password);
            dialog->signInButton()->click();
            m_pressed = true;
        } else if (dialog->signInButton()->isEnabled() &&
                   dialog->signInButton()->text() == QStringLiteral("Giriş!")) {
            cancelledAfterRetry = true;
            // Taken just before the cancel click, so it describes the retry state and not the
            // dialog after cancelling.
            idleAfter = !busy->running() && dialog->nameBox()->isEnabled() &&
                        dialog->passwordBox()->isEnabled();
            dialog->cancelButton()->click();
        } else if (!dialog->signInButton()->isEnabled()) {
            // The or-ing latches one sighting across ticks; all four signs must hold on the same
            // tick for it to count.
            busySeen = busySeen || (busy->running() && !dialog->nameBox()->isEnabled() &&
                                    !dialog->passwordBox()->isEnabled() &&
                                    dialog->cursor().shape() == Qt::BusyCursor);
        }
    }
    QString m_name, m_password;
    bool m_pressed = false;
    // Owned by the driver, so polling stops as soon as the driver is destroyed.
    QTimer m_timer;
};

} // namespace

// Every test function shares one demo database, one real server and one AppContext built in
// initTestCase. Termination goes through a hook that only counts, so the tests compare the count
// before and after an action instead of expecting a fixed value.
class SignInTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Opened on the same database the server uses, so workstation registrations made here are what
    // the server sees at sign-in.
    std::unique_ptr<store::Stores> m_store;
    std::unique_ptr<appserver::AppServer> m_server;
    // Empty until initTestCase, because the context needs the ports of the server started there.
    std::optional<AppContext> m_app;
    int m_terminations = 0;

    // Binds this context's computer id to `user` in the shared store; each test calls it first so
    // the sign-in meets the account that test expects.
    void registerFor(const char *user) {
        m_store->accounts.registerWorkstation(m_app->workstation.computerId.toStdString(), user);
    }

    // Runs the whole start-up; true when the window is up.
    bool start(MainWindow &window, const QString &name, const QString &password,
               bool *cancelled = nullptr) {
        // Built before start() so its timer is already polling when the modal dialog opens.
        SignInDriver driver(name, password);
        const bool up = window.start();
        // Copied only after start() has returned, when the driver has finished acting.
        if (cancelled)
            *cancelled = driver.cancelledAfterRetry;
        return up;
    }

    // A server of the test's making that answers every call with `answer`.
    static std::unique_ptr<test::ScriptedServer> answering(std::string answer) {
        // The lambda captures `answer` by value, so the text stays valid for the scripted server's
        // whole life, not only for this call.
        return std::make_unique<test::ScriptedServer>(
            [answer](const std::string &) { return answer; });
    }

private slots:
    void initTestCase() {
        // Test mode sends QStandardPaths locations to test-only folders, so the settings removed
        // and written here are not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        // Starts without a remembered sign-in, so the check that a wrong password is not stored
        // cannot be satisfied or spoiled by an earlier run.
        QDir(settingsFolder()).removeRecursively();
        const std::string db = (m_folder.path() + "/demo.db").toStdString();
        store::createDemoDatabase(db, 300, 1);
        m_store = store::openStores(db);
        m_server = test::startTestServer(db);
        m_app = test::loopbackContext(m_server->port(), m_server->webPort());
        // Ending the program only bumps the counter, so the process survives both a cancelled
        // sign-in and an "Evet" exit.
        setTerminationHookForTests([this] { ++m_terminations; });
    }

    // Stops the shared server once, after the last test function.
    void cleanupTestCase() { m_server->stop(); }

    void wrongPasswordIsRefusedAndNotRemembered() {
        registerFor("BAYI");
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        bool cancelled = false;
        // The counter is shared by all test functions, so only the difference from this point is
        // checked.
        const int before = m_terminations;
        // Both must hold: start() reports no window, and the driver reached the retry state and
        // cancelled.
        QVERIFY(!start(window, "BAYI", "YANLIS", &cancelled));
        QVERIFY(cancelled);
        // Exactly one termination: the cancel after the refusal ends the program through the hook.
        QCOMPARE(m_terminations, before + 1);
        QCOMPARE(answerer.texts(),
                 QStringList{"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"});
        QCOMPARE(answerer.seen().first().caption, QStringLiteral("Uyarı"));
        // The helper reads the remembered sign-in from the same settings folder that initTestCase
        // emptied.
        QVERIFY(!readRememberedSignIn(settingsFolder()).has_value()); // a wrong password is never stored
    }

    // The same message as for a wrong password, yet unlike that case the name and password are
    // written to the remembered sign-in.
    void inactiveAccountIsRefusedButRemembered() {
        registerFor("PASIF");
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(!start(window, "PASIF", "1234"));
        QCOMPARE(answerer.texts(),
                 QStringList{"Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !"});
        const auto remembered = readRememberedSignIn(settingsFolder());
        QVERIFY(remembered.has_value());
        QCOMPARE(remembered->name, QStringLiteral("PASIF"));
        QCOMPARE(remembered->password, QStringLiteral("1234"));
    }

    // A sign-in whose answer is lost, cut or unreadable is told in the program's Turkish texts
    // (the detail goes to the failure log); while it runs the busy image and cursor show and
    // the boxes take no input, and afterwards they take it again.
    void failuresAreToldInTurkish() {
        // Every case uses the BAYI account, which is valid, so each failure comes only from the
        // spoiled or missing answer.
        registerFor("BAYI");
        using Fault = test::FaultProxy::Fault;
        const QString failed = QStringLiteral("Bağlantı Kurulamadı !");
        // Each case picks one route: a method name spoils that call on the proxy in front of the
        // real server, a non-empty `scripted` sends the window to a scripted server, and neither
        // sends it to a closed port.
        const struct {
            const char *name;
            const char *method; // spoiled by the proxy in front of the real server
            test::FaultProxy::Rule rule;
            std::string scripted; // else every call is answered with these bytes
            QStringList told;
        } cases[] = {
            {"sign-in answer dropped", "OturumAc", {Fault::DropAnswer}, {},
             {kNoValidAnswer, failed}},
            {"sign-in answer held, then cut", "OturumAc", {Fault::Stall}, {},
             {kNoValidAnswer, failed}},
            // The token, the answer's first slot, one character too long.
            {"session token malformed", "OturumAc",
             {Fault::Rewrite, "{\"result\":[\"", "{\"result\":[\"0"}, {},
             {kNoValidAnswer, failed}},
            {"workstation answer dropped", "BuyukGetir", {Fault::DropAnswer}, {},
             {kNoValidAnswer, failed}},
            {"HTML 500", "", {},
             test::ScriptedServer::http("<html>Internal Server Error</html>", 500),
             {kNoValidAnswer, failed}},
            {"server cannot be reached", "", {}, {}, {failed}},
        };
        // Each case clears the remembered sign-in and builds its own proxy, scripted server,
        // window and driver, so no state carries over between cases.
        for (const auto &c : cases) {
            const QByteArray name(c.name);
            QDir(settingsFolder()).removeRecursively();
            test::FaultProxy proxy(m_server->port(), std::chrono::milliseconds(600));
            // An empty method name has a null first character, so the HTML 500 and unreachable
            // cases spoil nothing on the proxy.
            if (*c.method)
                proxy.spoil(c.method, c.rule);
            // The scripted server is started for every case, even when the port chosen below is
            // not its own.
            const auto scripted = answering(c.scripted);
            // Traced for the last two cases: "HTML 500" has bytes in `scripted`, so the scripted
            // server's port is used; "server cannot be reached" has neither bytes nor a method, so
            // closedPort() is used.
            unsigned short port = proxy.port();
            if (!c.scripted.empty())
                port = scripted->port();
            else if (!*c.method)
                port = closedPort();
            AppContext app = test::loopbackContext(port, m_server->webPort());
            test::MessageBoxAnswerer answerer;
            MainWindow window(app);
            SignInDriver driver("BAYI", "1234");
            // The case name is the failure text, so a failing row names itself.
            QVERIFY2(!window.start(), name);
            QVERIFY2(driver.cancelledAfterRetry, name);
            // The texts must match in order: an unreachable server shows only the connection text,
            // while every other case first shows kNoValidAnswer.
            QVERIFY2(answerer.texts() == c.told,
                     name + ": " + answerer.texts().join(" | ").toUtf8());
            // Each message box in these cases must carry the "Hata" caption.
            for (const test::SeenMessage &message : answerer.seen())
                QVERIFY2(message.caption == QStringLiteral("Hata"), name);
            QVERIFY2(driver.idleAfter, name);
            // The busy state is required only for Stall, where the answer is held back, so the
            // attempt stays running long enough for a 20 ms poll to see it.
            if (c.rule.fault == Fault::Stall)
                QVERIFY2(driver.busySeen, name);
        }
    }

    void dealerOfKind3SeesTheWholeWindowWithoutReports() {
        registerFor("BAYI");
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(start(window, "BAYI", "1234"));
        // Shown explicitly, so the close() calls below act on a visible window.
        window.show();
        QCOMPARE(window.session().FMusteriTipi, 3);
        QCOMPARE(window.session().FDisip, std::string("127.0.0.1"));
        QCOMPARE(window.session().FBILGISAYARID, m_app->workstation.computerId.toStdString());
        PageTabs *tabs = window.pages();
        // A kind 3 dealer gets all nine tabs, in this order, with none hidden.
        QCOMPARE(tabs->count(), 9);
        const QStringList captions = {"Stok Listesi", "Sepet", "Önceki Siparişler",
                                      "Cari Ekstre", "Yeni Stoklar", "Kampanyalı Stoklar",
                                      "Duyurular", "Bakiyeler", "Sanal Pos"};
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(tabs->tabText(i), captions[i]);
            QVERIFY(tabs->isTabVisible(i));
        }
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(!window.reportsAction()->isVisible());
        QVERIFY(window.otherCustomerButton()->isHidden());
        // A column can be offered for the user to choose without being shown; these checks
        // separate the two flags.
        QVERIFY(findColumn(window.page<StockListPage>()->grid()->columns(), "KAMPFIYAT")->offered);
        QVERIFY(!findColumn(window.page<StockListPage>()->grid()->columns(), "KALAN")->shown);
        // The basket has no status column for this kind, and no stock quantities.
        const GridColumns &basket = window.page<BasketPage>()->grid()->columns();
        QVERIFY(!findColumn(basket, "DURUM")->shown && !findColumn(basket, "DURUM")->offered);
        QVERIFY(!findColumn(basket, "KALAN")->shown);
        QVERIFY(findColumn(basket, "SEC")->shown && !findColumn(basket, "SEC")->offered);
        auto *user = window.findChild<QLabel *>("kullanicilbl");
        // QTRY_COMPARE waits, since the label is not required to be filled when start() returns.
        QTRY_COMPARE(user->text(), QStringLiteral("BAYI"));
        QCOMPARE(window.findChild<QLabel *>("saticilbl")->text(),
                 QStringLiteral("AHMET YILMAZ Telefonu: ") +
                     QString::fromStdString(window.session().FSaticiTelefon) +
                     QStringLiteral(" email: ") +
                     QString::fromStdString(window.session().FSaticiMail));
        // A successful sign-in must raise no message box at all.
        QVERIFY(answerer.seen().isEmpty());

        // The exit question: "Hayır" keeps the window, "Evet" ends the program.
        const int before = m_terminations;
        // answerWith sets the button pressed on the next message box, here the exit question
        // raised by close().
        answerer.answerWith({"Hayır"});
        window.close();
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().last().text, QStringLiteral("Programdan Çıkmak İstiyor musunuz ?"));
        QCOMPARE(answerer.seen().last().caption, QStringLiteral("Soru"));
        // "Evet" is the focused button, even though "Hayır" is what the test presses.
        QCOMPARE(answerer.seen().last().focused, QStringLiteral("Evet"));
        // "Hayır" leaves the window open and ends nothing.
        QVERIFY(window.isVisible());
        QCOMPARE(m_terminations, before);
        answerer.answerWith({"Evet"});
        // The same question answered "Evet" ends the program through the hook exactly once.
        window.close();
        QCOMPARE(m_terminations, before + 1);
    }

    // For kind 4, the campaigns tab and the campaign price are hidden while new items stay, and
    // the basket shows its status column, unlike for kind 3.
    void dealerOfKind4SeesNoCampaigns() {
        registerFor("BAYI4");
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(start(window, "BAYI4", "1234"));
        QCOMPARE(window.session().FMusteriTipi, 4);
        PageTabs *tabs = window.pages();
        // Tabs are found through their page objects, so the check does not depend on the tab
        // order.
        QVERIFY(!tabs->isTabVisible(tabs->indexOf(window.page("campaignsPage"))));
        QVERIFY(tabs->isTabVisible(tabs->indexOf(window.page("newItemsPage"))));
        QVERIFY(!findColumn(window.page<StockListPage>()->grid()->columns(), "KAMPFIYAT")->shown);
        QVERIFY(!findColumn(window.page<StockListPage>()->grid()->columns(), "K")->offered);
        QVERIFY(!window.reportsAction()->isVisible());
        QVERIFY(findColumn(window.page<BasketPage>()->grid()->columns(), "DURUM")->shown);
    }

    // A salesperson gets the reports action, the other-customer button and the stock quantity
    // columns that the kind 3 dealer lacks.
    void salespersonSeesReportsAndQuantities() {
        registerFor("SATICI");
        test::MessageBoxAnswerer answerer;
        MainWindow window(*m_app);
        QVERIFY(start(window, "SATICI", "1234"));
        QVERIFY(window.reportsAction()->isVisible());
        QVERIFY(!window.otherCustomerButton()->isHidden());
        for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
            QVERIFY(findColumn(window.page<StockListPage>()->grid()->columns(), field)->shown);
        const GridColumns &basket = window.page<BasketPage>()->grid()->columns();
        QVERIFY(findColumn(basket, "KALAN")->shown && findColumn(basket, "KALAN")->offered);
        QVERIFY(findColumn(basket, "DURUM")->shown);
    }
};

QTEST_MAIN(SignInTest)
#include "signin_test.moc"
