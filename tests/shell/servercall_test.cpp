// The one server-call helper: a call on the main connection or a copy, the connection closed
// afterwards whatever happened, the token carried, and each failure told the way the pages tell
// it (the common text for an unreachable server, the error's own text for a failed call), or
// not at all when the caller asks; a background call hands its typed result to the UI part.

#include "shell/messagedialog.h"
#include "shell/servercall.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"

#include "core/workstation.h"
#include "server/errors.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <mutex>

using namespace varnel;
using test::ScriptedServer;

namespace {

const char kToken[] = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

// A loopback port nobody listens on.
unsigned short closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class ServerCallTest : public QObject {
    Q_OBJECT

    std::mutex m_mutex;
    QStringList m_authorizations; // guarded by m_mutex
    ScriptedServer m_server{[this](const ScriptedServer::Request &r) {
        {
            std::lock_guard lock(m_mutex);
            m_authorizations << QString::fromStdString(r.header("Authorization").value_or(""));
        }
        if (r.target().ends_with("/EchoString"))
            return ScriptedServer::http(R"({"result":["yankı"]})");
        if (r.target().ends_with("/SiparisKaydet"))
            return ScriptedServer::http(R"({"result":[2]})");
        if (r.target().ends_with("/SepetHepsiniSil"))
            return ScriptedServer::http(R"({"result":[2]})");
        if (r.target().ends_with("/TeslimVer"))
            return ScriptedServer::http(
                R"({"result":[{"columns":[["ID","string"],["ADI","string"]],"rows":1,"data":[["1"],["Gel Al"]]}]})");
        if (r.target().ends_with("/KargoVer"))
            return std::string(); // the answer is lost
        return ScriptedServer::http(R"({"error":"Sunucuda bir hata oluştu"})", 500);
    }};

    struct Client {
        QStringList errors;
        AppContext app;
        ServerConnection connection;
        ServerCalls calls{connection, app};

        explicit Client(unsigned short port) : app(test::loopbackContext(port, port, &errors)) {
            connection.setParam("HostName", "127.0.0.1");
            connection.setParam("Port", std::to_string(port));
            connection.setToken(kToken);
        }
    };

    static std::string echo(TServerMethods1Client &client) { return client.EchoString("x"); }
    static std::string reverse(TServerMethods1Client &client) { return client.ReverseString("x"); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); } // the log stays out of ~

    void aCallAnswersAndLeavesTheConnectionClosed() {
        Client client(m_server.port());
        test::MessageBoxAnswerer answerer;
        for (int call = 0; call < 2; ++call) {
            const auto answer = client.calls.whileBusy({}, echo);
            QVERIFY(answer);
            QCOMPARE(*answer, std::string("yankı"));
            QVERIFY(!client.connection.connected());
        }
        {
            std::lock_guard lock(m_mutex);
            QCOMPARE(m_authorizations.last(), QStringLiteral("Bearer ") + kToken);
        }
        QVERIFY(answerer.texts().isEmpty());
        QVERIFY(client.errors.isEmpty());
    }

    // A method that answers nothing still gives a result that says it went through.
    void aCallWithoutValueSaysItWentThrough() {
        Client client(m_server.port());
        const auto done = client.calls.whileBusy({}, [](TServerMethods1Client &c) { c.EchoString("x"); });
        QVERIFY(done);
    }

    void aFailedCallIsToldOnceWithTheServersText_data() {
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << true;
        QTest::newRow("quiet") << false;
    }
    void aFailedCallIsToldOnceWithTheServersText() {
        QFETCH(bool, shown);
        Client client(m_server.port());
        test::MessageBoxAnswerer answerer;
        const auto failed = client.calls.whileBusy({}, reverse);
        if (shown)
            client.calls.report(failed);
        QVERIFY(!failed);
        QVERIFY(!failed.isUnreachable());
        QVERIFY(failed.error());
        QVERIFY(!client.connection.connected());
        QCOMPARE(client.errors.size(), shown ? 1 : 0);
        if (shown)
            QVERIFY(client.errors.first().contains(QStringLiteral("Sunucuda bir hata oluştu")));
        QVERIFY(answerer.texts().isEmpty());
    }

