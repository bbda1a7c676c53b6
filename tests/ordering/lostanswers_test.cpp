// The basket page against the real server through a proxy that loses, holds back or spoils a
// request or its answer. One table: what the user does, which call is spoiled, what the user is
// told and what the store holds afterwards. Nothing is ordered twice, no order differs from the
// one confirmed, no stored order is told as failed, a call is sent again only with its key, and
// no spoiled answer ends the program.

#include "appserver/store/stores.h"
#include "core/formats.h"
#include "catalogue/stockanswer.h"
#include "catalogue/stockdetaildialog.h"
#include "ordering/basket.h"
#include "ordering/basketlineeditor.h"
#include "ordering/basketpage.h"
#include "ordering/orderconfirmation.h"
#include "ordering/orderpanel.h"
#include "server/servermethods1client.h"
#include "shell/servercall.h"
#include "support/faultproxy.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/testserver.h"
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <optional>
#include <set>

using namespace varnel;
using Fault = test::FaultProxy::Fault;
using namespace std::chrono_literals;

namespace {

// What the user does on the basket page.
enum class Action {
    Open,        // opens "Sepet"
    Order,       // sends the marked line
    OrderAfterLateMark, // sends the marked line; the other is marked while the user confirms
    MarkAndOrder, // ticks the unmarked line, then sends
    DeleteLine,  // deletes the first line
    AddPart,     // puts a searched part into the basket through the stock detail dialog
};

} // namespace

class LostAnswersTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;

    // Two lines, parts 1 and 6; the first marked, the second not.
    void twoLines() {
        TSonucBilgisi copy = m_dealer->session;
        const auto c = m_dealer->connection();
        TServerMethods1Client client(*c);
        client.SepetHepsiniSil(copy);
        store::BasketLineValues v;
        v.placedBy = m_dealer->session.FSirano;
        v.vatRate = 20;
        for (const auto &[part, qty, price] : {std::tuple{1, 1.0, 1234.50}, std::tuple{6, 2.0, 4.69}}) {
            v.quantity = qty;
            v.unitPrice = price;
            QVERIFY(m_dealer->store->basket.add(m_dealer->session.FCARINO, part, "", "", v, 0));
        }
        const DataTable lines = client.SepetVer2(m_dealer->session.FCARINO);
        m_secondLine = std::int32_t(lines.integer(1, lines.requireColumn("SIRANO")));
        client.SepetSecimGuncelle(m_secondLine, 0);
    }
    std::int32_t m_secondLine = 0;

    // A stock search as the stock list has it, and a row of a part the basket does not hold.
    std::pair<DataTable, std::size_t> partToAdd() {
        const auto connection = m_dealer->connection();
        TServerMethods1Client client(*connection);
        DataTable stock = readStockSearch(client, "FREN", m_dealer->session);
        const std::size_t part = stock.requireColumn("STOK_STOKNO");
        for (std::size_t row = 0; row < stock.rowCount(); ++row)
            if (stock.integer(row, part) != 1 && stock.integer(row, part) != 6)
                return {std::move(stock), row};
        return {DataTable(), 0};
    }

    std::size_t serverLines() {
        return TServerMethods1Client(*m_dealer->connection()).SepetVer2(m_dealer->session.FCARINO).rowCount();
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 200);
    }

    void theUserIsToldTheTruthAndNothingIsOrderedTwice() {
        const struct {
            const char *name;
            Action action;
            const char *method; // whose answer is spoiled
            test::FaultProxy::Rule rule;
            QString told;       // the one message the user sees ("" for none)
            std::size_t orders; // stored afterwards
            std::size_t linesLeft;
        } cases[] = {
            {"order passes", Action::Order, "", {}, "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, answer dropped", Action::Order, "SiparisKaydet", {Fault::DropAnswer},
             "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, server stalls past the timeout", Action::Order, "SiparisKaydet",
             {Fault::Stall}, "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, answer out of contract", Action::Order, "SiparisKaydet",
             {Fault::Rewrite, "true", "1"}, "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, answer cut short", Action::Order, "SiparisKaydet", {Fault::Cut},
             "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, a front's HTML 500 instead", Action::Order, "SiparisKaydet",
             {Fault::Html500}, "Siparişiniz Gönderildi !", 1, 1},
            {"order request lost before the server", Action::Order, "SiparisKaydet",
             {Fault::DropRequest}, "Siparişiniz Gönderildi !", 1, 1},
            {"order request reaches the server after the client's wait", Action::Order,
             "SiparisKaydet", {Fault::DelayRequest}, "Siparişiniz Gönderildi !", 1, 1},
            {"order stored, every answer lost", Action::Order, "SiparisKaydet",
             test::FaultProxy::Rule::always(Fault::DropAnswer), "Siparişiniz Gönderildi !", 1, 1},
            {"order request never reaches the server", Action::Order, "SiparisKaydet",
             test::FaultProxy::Rule::always(Fault::DropRequest), OrderPanel::kOrderOutcomeUnknown, 0, 2},
            {"a line marked while the user confirms", Action::OrderAfterLateMark, "", {},
             QString::fromUtf8(store::kBasketChanged.data(), qsizetype(store::kBasketChanged.size())),
             0, 2},
            {"mark stored, answer dropped, then ordered", Action::MarkAndOrder,
             "SepetSecimGuncelle", {Fault::DropAnswer}, "Siparişiniz Gönderildi !", 1, 0},
            {"mark reaches the server after the client's wait, then ordered", Action::MarkAndOrder,
             "SepetSecimGuncelle", {Fault::DelayRequest}, "Siparişiniz Gönderildi !", 1, 0},
            {"basket without its VAT amounts", Action::Open, "SepetVer2",
             {Fault::RemoveColumn, "VERGITUTARI"}, kNoValidAnswer, 0, 2},
            {"basket with SEC as a real number", Action::Open, "SepetVer2",
             {Fault::Rewrite, R"(["SEC","int32"])", R"(["SEC","float64"])"}, kNoValidAnswer, 0, 2},
            {"basket with an ID as text", Action::Open, "SepetVer2",
             {Fault::Rewrite, R"(["SIRANO","int32"])", R"(["SIRANO","string"])"}, kNoValidAnswer,
             0, 2},
            {"delivery kinds with the id as text", Action::Open, "TeslimVer",
             {Fault::Rewrite, R"(["ID","int32"])", R"(["ID","string"])"}, kNoValidAnswer, 0, 2},
            {"line deleted, answer dropped", Action::DeleteLine, "SepetSatirSil",
             {Fault::DropAnswer}, "Satır silindi !", 0, 1},
            {"line deleted, answered 2", Action::DeleteLine, "SepetSatirSil",
             {Fault::Rewrite, "[1]", "[2]"}, "Satır silindi !", 0, 1},
            // Sent again with its key, the add gets the server's first answer: added, as when
            // nothing went wrong.
            {"part added, answer dropped", Action::AddPart, "SepetEkle2", {Fault::DropAnswer}, "",
             0, 3},
            {"part added, answered 2", Action::AddPart, "SepetEkle2", {Fault::Rewrite, "[1]", "[2]"},
             "", 0, 3},
            {"part added, server stalls past the timeout", Action::AddPart, "SepetEkle2",
             {Fault::Stall}, "", 0, 3},
            {"part added, request reaches the server after the client's wait", Action::AddPart,
             "SepetEkle2", {Fault::DelayRequest}, "", 0, 3},
            // No answer after every resend: the basket read back tells.
            {"part added, every answer lost", Action::AddPart, "SepetEkle2",
             test::FaultProxy::Rule::always(Fault::DropAnswer), "Parça sepete eklendi.", 0, 3},
        };
        for (const auto &c : cases) {
            const QByteArray name(c.name);
            twoLines();
            const std::size_t ordersBefore = m_dealer->store->orders.orders(m_dealer->session.FCARINO).size();
            test::FaultProxy proxy(m_dealer->server->port(), 2500ms);
            if (*c.method)
                proxy.spoil(c.method, c.rule);

            QStringList errors;
            test::MessageBoxAnswerer answerer;
            test::PageSurroundings f(test::loopbackContext(proxy.port(), proxy.port(), &errors),
                                     m_dealer->session, m_dealer->token);
            f.calls.setActionTimeout(1000ms);
            auto *page = new BasketPage(f.context());
            f.pages.addTab(page, QStringLiteral("Sepet"));
            f.pages.resize(1300, 700);
            f.pages.show();
            page->shown();

            OrderPanel *order = page->orderPanel();
            QString confirmed; // the confirmation's text
            QTimer confirm;
            confirm.setInterval(20);
            connect(&confirm, &QTimer::timeout, this, [&] {
                if (auto *dialog = qobject_cast<OrderConfirmationDialog *>(QApplication::activeModalWidget())) {
                    confirm.stop();
                    confirmed = dialog->summaryLabel->text();
                    if (c.action == Action::OrderAfterLateMark) // as a late request would
                        TServerMethods1Client(*m_dealer->connection()).SepetSecimGuncelle(m_secondLine, 1);
                    dialog->yesButton->click();
                }
            });
            const auto send = [&] {
                order->chooseCargoKind(0);
                order->companyBox()->setCurrentIndex(1);
                confirm.start();
                order->sendButton()->click();
            };
            switch (c.action) {
            case Action::Open:
                // The basket and the choices come in one call: none of them is filled.
                QVERIFY2(order->deliveryEntries().isEmpty() && order->cargoKindEntries().isEmpty(),
                         name);
                QVERIFY2(!page->basket().open(), name);
                break;
            case Action::Order:
            case Action::OrderAfterLateMark:
                send();
                break;
            case Action::MarkAndOrder: {
                DataGrid *grid = page->grid();
                const int row = grid->model()->viewRow(1);
                grid->view()->setCurrentIndex(grid->model()->index(row, grid->columnOfKey("SEC")));
                page->onChangeLine();
                send();
                break;
            }
            case Action::AddPart: {
                QTimer detail;
                detail.setInterval(20);
                connect(&detail, &QTimer::timeout, this, [&] {
                    if (auto *dialog = qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget())) {
                        detail.stop();
                        dialog->quantity->setValue(2);
                        dialog->addButton->click();
                    }
                });
                detail.start();
                const PageContext context = f.context();
                const auto [stock, row] = partToAdd();
                QVERIFY2(row < stock.rowCount(), name);
                BasketLineEditor(context, page->basket(), page).chooseFromStockList(stock, row);
                QVERIFY2(!detail.isActive(), name);
                const std::int64_t part = stock.integer(row, stock.requireColumn("STOK_STOKNO"));
                QVERIFY2(page->basket().lineOf(part), name); // the line the server stored is shown
                break;
            }
            case Action::DeleteLine:
                answerer.answerWith({QStringLiteral("Evet")});
                page->grid()->selectSourceRow(0);
                page->onDeleteLine();
                break;
            }

            QStringList told = answerer.texts() + errors;
            told.removeAll(QStringLiteral("Satırı silmek istiyor musunuz ")); // the question
            QVERIFY2(told == (c.told.isEmpty() ? QStringList() : QStringList{c.told}),
                     name + ": " + told.join(" | ").toUtf8());
            const auto orders = m_dealer->store->orders.orders(m_dealer->session.FCARINO);
            QVERIFY2(orders.size() - ordersBefore == c.orders, name);
            // Sent again only with the key it had: the whole order is one key.
            const std::vector<std::string> orderKeys = proxy.keys("SiparisKaydet");
            QVERIFY2(std::ranges::none_of(orderKeys, &std::string::empty), name);
            QVERIFY2(std::set<std::string>(orderKeys.begin(), orderKeys.end()).size() <= 1, name);
            for (const char *method : {"SepetSecimGuncelle", "SepetSatirSil", "SepetEkle2"})
                QVERIFY2(std::ranges::none_of(proxy.keys(method), &std::string::empty), name);
            QVERIFY2(serverLines() == c.linesLeft, name);
            if (c.orders == 1 && orders.size() > ordersBefore) {
                // The order stored is the one confirmed: its total is the total the user saw.
                const auto &stored = orders.back();
                const QString total = formatAmount(double(stored.net + stored.vat) / 100.0);
                QVERIFY2(confirmed.contains(QStringLiteral("Tutar    : ") + total),
                         name + ": " + confirmed.toUtf8() + " / " + total.toUtf8());
            }
            QVERIFY2(page->isEnabled(), name); // the busy state ends
        }
    }
};

QTEST_MAIN(LostAnswersTest)
#include "lostanswers_test.moc"
