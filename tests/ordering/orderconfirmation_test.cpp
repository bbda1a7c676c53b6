// The order confirmation's summary: seven lines, every colon in one column, the note whole.

#include "shell/visualstyle.h"
#include "ordering/orderconfirmation.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace varnel;

// Two Qt Test slots: the first checks the text alone, the second the dialog that shows it.
class OrderConfirmationTest : public QObject {
    Q_OBJECT
private slots:
    void summaryLines() {
        // Fields go in summary order: user, account, delivery, cargo kind, amount, cargo company,
        // note. The note carries its own CRLF, so splitting the text gives eight pieces.
        OrderSummary o{"BAYI", "ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.", "Adrese Teslim", "Alıcı Ödemeli",
                       "762,78", "ŞEHİR İÇİ KURYE", "Sabah gelsin.\r\nKapı 2"};
        const QString text = orderSummaryText(o);
        QCOMPARE(text, QStringLiteral("Kullanıcı: BAYI\r\n"
                                      "Cari     : ÖZTÜRK OTO YEDEK PARÇA LTD. ŞTİ.\r\n"
                                      "Teslim   : Adrese Teslim\r\n"
                                      "Kargo    : Alıcı Ödemeli\r\n"
                                      "Tutar    : 762,78\r\n"
                                      "Kargo    : ŞEHİR İÇİ KURYE\r\n"
                                      "Açıklama : Sabah gelsin.\r\nKapı 2"));
        // Each label is 11 characters with its colon at the 10th.
        for (const QString &line : text.split(QStringLiteral("\r\n")).mid(0, 7))
            QCOMPARE(line.indexOf(QLatin1Char(':')), 9);
        // Lines are joined with CRLF, not ended by it, so nothing follows the note.
        QVERIFY(!text.endsWith(QStringLiteral("\r\n")));
    }

    void dialogShowsTheSummaryInAFixedPitchFont() {
        // Styling the application before the dialog is built and polishing both widgets lets the
        // fonts be resolved before they are checked.
        applyVisualStyle(*qApp); // the program's look sets the fonts
        OrderConfirmationDialog dialog(OrderSummary{"A", "B", "C", "D", "1,00", "E", ""});
        dialog.ensurePolished();
        dialog.summaryLabel->ensurePolished();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sipariş Onay"));
        QVERIFY(QFontInfo(dialog.summaryLabel->font()).fixedPitch());
        // Even with an empty note the label line stays: six line breaks, seven lines.
        QCOMPARE(dialog.summaryLabel->text().count(QLatin1Char('\n')), 6);
        QCOMPARE(dialog.summaryLabel->size(), QSize(470, 171));
        // A zero-delay shot runs only once exec() has started its event loop, so the click closes
        // the dialog from inside it. The same dialog is shown again for "Hayır".
        QTimer::singleShot(0, dialog.yesButton, &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QTimer::singleShot(0, dialog.noButton, &QPushButton::click);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(OrderConfirmationTest)
#include "orderconfirmation_test.moc"
