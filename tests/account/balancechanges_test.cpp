// The balance changes against a server whose answers the test writes: a success is said only
// for a changed row, a refusal says that nothing changed, a lost answer is never sent again and
// the list read back tells what the server did. A footer the server does not give leaves the
// labels empty.

#include "account/balancedialogs.h"
#include "account/balancesview.h"
#include "account/orderfooterpanel.h"
#include "server/wirecodec.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "widgets/datagrid.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <atomic>
#include <mutex>

using namespace varnel;

namespace {

// Runs each kind of balance change in BalancesView against a ScriptedServer whose handler is
// FakeBalances, then checks three things: which message boxes were shown, that the change request
// reached the server once, and what the reloaded grid holds. FakeBalances picks its reply from the
// last path segment of each request. The list method encodes its mutex-guarded state and the
// footer method answers a null result. Any other method counts as a change: it may alter the state
// and answers either the scripted value or nothing. Each data row pairs the server's answer with
// whether the server really made the change, so a lost answer is judged by what reloads.
// answerDialog fills in and accepts the modal change dialog from a polling timer, because the
// view's slot blocks while that dialog is open.
enum Change { Balance, Price, Close };

// One open balance line of order 900, line 501, with 3 left.
struct FakeBalances {
    // Held while table() reads the three fields below and while a change writes them, so a list
    // built after a change sees all of that change or none of it.
    std::mutex mutex;
    double remaining = 3; // guarded by mutex
    double price = 40;    // guarded by mutex
    bool closed = false;  // guarded by mutex
    // Counts every request that is neither the list nor the footer, whatever its method name, so
    // the test can require exactly one change request per row.
    std::atomic<int> changes{0};
    std::atomic<int> footers{0};
    // Any value other than "lost" goes unquoted into the result array, so "1" is answered as
    // {"result":[1]}.
    QString answer; // "1", "0", or "lost"
    // When true, a change request alters the state before the answer is chosen; together with
    // "lost" this gives a server that made the change but whose answer never arrived.
    bool apply = false;

    // The thirteen columns are always present, but the row is added only while the line is open,
    // so after a close the list reads back with columns and zero rows.
    std::string table() {
        DataTable t;
        const auto add = [&t](const char *name, ColumnType type) {
            return t.addColumn(name, type);
        };
        const auto sirano = add("SIRANO", ColumnType::Int32);
        const auto stok = add("STOK_STOKNO", ColumnType::Int32);
        const auto hareket = add("STOKHAR_NO", ColumnType::Int32);
        const auto idno = add("IDNO", ColumnType::Int32);
        const auto miktar = add("MIKTAR", ColumnType::Float64);
        const auto kalan = add("KALAN", ColumnType::Float64);
        const auto fiyat = add("BIRIMFIYAT", ColumnType::Float64);
        const auto tutar = add("TUTAR", ColumnType::Float64);
        const auto barkod = add("BARKOD", ColumnType::String);
        const auto vergi = add("VERGITUTARI", ColumnType::Float64);
        const auto oran = add("INDIRIMORANI1", ColumnType::Float64);
        const auto indirim = add("INDIRIMTUTAR", ColumnType::Float64);
        const auto teslim = add("TESLIMEDILEN", ColumnType::Float64);
        // Taken only after the columns exist and held through encoding, so closed, remaining and
        // price are read as one consistent state.
        const std::lock_guard lock(mutex);
        if (closed)
            return wire::encodeTable(t);
        const auto r = t.appendRow();
        t.setInteger(r, sirano, 77);
        t.setInteger(r, stok, 12);
        t.setInteger(r, hareket, 501);
        t.setInteger(r, idno, 900);
        t.setNumber(r, miktar, 5);
        t.setNumber(r, kalan, remaining);
        t.setNumber(r, fiyat, price);
        t.setNumber(r, tutar, 100);
        // This VERGITUTARI value is what the test later reads back from the "vergil" label as
        // "20,00".
        t.setNumber(r, vergi, 20);
        t.setNumber(r, oran, 0);
        t.setNumber(r, indirim, 0);
        // Kept as MIKTAR less remaining: 5 - 3 = 2 before a balance change and 5 - 2 = 3 after
        // one.
        t.setNumber(r, teslim, 5 - remaining);
        t.setText(r, barkod, "0986494123");
        return wire::encodeTable(t);
    }

