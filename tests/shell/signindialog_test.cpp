// The sign-in dialog against a scripted server that answers the echo page, BuyukGetir and
// OturumAc: which calls it makes in which order, what the user sees, what is remembered and
// whether the main connection ends up carrying the session token.

#include "core/settingsfile.h"
#include "core/workstation.h"
#include "shell/signindialog.h"
#include "shell/termination.h"
#include "support/messagebox_answerer.h"
#include "server/connection.h"
#include "server/marshal.h"
#include "server/transferobjects.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"

#include <QDesktopServices>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

#include <boost/json/serialize.hpp>

#include <mutex>

using namespace varnel;
using test::ScriptedServer;

namespace {

// Accepted means the dialog closed with QDialog::Accepted. Retry means it is still open and ready
// for another try. Ended means it closed and the termination hook ran.
enum class Outcome { Accepted, Retry, Ended };

const char kToken[] = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
// The user-facing texts are compared literally with answerer.texts(), so any change to a character
// of the dialog's wording breaks these rows.
const char kWrong[] = "Kullanıcı Adı ve Şifre Hatalı Lütfen Tekrar Deneyiniz !";
const char kNoConnection[] = "Bağlantı Kurulamadı !";
const char kTooMany[] =
    "Çok fazla hatalı giriş denemesi, lütfen bir süre sonra tekrar deneyiniz.";

// The account the server has registered for this workstation, as BuyukGetir and OturumAc
// answer it (the password never comes back).
TSonucBilgisi account(int aktif, int version = 2, bool varmi = true) {
    // The registered account as the server would return it. FVarmi says the workstation is known,
    // and FVersion is the program version the server expects. FDisip and FBILGISAYARID hold
    // server-side values, which the accepted case checks are replaced by the client's own.
    TSonucBilgisi b;
    b.FADI = "BAYI";
    b.FAKTIF = aktif;
    b.FVersion = version;
    b.FVarmi = varmi;
    b.FMusteriTipi = 3;
    b.FCariAdi = "DEMO OTO";
    b.FBILGISAYARID = "SUNUCUNUN BILDIGI";
    b.FDisip = "10.9.9.9";
    return b;
}

// The record is serialised through marshal::toJson, so the scripted answer carries exactly the
// field names the client's parser reads.
QByteArray object(const TSonucBilgisi &b) {
    return QByteArray::fromStdString(boost::json::serialize(marshal::toJson(b)));
}

// The record is wrapped as the single element of "result" with an HTTP 200 frame, as a BuyukGetir
// answer.
QByteArray buyukGetir(const TSonucBilgisi &b) {
    return QByteArray::fromStdString(
        ScriptedServer::http("{\"result\":[" + object(b).toStdString() + "]}"));
}

// The answer's result is the pair [token, session]. The session is raw JSON, so a row can pass the
// literal null for a refused login.
QByteArray oturumAc(const std::string &token, const QByteArray &session) {
    return QByteArray::fromStdString(ScriptedServer::http(
        "{\"result\":[\"" + token + "\"," + session.toStdString() + "]}"));
}

// An active account whose FCARINO the accepted case later finds in a.session. For example,
// granted(4711) leads to the check FCARINO == 4711.
QByteArray granted(int cariNo) {
    TSonucBilgisi b = account(1);
    b.FCARINO = cariNo;
    return object(b);
}

} // namespace

// Declaring Outcome as a metatype lets QTest::addColumn<Outcome> and QFETCH carry it.
Q_DECLARE_METATYPE(Outcome)

class SignInDialogTest : public QObject {
    Q_OBJECT

    struct Call {
        // The last path segment of the request target, for example "OturumAc".
        QString method;
        QString body;
        // The Authorization header if one was sent. outcomes() requires it to be absent on every
        // sign-in call.
        std::optional<std::string> authorization;
    };

