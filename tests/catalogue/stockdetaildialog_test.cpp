// The stock detail dialog: figures recomputed as the user types, Enter confirming, and the
// web picture rules (1200 bytes at least, a body that does not decode changes nothing).

#include "catalogue/stockdetaildialog.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
#include "support/moneycases.h"
#include "server/money.h"
#include "widgets/amountbox.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace varnel;

namespace {

// A valid 64×48 PNG followed by filler up to `size` bytes (decoders stop at the end chunk).
QByteArray pictureOfSize(int size) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 16, 46));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), '\0');
    return bytes;
}

QString turkish(std::int64_t cents) { return QString::fromStdString(turkishAmount(cents)); }

} // namespace

class StockDetailDialogTest : public QObject {
    Q_OBJECT

    std::string m_answer;
    std::unique_ptr<test::ScriptedServer> m_site;
    std::optional<AppContext> m_app;

private slots:
    void initTestCase() {
        m_site = std::make_unique<test::ScriptedServer>([this](const std::string &) {
            return m_answer;
        });
        m_app = test::loopbackContext(m_site->port(), m_site->port());
    }

    // The boxes show the server's own line amounts as the quantity changes.
    void figuresAreTheStoredLine_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(test::kMoneyCases)); ++i)
            QTest::newRow(test::kMoneyCases[i].name) << i;
    }
    void figuresAreTheStoredLine() {
        QFETCH(int, index);
        const test::MoneyCase &c = test::kMoneyCases[index];
        StockDetailDialog dialog(*m_app);
        dialog.vatRate = c.vat;
        dialog.discountRates = c.rates;
        dialog.unitPrice->setValue(c.unitPrice);
        dialog.quantity->setValue(c.quantity == 1 ? 2 : 1); // so that the next value is a change
        dialog.quantity->setValue(c.quantity);
        QCOMPARE(dialog.discountAmountBox->text(), turkish(c.discount));
        QCOMPARE(dialog.priceWithVatBox->text(), turkish(c.netUnitWithVat));
        QCOMPARE(dialog.totalBox->text(), turkish(c.total));
        QVERIFY(dialog.unitPrice->isReadOnly()); // until a flow allows editing
    }

    void enterInTheQuantityConfirms() {
        StockDetailDialog dialog(*m_app);
        dialog.show();
        QTest::keyClick(dialog.quantity, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A text the quantity box cannot send is marked, told in sight, shows no figures and is
    // refused, by Enter and by the button; what the box shows once accepted is what is read,
    // with its figures, also when it is the quantity that was there before.
    void aQuantityThatCannotBeSentIsRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("retyped");
        QTest::addColumn<QString>("total");
        QTest::newRow("0, then 7") << QStringLiteral("0") << QStringLiteral("7")
                                   << QStringLiteral("84,00");
        QTest::newRow("nothing, then 7") << QString() << QStringLiteral("7")
                                         << QStringLiteral("84,00");
        QTest::newRow("0, then 5 again") << QStringLiteral("0") << QStringLiteral("5")
                                         << QStringLiteral("60,00");
    }
    void aQuantityThatCannotBeSentIsRefused() {
        QFETCH(QString, typed);
        QFETCH(QString, retyped);
        QFETCH(QString, total);
        StockDetailDialog dialog(*m_app);
        dialog.vatRate = 20;
        dialog.unitPrice->setValue(10);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.quantity->setFocus();
        dialog.quantity->selectAll();
        QTest::keyClicks(dialog.quantity, QStringLiteral("5"));
        QCOMPARE(dialog.quantity->value(), 5);
        QCOMPARE(dialog.totalBox->text(), QStringLiteral("60,00"));
        dialog.quantity->selectAll();
        QTest::keyClick(dialog.quantity, Qt::Key_Delete);
        if (!typed.isEmpty())
            QTest::keyClicks(dialog.quantity, typed);
        QVERIFY(dialog.quantity->text() != QStringLiteral("5"));
        QVERIFY(dialog.quantity->property("refused").toBool());
        QVERIFY(dialog.quantityHint->isVisible());
        QCOMPARE(dialog.quantityHint->text(), QStringLiteral("Adet 1 ile 10000 arasında olmalıdır."));
        QCOMPARE(dialog.totalBox->text(), QString());

        QTest::keyClick(dialog.quantity, Qt::Key_Return);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.addButton->click();
        QVERIFY(dialog.isVisible());

        dialog.quantity->selectAll();
        QTest::keyClicks(dialog.quantity, retyped);
        QVERIFY(!dialog.quantity->property("refused").toBool());
        QVERIFY(!dialog.quantityHint->isVisible());
        QCOMPARE(dialog.totalBox->text(), total);
        QTest::keyClick(dialog.quantity, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.quantity->text(), retyped);
    }

    // The price box hands back the value it was given, not its two-decimal text, until the
    // user types a price of their own.
    void thePriceGoesOutAsItCame() {
        StockDetailDialog dialog(*m_app);
        dialog.unitPrice->setEditable(true);
        dialog.unitPrice->setValue(1234.5678);
        QCOMPARE(dialog.unitPrice->text(), QStringLiteral("1.234,57"));
        QCOMPARE(dialog.unitPrice->value(), 1234.5678);
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.unitPrice->setFocus();
        dialog.unitPrice->selectAll();
        QTest::keyClicks(dialog.unitPrice, QStringLiteral("12,5"));
        QCOMPARE(dialog.unitPrice->value(), 12.5);
        dialog.quantity->setFocus();
        QCOMPARE(dialog.unitPrice->text(), QStringLiteral("12,50"));
        QCOMPARE(dialog.unitPrice->value(), 12.5);
    }

    void webPictureRules_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1199 bytes") << pictureOfSize(1199) << false;
        QTest::newRow("1200 bytes") << pictureOfSize(1200) << true;
        QTest::newRow("error page") << QByteArray("<html>" + QByteArray(1500, 'x') + "</html>")
                                    << false;
    }
    void webPictureRules() {
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        m_answer = test::ScriptedServer::http(body.toStdString());
        StockDetailDialog dialog(*m_app);
        dialog.stockNumber = 17;
        const QSize placeholder = dialog.picture->pixmap().size();
        dialog.loadWebPicture();
        if (shown) {
            QTRY_COMPARE(dialog.picture->pixmap().size(), QSize(64, 48));
        } else {
            QTest::qWait(300);
            QCOMPARE(dialog.picture->pixmap().size(), placeholder);
        }
    }
};

QTEST_MAIN(StockDetailDialogTest)
#include "stockdetaildialog_test.moc"
