// Every table the account windows read, as the real demo server answers it, with each column
// its reader declares removed or of the other kind: the reader refuses the answer, and the
// window does not open on it but tells the user.

#include "account/accountreads.h"
#include "account/orderdetailwindow.h"
#include "appserver/store/stores.h"
#include "server/errors.h"
#include "server/servermethods1client.h"
#include "shell/datedialog.h"
#include "shell/servercall.h"
#include "support/demoorder.h"
#include "support/pagefixture.h"
#include "support/reshapingproxy.h"
#include "support/windowloads.h"
#include "support/testserver.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <map>
#include <optional>

using namespace varnel;
using Change = test::ReshapingProxy::Change;

namespace {

// How the test reads one method's answer: as whom, and through which reader; the row count of
// the table the method answered.
struct Reading {
    // Must be one of the three logins that initTestCase fills, because connectionAs looks the
    // token up with at(), which throws std::out_of_range for any other name.
    std::string user;
    // Calls one reader through the given client and returns the row count of the table it checked.
    // The test expects more than zero rows on the unchanged answer and a DataError on the reshaped
    // one.
    std::function<std::size_t(TServerMethods1Client &)> read;
};

} // namespace

// Each data row names a server method and one of its declared columns. The row reads that method
// once through the proxy unchanged, then again with the proxy removing or retyping that column.
class AccountAnswersTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Both are optional so that initTestCase can build them in order. The dealer needs the
    // temporary folder, and the proxy is built on the port of the dealer's server.
    std::optional<test::DemoDealer> m_dealer;
    std::optional<test::ReshapingProxy> m_proxy;
    // Sessions and opened tokens by login name, both filled in initTestCase for BAYI, BAYI4 and
    // SATICI.
    std::map<std::string, TSonucBilgisi> m_users;
    std::map<std::string, std::string> m_tokens;
    // Zero means "not found yet". For the invoice and the collection, initTestCase keeps only the
    // first id of each kind.
    std::int32_t m_order = 0, m_invoice = 0, m_collection = 0;

    // The map is keyed by server method name, so each AnswerShape method in accountAnswerShapes
    // needs a key here. It is rebuilt on each call because it captures the ids and sessions set in
    // initTestCase.
    std::map<std::string, Reading> readings() const {
        const std::int32_t dealer = m_users.at("BAYI").FCARINO;
        const std::int32_t documents = m_users.at("BAYI4").FCARINO;
        const TSonucBilgisi salesperson = m_users.at("SATICI");
        // The same day count is passed as both the start and the end of each report. This limits
        // the reports to today, which is why initTestCase places an order today.
        const double today = dayCount(QDate::currentDate());
        const auto report = [=](Report kind) {
            return Reading{"SATICI", [=](TServerMethods1Client &c) {
                               return readReport(c, kind, salesperson, today, today)->rowCount();
                           }};
        };
        // One readInvoice call with the same invoice id serves two methods. With totals false it
        // counts the lines table, for FaturaGetir; with totals true it counts the totals table,
        // for FaturaAltGetir.
        const auto invoice = [=, id = m_invoice](bool totals) {
            return Reading{"BAYI4", [=](TServerMethods1Client &c) {
                               const Invoice read = readInvoice(c, documents, id);
                               return (totals ? read.totals : read.lines)->rowCount();
                           }};
        };
        // The dealer readers use BAYI's number. The statement, invoice and collection readers run
        // as BAYI4, whose statement holds the invoice and the collection.
        return {
            {"OncekiSiparisler",
             {"BAYI", [=](auto &c) { return readPreviousOrders(c, dealer)->rowCount(); }}},
            {"SiparisAyrintisi2",
             {"BAYI",
              [=, order = m_order](auto &c) {
                  // Only the lines table is counted; the footer details of the order detail answer
                  // play no part here.
                  return readOrderDetail(c, dealer, order).lines->rowCount();
              }}},
            {"BakiyelerVer2",
             {"BAYI", [=](auto &c) { return readBalanceLines(c, dealer)->rowCount(); }}},
            {"TumSiparislerVer",
             {"BAYI", [=](auto &c) { return readOrderMovements(c, dealer, 0)->rowCount(); }}},
            {"CariEkstreVer",
             {"BAYI4", [=](auto &c) { return readStatement(c, documents)->rowCount(); }}},
            {"FaturaGetir", invoice(false)},
            {"FaturaAltGetir", invoice(true)},
            {"Tahsilat",
             {"BAYI4",
              [id = m_collection](auto &c) { return readCollection(c, id).rows->rowCount(); }}},
            {"RaporAlinanSiparisler", report(Report::OrdersTaken)},
            {"RaporEnCokSatilanStoklar", report(Report::StockSold)},
        };
    }

    // Connects to the proxy rather than to the server itself, so every answer passes through the
    // proxy's reshaping.
    std::unique_ptr<ServerConnection> connectionAs(const std::string &user) const {
        auto c = std::make_unique<ServerConnection>();
        c->setParam("HostName", "127.0.0.1");
        c->setParam("Port", std::to_string(m_proxy->port()));
        c->setToken(m_tokens.at(user));
        return c;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 500);
        m_proxy.emplace(m_dealer->server->port());
        auto &stores = *m_dealer->store;
        // workstationAccount(...).value() throws std::bad_optional_access if a demo workstation
        // account is missing.
        for (const char *user : {"BAYI", "BAYI4", "SATICI"}) {
            const TSonucBilgisi session =
                stores.accounts.workstationAccount(std::string("DEMO-") + user).value().session;
            m_users[user] = session;
            m_tokens[user] = stores.accounts.openSession(session.FSirano);
        }
        // An order of today, so that the order methods and today's reports have rows.
        const auto placed = test::placeDemoOrder(stores, m_users["BAYI"], 2, 40);
        // QVERIFY returns from initTestCase on failure, before the order id is read.
        QVERIFY(placed);
        m_order = *placed;
        const DataTable statement = stores.documents.statement(m_users["BAYI4"].FCARINO);
        for (std::size_t r = 0; r < statement.rowCount(); ++r) {
            // Searches BAYI4's statement for the first sales invoice and the first collection.
            const auto id = std::int32_t(statement.integer(r, statement.requireColumn("IDNO")));
            const std::string &kind = statement.text(r, statement.requireColumn("TURADI"));
            if (kind == "Satış Faturası" && !m_invoice)
                m_invoice = id;
            if (kind == "Tahsilat" && !m_collection)
                m_collection = id;
        }
        // Both ids are needed by readings(); a zero id means the statement had no row of that
        // kind.
        QVERIFY(m_invoice && m_collection);
    }

    // Adds two rows for each declared column, one removed and one retyped. For example, a shape
    // with three columns gives six rows.
    void everyDeclaredColumnIsChecked_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("change");
        for (const AnswerShape &shape : accountAnswerShapes())
            for (const ExpectedColumn &column : shape.columns)
                for (const Change change : {Change::Remove, Change::Retype}) {
                    const QString method = QString::fromLatin1(shape.method);
                    const QString name = QString::fromUtf8(column.name);
                    QTest::addRow("%s %s %s", qPrintable(method), qPrintable(name),
                                  change == Change::Remove ? "removed" : "retyped")
                        << method << name << int(change);
                }
    }
    void everyDeclaredColumnIsChecked() {
        QFETCH(QString, method);
        QFETCH(QString, column);
        QFETCH(int, change);
        const auto all = readings();
        const auto found = all.find(method.toStdString());
        QVERIFY2(found != all.end(), "a declared answer no reading of this test covers");
        const Reading &reading = found->second;
        const auto connection = connectionAs(reading.user);
        TServerMethods1Client client(*connection);
        // The server's own answer is taken, and has rows to check.
        m_proxy->passAll();
        // Proves the reader accepts the unchanged answer. Otherwise the expected exception could
        // come from something other than the change.
        QVERIFY(reading.read(client) > 0);
        // Only the named column of this method's answer is changed; other methods still pass
        // unchanged.
        m_proxy->reshape(method.toStdString(), column.toStdString(), Change(change));
        QVERIFY_THROWS_EXCEPTION(DataError, reading.read(client));
        // If a check above returns early, this line is skipped. The passAll at the start of the
        // next row still restores the proxy.
        m_proxy->passAll();
    }

    // The order detail whose amount comes as text, the answer that once ended the program: the
    // window closes itself and tells the program's text; nothing half filled stays open.
    void malformedOrderDetailIsToldAndClosed() {
        // Collects the error texts the context reports, for the comparison at the end.
        QStringList errors;
        test::PageSurroundings around(test::loopbackContext(m_proxy->port(), 0, &errors),
                                      m_users["BAYI"], m_tokens["BAYI"]);
        // The reshape is set before the window opens, so the window's first load gets the retyped
        // TUTAR.
        m_proxy->reshape("SiparisAyrintisi2", "TUTAR", Change::Retype);
        const test::OverdueWindowGuard overdue;
        OrderDetailWindow::open(around.calls, m_users["BAYI"].FCARINO, m_order, nullptr);
        m_proxy->passAll();
        QVERIFY(!overdue.fired());
        // Exactly one error, and it is the generic no-valid-answer text rather than anything about
        // the column.
        QCOMPARE(errors, QStringList{kNoValidAnswer});
    }
};

QTEST_MAIN(AccountAnswersTest)
#include "accountanswers_test.moc"