    // The server handler runs apart from the test slots, so every field marked as guarded is read
    // and written only while m_mutex is held.
    std::mutex m_mutex;
    QByteArray m_buyukGetir;                 // guarded by m_mutex
    QByteArray m_oturumAc;                   // guarded by m_mutex
    int m_oturumAcDelayMs = 0;               // guarded by m_mutex
    QList<Call> m_calls;                     // guarded by m_mutex
    ScriptedServer m_server{[this](const ScriptedServer::Request &r) { return answer(r); }};
    QList<QUrl> m_opened;
    // Counts the calls to the termination hook installed in initTestCase, so a row can check
    // whether the dialog ended the program.
    int m_terminations = 0;

    std::string answer(const ScriptedServer::Request &r) {
        const QString target = QString::fromStdString(r.target());
        if (target == "/ip.php")
            return ScriptedServer::http("127.0.0.1\n");
        const QString method = target.section('/', -1);
        // The reply and the delay are read under the lock, but the sleep happens after the lock is
        // released. This lets theProvedLoginIsRememberedNotTheBoxes poll calls() while OturumAc is
        // held back.
        int delay = 0;
        QByteArray reply;
        {
            std::lock_guard lock(m_mutex);
            m_calls.append({method, QString::fromStdString(r.body), r.header("Authorization")});
            reply = method == "BuyukGetir" ? m_buyukGetir
                    : method == "OturumAc" ? m_oturumAc
                                           : QByteArray();
            delay = method == "OturumAc" ? m_oturumAcDelayMs : 0;
        }
        if (delay)
            QThread::msleep(delay);
        // An empty scripted reply becomes a 404 error. For example, the unregistered row leaves
        // OturumAc empty, so a stray call would fail visibly.
        return reply.isEmpty() ? ScriptedServer::http(R"({"error":"unexpected call"})", 404)
                               : reply.toStdString();
    }

    // Returns a copy taken under the lock, so callers iterate without holding m_mutex.
    QList<Call> calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // The context points everything (methods, web site, echo page) at the scripted server.
    AppContext m_app = test::loopbackContext(m_server.port(), m_server.port());

    // Members are destroyed in reverse order, so the dialog goes first, then the ServerCalls and
    // the connection it refers to.
    struct Attempt {
        ServerConnection connection;
        TSonucBilgisi session;
        std::unique_ptr<ServerCalls> calls;
        std::unique_ptr<SignInDialog> dialog;
    };