    // The connection gives up after its eleven attempts (5.5 s): nothing was sent, and the
    // common text is said once, or not at all when the caller tells the user itself.
    void anUnreachableServerIsToldWithTheCommonText() {
        Client client(closedPort());
        test::MessageBoxAnswerer answerer;
        const auto unreachable = client.calls.whileBusy({}, echo);
        QVERIFY(unreachable.isUnreachable());
        QVERIFY(!unreachable.error());
        QVERIFY(answerer.texts().isEmpty());
        client.calls.report(unreachable);
        QTRY_COMPARE(answerer.texts(), QStringList{kCannotConnect});
        QCOMPARE(answerer.seen().first().caption, QStringLiteral("Hata"));
        QVERIFY(client.errors.isEmpty());
    }

    // Whatever went wrong under a call, the user reads the program's Turkish text or the
    // server's own message, never a developer's text; the detail is in the log of the user's
    // data folder. Each is an outcome the page cannot take for a refusal.
    void theUserReadsTurkishAndTheDetailIsLogged() {
        QFile::remove(settingsFolder() + QStringLiteral("/hata.log"));
        Client client(m_server.port());
        test::MessageBoxAnswerer answerer;
        using Call = std::function<CallResult<NoValue>(ServerCalls &)>;
        const struct {
            const char *name;
            Call call;
            QString told;
            const char *logged; // in the log, "" when nothing is
            bool unknown;       // the server may have acted
        } cases[] = {
            {"server's message", [](ServerCalls &c) { return c.whileBusy({}, [](TServerMethods1Client &s) { s.ReverseString("x"); }); },
             QStringLiteral("Sunucuda bir hata oluştu"), "", false},
            {"boolean answered as 2", [](ServerCalls &c) { return c.whileBusy({}, [](TServerMethods1Client &s) { s.SiparisKaydet(std::nullopt, 1, 1, 1, "", 1, 1); }); },
             kNoValidAnswer, "SiparisKaydet: expected true or false", true},
            {"0 or 1 answered as 2", [](ServerCalls &c) { return c.whileBusy({}, [](TServerMethods1Client &s) { zeroOrOne(s.SepetHepsiniSil(std::nullopt), "SepetHepsiniSil"); }); },
             kNoValidAnswer, "SepetHepsiniSil: expected 0 or 1, got 2", true},
            {"id column as text", [](ServerCalls &c) { return c.whileBusy({}, [](TServerMethods1Client &s) { expectColumnAt(s.TeslimVer(), 0, CellRead::Integer); }); },
             kNoValidAnswer, "column ID is string, expected an integer", true},
            {"answer lost", [](ServerCalls &c) { return c.whileBusy({}, [](TServerMethods1Client &s) { s.KargoVer(); }); },
             kNoValidAnswer, "end of stream", true},
        };
        for (const auto &c : cases) {
            const QByteArray name(c.name);
            client.errors.clear();
            const auto result = c.call(client.calls);
            QVERIFY2(result.error(), name);
            QCOMPARE(result.isOutcomeUnknown(), c.unknown);
            client.calls.report(result);
            QVERIFY2(client.errors == QStringList{c.told}, name + ": " + client.errors.join(" | ").toUtf8());
            QFile log(settingsFolder() + QStringLiteral("/hata.log"));
            const QString logged = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
            if (*c.logged)
                QVERIFY2(logged.contains(QString::fromUtf8(c.logged)), name + ": " + logged.toUtf8());
        }
        QVERIFY(answerer.texts().isEmpty());
    }