    std::string operator()(const test::ScriptedServer::Request &request) {
        // The method is whatever follows the last '/'; with no slash rfind gives npos, npos + 1
        // wraps to 0, and the whole target is used.
        const std::string method = request.target().substr(request.target().rfind('/') + 1);
        if (method == "BakiyelerVer2")
            return test::ScriptedServer::http("{\"result\":[" + table() + "]}");
        if (method == "SiparisAytintisiDip") {
            ++footers;
            // A null result is the order without a footer that the test expects to leave the
            // detail label empty.
            return test::ScriptedServer::http("{\"result\":[null]}");
        }
        // Counted before the answer is chosen, so a change whose answer is lost still counts as
        // sent.
        ++changes;
        // BakiyeDegistir sets remaining to 2, BakiyeDuzenle closes the line, and any other change
        // method sets the price to 35; these match the "2,00", empty and "35,00" rows of the
        // table.
        if (apply) {
            const std::lock_guard lock(mutex);
            if (method == "BakiyeDegistir")
                remaining = 2;
            else if (method == "BakiyeDuzenle")
                closed = true;
            else
                price = 35;
        }
        // No HTTP reply at all is returned here, so the client gets no answer to its change and
        // must learn the outcome from the list it reloads.
        if (answer == QLatin1String("lost"))
            return {};
        return test::ScriptedServer::http("{\"result\":[" + answer.toStdString() + "]}");
    }
};

// Presses the dialog's "Değiştir" after `prepare` when it opens.
template <class Dialog, class Prepare> void answerDialog(QObject *owner, Prepare prepare) {
    // Parented to owner, so the timer is deleted with the test object even if no matching dialog
    // ever appears.
    auto *timer = new QTimer(owner);
    timer->setInterval(20);
    // Other modal widgets, such as a confirmation box, fail the qobject_cast, so polling goes on
    // until the dialog of type Dialog is the active one.
    QObject::connect(timer, &QTimer::timeout, owner, [timer, prepare] {
        if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
            // Stopped before prepare and the click run, so one dialog is answered only once even
            // if the click lets further events be processed.
            timer->stop();
            timer->deleteLater();
            prepare(dialog);
            dialog->changeButton()->click();
        }
    });
    // Started before the caller opens the dialog, because the modal dialog's own event loop is
    // what then fires the timer.
    timer->start();
}

} // namespace

