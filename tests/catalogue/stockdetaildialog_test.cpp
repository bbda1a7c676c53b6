// The stock detail dialog: figures recomputed as the user types, Enter confirming, and the
// web picture rules (1200 bytes at least, a body that does not decode changes nothing).

#include "catalogue/stockdetaildialog.h"
#include "support/pagefixture.h"
#include "support/scriptedserver.h"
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

    void figuresFollowTheQuantity() {
        StockDetailDialog dialog(*m_app);
        dialog.vatRate = 18;
        dialog.discountRates = {10, 5, 0, 0};
        dialog.unitPriceWithVat = 100.89;
        dialog.unitPrice->setValue(100);
        dialog.quantity->setValue(2);
        QCOMPARE(dialog.discountAmountBox->text(), QStringLiteral("29,00"));
        QCOMPARE(dialog.priceWithVatBox->text(), QStringLiteral("100,89"));
        QCOMPARE(dialog.totalBox->text(), QStringLiteral("201,78"));
        dialog.quantity->setValue(3);
        QCOMPARE(dialog.totalBox->text(), QStringLiteral("302,67"));
        QVERIFY(dialog.unitPrice->isReadOnly()); // until a flow allows editing
    }

    void enterInTheQuantityConfirms() {
        StockDetailDialog dialog(*m_app);
        dialog.show();
        QTest::keyClick(dialog.quantity, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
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
