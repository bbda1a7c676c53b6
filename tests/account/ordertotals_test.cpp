// The grand total's two-digit format of the order and balance windows, and the price change
// dialog's figures, against hand-worked values.

#include "account/ordertotals.h"
#include "core/formats.h"

#include <QtTest>

using namespace varnel;

// Checks the pure figure helpers against values worked out by hand, each through its own data
// table. formatTwoDigitAmount pads the whole part to at least two digits, groups thousands with
// '.' and writes two decimals after ','. netPriceOf reduces a price by a percentage and adds VAT.
// acceptablePriceChange decides which price and rate pairs a price change may use.
class OrderFiguresTest : public QObject {
    Q_OBJECT
  private slots:
    void twoDigitFormat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The whole part is padded to two digits, so zero is shown as "00,00".
        QTest::newRow("zero") << 0.0 << "00,00";
        QTest::newRow("one digit") << 9.994 << "09,99";
        // 9.995 rounds up to "10,00", while 9.994 above stays at "09,99".
        QTest::newRow("rounds up to two digits") << 9.995 << "10,00";
        QTest::newRow("two digits") << 12.5 << "12,50";
        // Thousands are grouped with '.', and the fraction 0.891 rounds to ",89".
        QTest::newRow("grouped") << 1234567.891 << "1.234.567,89";
        // The minus sign goes before the padded digits.
        QTest::newRow("negative one digit") << -0.5 << "-00,50";
    }
    void twoDigitFormat() {
        QFETCH(double, value);
        QFETCH(QString, shown);
        QCOMPARE(formatTwoDigitAmount(value), shown);
    }

    void netPrice_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("withVat");
        // 50 less 10 % gives 45; 45 × 1.18 = 53.10, the same factor that turns 50 into 59 in the
        // next row.
        QTest::newRow("rate 10 on 50") << 50.0 << 10.0 << "45,00"
                                       << "53,10";
        QTest::newRow("rate 0 leaves the price") << 50.0 << 0.0 << "50,00"
                                                 << "59,00";
        // A negative rate is handled like rate 0: the net price is 50 and the price with VAT is
        // 59.
        QTest::newRow("negative rate leaves the price") << 50.0 << -5.0 << "50,00"
                                                        << "59,00";
        // A rate of 100 brings both the net price and the price with VAT down to zero.
        QTest::newRow("rate 100") << 50.0 << 100.0 << "00,00"
                                  << "00,00";
        // 7.35 less 12.5 % = 6.43125; with VAT 7.588875: shown, not rounded otherwise.
        QTest::newRow("odd figures") << 7.35 << 12.5 << "06,43"
                                     << "07,59";
    }
    void netPrice() {
        QFETCH(double, price);
        QFETCH(double, rate);
        QFETCH(QString, net);
        QFETCH(QString, withVat);
        const NetPrice n = netPriceOf(price, rate);
        QCOMPARE(formatTwoDigitAmount(n.net), net);
        QCOMPARE(formatTwoDigitAmount(n.withVat), withVat);
    }

    void acceptablePrice_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("acceptable");
        // The accepted cases need a price above 0 and a rate from 0 to 100, both ends included.
        QTest::newRow("price and rate") << 10.0 << 15.0 << true;
        QTest::newRow("rate 0") << 10.0 << 0.0 << true;
        QTest::newRow("rate 100") << 10.0 << 100.0 << true;
        QTest::newRow("price 0") << 0.0 << 10.0 << false;
        QTest::newRow("negative price") << -1.0 << 10.0 << false;
        // Just past either end of the rate range, by 0.01, is enough to be refused.
        QTest::newRow("rate above 100") << 10.0 << 100.01 << false;
        QTest::newRow("negative rate") << 10.0 << -0.01 << false;
    }
    void acceptablePrice() {
        QFETCH(double, price);
        QFETCH(double, rate);
        QFETCH(bool, acceptable);
        QCOMPARE(acceptablePriceChange(price, rate), acceptable);
    }
};

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is enough because these helpers use no
// widgets.
QTEST_GUILESS_MAIN(OrderFiguresTest)
#include "ordertotals_test.moc"
