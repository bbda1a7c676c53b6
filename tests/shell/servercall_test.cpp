// The one server-call helper: a call on the main connection or a copy, the connection closed
// afterwards whatever happened, the token carried, and each failure told the way the pages tell
// it (the common text for an unreachable server, the error's own text for a failed call), or
// not at all when the caller asks; a background call hands its typed result to the UI part.

#include "shell/messagedialog.h"
#include "shell/servercall.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"

#include <QTcpServer>
#include <QThread>
#include <QtTest>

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
    void aCallAnswersAndLeavesTheConnectionClosed() {
        Client client(m_server.port());
        test::MessageBoxAnswerer answerer;
        const auto onMain = client.calls.onMain(echo);
        QVERIFY(onMain);
        QCOMPARE(*onMain, std::string("yankı"));
        QVERIFY(!client.connection.connected());
        const auto onCopy = client.calls.onCopy(echo);
        QCOMPARE(*onCopy, std::string("yankı"));
        QVERIFY(!client.connection.connected());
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
        const auto done = client.calls.onMain([](TServerMethods1Client &c) { c.EchoString("x"); });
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
        const auto failed =
            client.calls.onMain(reverse, shown ? OnFailure::Show : OnFailure::Quiet);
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
        const auto quiet = client.calls.onCopy(echo, OnFailure::Quiet);
        QVERIFY(quiet.isUnreachable());
        QVERIFY(!quiet.error());
        QVERIFY(answerer.texts().isEmpty());
        const auto shown = client.calls.onMain(echo);
        QVERIFY(shown.isUnreachable());
        QTRY_COMPARE(answerer.texts(), QStringList{kCannotConnect});
        QCOMPARE(answerer.seen().first().caption, QStringLiteral("Hata"));
        QVERIFY(client.errors.isEmpty());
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