    // Shows the dialog with the typed login and presses "Giriş"; returns once the dialog has
    // closed or is back in the retry state.
    void signIn(Attempt &a, const QString &name = "BAYI", const QString &password = "1234") {
        a.connection.setParam("Port", std::to_string(m_server.port()));
        // A 10 s call timeout lets a stuck call fail well inside the 20 s wait below.
        a.connection.setCallTimeout(std::chrono::seconds(10));
        a.calls = std::make_unique<ServerCalls>(a.connection, m_app);
        a.dialog = std::make_unique<SignInDialog>(*a.calls, a.connection, a.session);
        a.dialog->show();
        a.dialog->nameBox()->setText(name);
        a.dialog->passwordBox()->setText(password);
        a.dialog->signInButton()->click();
        QPushButton *button = a.dialog->signInButton();
        // The retry state is recognised by the sign-in button being enabled again with its
        // "Giriş!" caption.
        QTRY_VERIFY_WITH_TIMEOUT(!a.dialog->isVisible() ||
                                     (button->isEnabled() && button->text() == "Giriş!"),
                                 20000);
    }

public slots:
    // The request page opens in the user's browser; here it is only written down.
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // http URLs go to openUrl instead of a browser, so the Ended case can count the request
        // page it opens.
        QDesktopServices::setUrlHandler("http", this, "openUrl");
        // The hook only counts, so the test process keeps running when the dialog terminates.
        setTerminationHookForTests([this] { ++m_terminations; });
    }

    void cleanupTestCase() { QDesktopServices::unsetUrlHandler("http"); }

    void init() {
        // Removing the settings folder stops a login remembered by one row from showing up in the
        // next. Test mode keeps this folder apart from the user's real one.
        QDir(settingsFolder()).removeRecursively();
        std::lock_guard lock(m_mutex);
        m_calls.clear();
        // Only theProvedLoginIsRememberedNotTheBoxes sets a delay, so it is cleared for the tests
        // that follow.
        m_oturumAcDelayMs = 0;
        m_opened.clear();
    }

    void outcomes_data() {
        QTest::addColumn<QByteArray>("buyuk");
        QTest::addColumn<QByteArray>("oturum");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<QString>("token");

        const QByteArray registered = buyukGetir(account(1));
        const QStringList both = {"BuyukGetir", "OturumAc"};
        // Both calls are made, no box is shown, the login is remembered and the connection ends up
        // with kToken.
        QTest::newRow("right name and password")
            << registered << oturumAc(kToken, granted(4711)) << both << QStringList()
            << Outcome::Accepted << true << QString(kToken);
        // A null session with an empty token counts as a wrong name or password. The dialog stays
        // open and nothing is remembered.
        QTest::newRow("wrong name or password")
            << registered << oturumAc("", "null") << both << QStringList{kWrong}
            << Outcome::Retry << false << QString();
        // The session record is present but inactive. The user reads the same wrong-login text,
        // but the login is still remembered.
        QTest::newRow("inactive account")
            << registered << oturumAc("", object(account(0))) << both << QStringList{kWrong}
            << Outcome::Retry << true << QString();
        // The server's error text is shown first, then the common no-connection text.
        QTest::newRow("too many attempts")
            << registered
            << QByteArray::fromStdString(ScriptedServer::http(
                   std::string("{\"error\":\"") + kTooMany + "\"}", 429))
            << both << QStringList{kTooMany, kNoConnection} << Outcome::Retry << false
            << QString();
        // An active session that comes with an empty token is treated as an invalid answer and is
        // not accepted.
        QTest::newRow("active session without a token")
            << registered << oturumAc("", granted(4711)) << both
            << QStringList{kNoValidAnswer, kNoConnection}
            << Outcome::Retry << false << QString();
        // The JSON escapes become a real carriage return and line feed in the token. The dialog
        // rejects it, so it never reaches the connection.
        QTest::newRow("malformed token")
            << registered << oturumAc("abc\\r\\nX: 1", granted(4711)) << both
            << QStringList{kNoValidAnswer, kNoConnection}
            << Outcome::Retry << false << QString();
        // The update is offered before the password is proved, and the sign-in goes on.
        QTest::newRow("older program version")
            << buyukGetir(account(1, 1)) << oturumAc(kToken, granted(4711)) << both
            << QStringList{"Sunucu programın 1 sürümünü bekliyor; bu program sürüm 2."}
            << Outcome::Accepted << true << QString(kToken);
        // An unregistered workstation never gets as far as the password.
        QTest::newRow("unregistered workstation")
            << buyukGetir(account(0, 2, false)) << QByteArray() << QStringList{"BuyukGetir"}
            << QStringList() << Outcome::Ended << false << QString();
    }

    void outcomes() {
        QFETCH(QByteArray, buyuk);
        QFETCH(QByteArray, oturum);
        QFETCH(QStringList, methods);
        QFETCH(QStringList, messages);
        QFETCH(Outcome, outcome);
        QFETCH(bool, remembered);
        QFETCH(QString, token);
        {
            std::lock_guard lock(m_mutex);
            m_buyukGetir = buyuk;
            m_oturumAc = oturum;
        }
        test::MessageBoxAnswerer answerer;
        // The counter keeps growing across rows, so each row compares against its own starting
        // value.
        const int terminations = m_terminations;
        Attempt a;
        signIn(a);
        // If the QTRY in signIn failed, the dialog is in neither state, and the checks below would
        // only pile up more failures.
        if (QTest::currentTestFailed())
            return;

        const QList<Call> seen = calls();
        QStringList called;
        for (const Call &c : seen) {
            called << c.method;
            QVERIFY2(!c.authorization, "a sign-in call carried a token");
        }
        QCOMPARE(called, methods);
        // OturumAc sends the computer id, the name and the password as positional parameters,
        // followed by null.
        if (methods.contains("OturumAc"))
            QCOMPARE(seen.last().body,
                     QStringLiteral(R"({"_parameters":["%1","BAYI","1234",null]})")
                         .arg(m_app.workstation.computerId));
        QCOMPARE(answerer.texts(), messages);
        // The connection carries a token only after an accepted sign-in. Every other row expects
        // an empty one.
        QCOMPARE(QString::fromStdString(a.connection.token()), token);

        switch (outcome) {
        case Outcome::Accepted:
            QCOMPARE(a.dialog->result(), int(QDialog::Accepted));
            QCOMPARE(m_terminations, terminations);
            // The session is the one OturumAc answered; the workstation's fields are our own.
            QCOMPARE(a.session.FCARINO, 4711);
            QCOMPARE(a.session.FAKTIF, 1);
            // The workstation fields come from the local AppContext, not from the "SUNUCUNUN
            // BILDIGI" value the server returned.
            QCOMPARE(a.session.FBILGISAYARID, m_app.workstation.computerId.toStdString());
            QCOMPARE(a.session.FDisip, std::string("127.0.0.1"));
            QCOMPARE(a.session.FBilgiSayarAdi, computerName().toStdString());
            break;
        case Outcome::Retry:
            QVERIFY(a.dialog->isVisible());
            QCOMPARE(m_terminations, terminations);
            // On retry the name box has its text selected, so the user can type over it.
            QVERIFY(a.dialog->nameBox()->hasSelectedText());
            break;
        case Outcome::Ended:
            QVERIFY(!a.dialog->isVisible());
            QCOMPARE(m_terminations, terminations + 1);
            QCOMPARE(m_opened.size(), 1);
            // The Ended path opens the request form on the scripted web site, exactly once.
            QCOMPARE(m_opened.first().path(), QStringLiteral("/formmailgonder.aspx"));
            break;
        }

        // A remembered login exists only in the rows marked remembered, and when it does it holds
        // the typed BAYI/1234.
        const auto stored = readRememberedSignIn(settingsFolder());
        QCOMPARE(stored.has_value(), remembered);
        if (remembered) {
            QCOMPARE(stored->name, QStringLiteral("BAYI"));
            QCOMPARE(stored->password, QStringLiteral("1234"));
        }
    }

    // The boxes stay editable while the server checks; what gets remembered is what was proved.
    void theProvedLoginIsRememberedNotTheBoxes() {
        {
            std::lock_guard lock(m_mutex);
            m_buyukGetir = buyukGetir(account(1));
            m_oturumAc = oturumAc(kToken, granted(1));
            // Holding OturumAc back for 500 ms leaves time to edit the password box while the
            // check is still running.
            m_oturumAcDelayMs = 500;
        }
        test::MessageBoxAnswerer answerer;
        Attempt a;
        a.connection.setParam("Port", std::to_string(m_server.port()));
        a.calls = std::make_unique<ServerCalls>(a.connection, m_app);
        a.dialog = std::make_unique<SignInDialog>(*a.calls, a.connection, a.session);
        a.dialog->show();
        a.dialog->nameBox()->setText("BAYI");
        a.dialog->passwordBox()->setText("1234");
        a.dialog->signInButton()->click();
        // Two recorded calls mean BuyukGetir is done and OturumAc has reached the server.
        QTRY_VERIFY_WITH_TIMEOUT(calls().size() == 2, 20000); // OturumAc under way
        // Editing the box mid-call must not change what is stored. The stored password stays the
        // 1234 that was sent and proved.
        a.dialog->passwordBox()->setText("YANLIS");
        QTRY_VERIFY_WITH_TIMEOUT(!a.dialog->isVisible(), 20000);
        QCOMPARE(a.dialog->result(), int(QDialog::Accepted));
        const auto stored = readRememberedSignIn(settingsFolder());
        QVERIFY(stored.has_value());
        QCOMPARE(stored->password, QStringLiteral("1234"));
        // An accepted sign-in shows no message box at all.
        QVERIFY(answerer.seen().isEmpty());
    }
};

QTEST_MAIN(SignInDialogTest)
#include "signindialog_test.moc"