class BalanceChangesTest : public QObject {
    Q_OBJECT
  private slots:
    // Test mode makes QStandardPaths give test locations, so any paths the view resolves stay away
    // from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void changes_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("told"); // after the question, if any; empty: nothing
        QTest::addColumn<QString>(
            "shownAfter"); // the reloaded line's KALAN or BIRIMFIYAT; empty: gone
        const QString balanceDone = QStringLiteral("Bakiye Değiştirildi !");
        const QString balanceNot =
            QStringLiteral("Bakiye değiştirilemedi: hiçbir satır değişmedi !");
        const QString priceDone = QStringLiteral("Fiyat Değiştirildi !");
        const QString priceNot = QStringLiteral("Fiyat değiştirilemedi: hiçbir satır değişmedi !");
        const QString closeNot = QStringLiteral("Bakiye silinemedi: hiçbir satır değişmedi !");
        // The server answers 1 and applies the change: the success text is shown and KALAN reloads
        // as 2,00.
        QTest::newRow("balance changed") << int(Balance) << "1" << true << balanceDone << "2,00";
        QTest::newRow("balance refused") << int(Balance) << "0" << false << balanceNot << "3,00";
        // Although no answer arrives, the reloaded KALAN of 2,00 shows the change was made, so the
        // success text is still expected.
        QTest::newRow("balance answer lost, made")
            << int(Balance) << "lost" << true << balanceDone << "2,00";
        // The same lost answer with nothing applied: KALAN stays 3,00 and the refusal text is
        // expected.
        QTest::newRow("balance answer lost, not made")
            << int(Balance) << "lost" << false << balanceNot << "3,00";
        QTest::newRow("price changed") << int(Price) << "1" << true << priceDone << "35,00";
        QTest::newRow("price refused") << int(Price) << "0" << false << priceNot << "40,00";
        QTest::newRow("price answer lost, made")
            << int(Price) << "lost" << true << priceDone << "35,00";
        // A successful close adds no message after the question, and the empty shownAfter expects
        // a grid with no rows.
        QTest::newRow("balance closed") << int(Close) << "1" << true << ""
                                        << "";
        QTest::newRow("close refused") << int(Close) << "0" << false << closeNot << "3,00";
        QTest::newRow("close answer lost, made") << int(Close) << "lost" << true << ""
                                                 << "";
    }
    void changes() {
        QFETCH(int, change);
        QFETCH(QString, answer);
        QFETCH(bool, apply);
        QFETCH(QString, told);
        QFETCH(QString, shownAfter);
        FakeBalances balances;
        balances.answer = answer;
        balances.apply = apply;
        // balances is declared before server and so outlives it, which means the handler never
        // runs on a destroyed FakeBalances.
        test::ScriptedServer server(
            std::function<std::string(const test::ScriptedServer::Request &)>(
                [&balances](const test::ScriptedServer::Request &r) { return balances(r); }));
        // Filled by the loopback context; the test ends by requiring it to be empty.
        QStringList errors;
        TSonucBilgisi salesperson;
        salesperson.FMusteriTipi = 2;
        test::PageSurroundings s(test::loopbackContext(server.port(), server.port(), &errors),
                                 salesperson, "");
        BalancesView view(s.calls, s.session, 7, BalancesView::Opening::Tab);
        view.resize(1200, 700);
        view.show();
        // Connected before reload, so the first loaded emission is counted; its first argument
        // must be true.
        QSignalSpy loaded(&view, &BalancesView::loaded);
        view.reload();
        QTRY_COMPARE(loaded.size(), 1);
        QVERIFY(loaded.first().first().toBool());
        QVERIFY(view.grid()->selectSourceRow(0));
        // The server gives no footer for the order: one request, the labels stay empty.
        QTRY_COMPARE(balances.footers.load(), 1);
        QCOMPARE(view.footer()->detailLabel("_sipdurun")->text(), QString());
        QCOMPARE(view.findChild<QLabel *>("vergil")->text(), QStringLiteral("20,00")); // the line's own

        // Created before any change slot runs, so every message box shown during the change is
        // recorded and answered.
        test::MessageBoxAnswerer answerer;
        QStringList expected;
        // A price change asks no confirmation question, so expected holds only the told text, if
        // there is one.
        if (change == Price) {
            answerDialog<PriceChangeDialog>(
                this, [](PriceChangeDialog *d) { d->priceBox()->setValue(35); });
            view.onChangePrice();
        } else if (change == Balance) {
            answerer.answerWith({QStringLiteral("Evet")});
            answerDialog<BalanceChangeDialog>(
                this, [](BalanceChangeDialog *d) { d->balanceBox()->setValue(2); });
            view.onChangeBalance();
            expected << QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?");
        } else {
            answerer.answerWith({QStringLiteral("Evet")});
            view.onDeleteBalance();
            expected << QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?");
        }
        // For a successful close told is empty, so only the question is expected.
        if (!told.isEmpty())
            expected << told;
        QCOMPARE(answerer.texts(), expected);
        QCOMPARE(balances.changes.load(), 1); // sent once, whatever became of the answer
        const DataGrid &grid = *view.grid();
        // One row is expected whenever shownAfter is set, including after refusals; zero rows only
        // after a close that took effect.
        QCOMPARE(grid.model()->rowCount(), shownAfter.isEmpty() ? 0 : 1);
        if (!shownAfter.isEmpty()) {
            // Only price rows read BIRIMFIYAT; balance and close rows read KALAN, because a
            // refused close still leaves the line with 3 left.
            const int column = grid.columnOfKey(change == Price ? QStringLiteral("BIRIMFIYAT")
                                                                : QStringLiteral("KALAN"));
            QCOMPARE(grid.model()->data(grid.model()->index(0, column)).toString(), shownAfter);
        }
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(" | ")));
    }
};

QTEST_MAIN(BalanceChangesTest)
#include "balancechanges_test.moc"
