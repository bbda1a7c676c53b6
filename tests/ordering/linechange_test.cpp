// Changing a basket line's quantity against the real server through a proxy that drops the
// request, or lets the server act and then loses, holds or spoils its answer. One table: what
// the user is told once the stock detail dialog has closed, and what the store holds.

#include "appserver/store/stores.h"
#include "catalogue/stockdetaildialog.h"
#include "ordering/basket.h"
#include "ordering/basketlineeditor.h"
#include "ordering/basketpage.h"
#include "server/servermethods1client.h"
#include "support/faultproxy.h"
#include "support/messagebox_answerer.h"
#include "support/pagefixture.h"
#include "support/testserver.h"

#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace varnel;
using Fault = test::FaultProxy::Fault;
using Rule = test::FaultProxy::Rule;
using namespace std::chrono_literals;

class LineChangeTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::optional<test::DemoDealer> m_dealer;

    // One line: part 1, quantity 1.
    void oneLine() {
        TSonucBilgisi copy = m_dealer->session;
        TServerMethods1Client(*m_dealer->connection()).SepetHepsiniSil(copy);
        store::BasketLineValues v;
        v.placedBy = m_dealer->session.FSirano;
        v.vatRate = 20;
        v.quantity = 1;
        v.unitPrice = 1234.50;
        QVERIFY(m_dealer->store->basket.add(m_dealer->session.FCARINO, 1, "", "", v, 0));
    }

    double storedQuantity() {
        const DataTable lines =
            TServerMethods1Client(*m_dealer->connection()).SepetVer2(m_dealer->session.FCARINO);
        return lines.rowCount() == 1 ? lines.number(0, lines.requireColumn("MIKTAR")) : -1;
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        m_dealer.emplace(m_folder.path().toStdString(), 200);
    }

    void theUserIsToldWhatTheBasketHolds() {
        const QString changed = QStringLiteral("Sepet satırı güncellendi.");
        const QString notChanged = QStringLiteral("Sepet satırı güncellenemedi !");
        const struct {
            const char *name;
            test::FaultProxy::Rule change;   // for SepetGuncelle2
            test::FaultProxy::Rule readBack; // for the SepetVer2 after it
            QString told;                    // "" for nothing
            double stored;
        } cases[] = {
            // A lost request or answer is sent again with its key until the server's answer
            // comes: the change is made once and nothing needs saying.
            {"the change passes", {}, {}, "", 5},
            {"request dropped before the server", {Fault::DropRequest}, {}, "", 5},
            {"changed, answer dropped", {Fault::DropAnswer}, {}, "", 5},
            {"changed, answer held past the wait", {Fault::Stall}, {}, "", 5},
            {"changed, answered 2", {Fault::Rewrite, "[1]", "[2]"}, {}, "", 5},
            {"changed, answered 0", {Fault::Rewrite, "[1]", "[0]"}, {}, "", 5},
            // No answer after every resend: the basket read back tells.
            {"every request lost", Rule::always(Fault::DropRequest), {}, notChanged, 1},
            {"changed, every answer lost", Rule::always(Fault::DropAnswer), {}, changed, 5},
            {"changed, every answer and the read-back lost",
             Rule::always(Fault::DropAnswer),
             {Fault::DropAnswer},
             kNoValidAnswer,
             5},
        };
        for (const auto &c : cases) {
            const QByteArray name(c.name);
            oneLine();
            test::FaultProxy proxy(m_dealer->server->port(), 2500ms);
            QStringList errors;
            test::MessageBoxAnswerer answerer;
            test::PageSurroundings f(test::loopbackContext(proxy.port(), proxy.port(), &errors),
                                     m_dealer->session, m_dealer->token);
            f.calls.setActionTimeout(1000ms);
            auto *page = new BasketPage(f.context());
            f.pages.addTab(page, QStringLiteral("Sepet"));
            f.pages.show();
            page->shown();
            QTRY_VERIFY2(page->basket().open(), name);
            proxy.spoil("SepetGuncelle2", c.change);
            proxy.spoil("SepetVer2", c.readBack);

            QTimer detail;
            detail.setInterval(20);
            connect(&detail, &QTimer::timeout, this, [&] {
                if (auto *dialog =
                        qobject_cast<StockDetailDialog *>(QApplication::activeModalWidget())) {
                    detail.stop();
                    dialog->quantity->setValue(5);
                    dialog->addButton->click();
                }
            });
            detail.start();
            const PageContext context = f.context();
            BasketLineEditor(context, page->basket(), page).changeLine(0);
            QVERIFY2(!detail.isActive(), name);

            const QStringList told = answerer.texts() + errors;
            QVERIFY2(told == (c.told.isEmpty() ? QStringList() : QStringList{c.told}),
                     name + ": " + told.join(" | ").toUtf8());
            QVERIFY2(storedQuantity() == c.stored, name);
            const std::vector<std::string> keys = proxy.keys("SepetGuncelle2");
            QVERIFY2(!keys.empty() && std::ranges::count(keys, keys.front()) == qsizetype(keys.size()) &&
                         !keys.front().empty(),
                     name); // sent again only with the key it had
            QVERIFY2(page->isEnabled(), name);
        }
    }
};

QTEST_MAIN(LineChangeTest)
#include "linechange_test.moc"