    // A busy call blocks the page while it runs, gives the answer afterwards and gives the page
    // back; a held answer ends at the action timeout, not at the connection's 120 s.
    void aBusyCallBlocksThePageUntilItsAnswer() {
        Client client(m_server.port());
        QWidget page;
        bool disabledMeanwhile = false;
        QTimer look;
        look.setInterval(1);
        connect(&look, &QTimer::timeout, this, [&] { disabledMeanwhile |= !page.isEnabled(); });
        look.start();
        const auto answer = client.calls.whileBusy({&page, nullptr}, [](TServerMethods1Client &s) {
            QThread::msleep(50);
            return s.EchoString("x");
        });
        QCOMPARE(*answer, std::string("yankı"));
        QVERIFY(disabledMeanwhile);
        QVERIFY(page.isEnabled());

        QTcpServer holding; // takes the connection and never answers
        QVERIFY(holding.listen(QHostAddress::LocalHost));
        Client held(holding.serverPort());
        held.calls.setActionTimeout(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        const auto timedOut = held.calls.whileBusy({&page, nullptr}, echo);
        QVERIFY(timedOut.isOutcomeUnknown());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(page.isEnabled());
    }

    // While a busy call runs nothing else in the window takes the user's input (another tab, the
    // search box, a shortcut, closing); a dialog of its own does; afterwards all of it does again.
    void aBusyCallBlocksTheWindowsInput() {
        Client client(m_server.port());
        QWidget window;
        auto *page = new QWidget(&window);
        auto *otherTab = new QPushButton(QStringLiteral("Sepet"), &window);
        auto *searchBox = new QLineEdit(&window);
        int clicks = 0;
        int shortcuts = 0;
        connect(otherTab, &QPushButton::clicked, this, [&] { ++clicks; });
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), &window);
        connect(shortcut, &QShortcut::activated, this, [&] { ++shortcuts; });
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {page, static_cast<QWidget *>(otherTab), static_cast<QWidget *>(searchBox)})
            layout->addWidget(w);
        QLineEdit dialogBox; // another window: a message or dialog the action shows
        dialogBox.show();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const auto tryEverything = [&] {
            QTest::mouseClick(otherTab, Qt::LeftButton);
            searchBox->setFocus();
            QTest::keyClicks(searchBox, "FREN");
            QTest::keyClick(searchBox, Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyClicks(&dialogBox, "ok");
        };
        bool closed = true;
        QTimer::singleShot(0, this, [&] {
            tryEverything();
            closed = window.close();
        });
        const auto answer = client.calls.whileBusy({page, nullptr}, [](TServerMethods1Client &s) {
            QThread::msleep(300);
            return s.EchoString("x");
        });
        QCOMPARE(*answer, std::string("yankı"));
        QCOMPARE(clicks, 0);
        QCOMPARE(searchBox->text(), QString());
        QCOMPARE(shortcuts, 0);
        QVERIFY(!closed);
        QVERIFY(window.isVisible());
        QCOMPARE(dialogBox.text(), QStringLiteral("ok"));

        tryEverything();
        QCOMPARE(clicks, 1);
        QCOMPARE(searchBox->text(), QStringLiteral("FREN"));
        QCOMPARE(shortcuts, 1);
    }

    // The call runs on a worker with a copy of the connection; its typed result reaches the
    // UI part on the UI thread; a failure is handed over too, untold.
    void aBackgroundCallHandsItsResultToTheUiPart() {
        Client client(m_server.port());
        QObject owner;
        QThread *callThread = nullptr;
        std::optional<std::string> answer;
        bool failedHandedOver = false;
        client.calls.inBackground(
            &owner,
            [&callThread](TServerMethods1Client &c) {
                callThread = QThread::currentThread();
                return c.EchoString("x");
            },
            [&](CallResult<std::string> result) {
                QCOMPARE(QThread::currentThread(), qApp->thread());
                answer = *result;
            });
        client.calls.inBackground(&owner, reverse, [&](const CallResult<std::string> &result) {
            failedHandedOver = !result && result.error();
        });
        QTRY_VERIFY(answer && failedHandedOver);
        QCOMPARE(*answer, std::string("yankı"));
        QVERIFY(callThread != qApp->thread());
        QVERIFY(client.errors.isEmpty());
        QVERIFY(!client.connection.connected());
    }
};

QTEST_MAIN(ServerCallTest)
#include "servercall_test.moc"
