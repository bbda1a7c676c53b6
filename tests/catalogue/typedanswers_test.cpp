// The readers of the answers the stock list, the stock detail dialog, the basket and its line
// editor read, against the real demo server's answers passed on by a peer that spoils them: each
// answer passes as the server sends it, and with a column the screens read left out or sent as
// another type it is refused, so the user is told there was no valid answer and no screen shows
// a price of 0 it never got.

#include "appserver/store/stores.h"
#include "catalogue/stockanswer.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basket.h"
#include "ordering/orderpanel.h"
#include "server/errors.h"
#include "server/servermethods1client.h"
#include "shell/pagehost.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/reshapingproxy.h"
#include "support/testserver.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>

using namespace varnel;

namespace {

using Reader = std::function<DataTable(TServerMethods1Client &)>;

} // namespace

class TypedAnswersTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;

    DataTable realAnswer(const Reader &read) {
        const auto connection = m_dealer->connection();
        TServerMethods1Client client(*connection);
        return read(client);
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 200);
        // Two basket lines, so that the basket answer has cells in every column.
        store::BasketLineValues v;
        v.placedBy = m_dealer->session.FSirano;
        v.vatRate = 20;
        v.quantity = 2;
        v.unitPrice = 1234.5;
        for (int part : {1, 6})
            QVERIFY(m_dealer->store->basket.add(m_dealer->session.FCARINO, part, "", "", v, 0));
    }

    // Every reader refuses its answer with any column the screens read taken out or retyped;
    // the user is then told the program's text for an answer it could not use.
    void aColumnMissingOrRetypedIsNoValidAnswer() {
        const TSonucBilgisi session = m_dealer->session;
        const struct {
            const char *method;
            Reader read;
            std::vector<std::string> columns; // none: every column of the answer
        } readers[] = {
            {"StokAraGetir",
             [session](TServerMethods1Client &c) { return readStockSearch(c, "FREN", session); },
             {}},
            {"SepetVer2",
             [session](TServerMethods1Client &c) { return readBasket(c, session.FCARINO); },
             {"SEC",   "SIRANO",        "STOKNO",        "MIKTAR",        "BIRIMFIYAT",
              "TUTAR", "INDIRIMTUTAR",  "VERGITUTARI",   "NETTUTAR",      "NETBIRIMFIYAT",
              "KDV",   "INDIRIMORANI1", "INDIRIMORANI2", "INDIRIMORANI3", "INDIRIMORANI4",
              "DURUM", "KALAN",         "BARKOD",        "STOKADI",       "FINISHKOD",
              "MARKA", "MODEL",         "INDIRIMYAZI"}},
            {"KargolarVer", [](TServerMethods1Client &c) { return readCargoCompanies(c, 1); }, {}},
            {"TeslimVer",
             [](TServerMethods1Client &c) { return readOrderChoices(c).delivery; },
             {}},
        };
        test::ReshapingProxy peer(m_dealer->server->port());
        test::PageSurroundings f(test::loopbackContext(peer.port(), peer.port()), m_dealer->session,
                                 m_dealer->token);
        for (const auto &r : readers) {
            const DataTable real = realAnswer(r.read);
            QVERIFY2(real.rowCount() > 0, r.method);
            std::vector<std::string> columns = r.columns;
            if (columns.empty())
                for (const TableColumn &column : real.columns())
                    columns.push_back(column.name);

            peer.passAll();
            const auto passed = f.calls.whileBusy({}, r.read);
            QVERIFY2(passed && *passed == real, r.method);

            for (const std::string &column : columns) {
                for (const auto how : {test::ColumnChange::Remove, test::ColumnChange::Retype}) {
                    const QByteArray name = QByteArray(r.method) + " " + column.c_str() +
                                            (how == test::ColumnChange::Remove ? " left out" : " retyped");
                    QVERIFY2(real.columnIndex(column), name);
                    peer.reshape(r.method, column, how);
                    const auto answer = f.calls.whileBusy({}, r.read);
                    QVERIFY2(!answer && answer.isOutcomeUnknown(), name);
                    QVERIFY2(ServerCalls::userMessageOf(answer.error()) == kNoValidAnswer, name);
                }
            }
        }
    }

    // Through the stock list: with the net price left out nothing is listed and the user is told
    // so; with the whole answer every row is listed at its price.
    void theStockListShowsNoPriceItDidNotGet() {
        test::ReshapingProxy peer(m_dealer->server->port());
        QStringList errors;
        test::MessageBoxAnswerer answerer;
        test::PageSurroundings f(test::loopbackContext(peer.port(), peer.port(), &errors),
                                 m_dealer->session, m_dealer->token);
        BusyIndicator busy(QSize(28, 27));
        auto *page = new StockListPage(f.context(&busy));
        f.pages.addTab(page, QStringLiteral("Stok Listesi"));
        f.pages.show();

        for (const char *column : {"NETFIYAT", "FIYAT"}) {
            peer.reshape("StokAraGetir", column, test::ColumnChange::Remove);
            errors.clear();
            f.searchBox.setText(QStringLiteral("FREN"));
            f.host.requestSearch();
            QTRY_VERIFY(f.host.searchEnabled());
            QCOMPARE(errors, QStringList{kNoValidAnswer});
            QVERIFY2(!page->table() && page->grid()->model()->rowCount() == 0, column);
        }

        peer.passAll();
        errors.clear();
        f.host.requestSearch();
        QTRY_VERIFY(f.host.searchEnabled());
        QVERIFY(errors.isEmpty());
        QVERIFY(page->table() && page->table()->rowCount() > 0);
        const DataTable &rows = *page->table();
        for (std::size_t row = 0; row < rows.rowCount(); ++row)
            QVERIFY(rows.number(row, rows.requireColumn("NETFIYAT")) > 0);
        QVERIFY(answerer.seen().isEmpty());
    }
};

QTEST_MAIN(TypedAnswersTest)
#include "typedanswers_test.moc"
