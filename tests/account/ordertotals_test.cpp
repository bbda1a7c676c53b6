// The "Tutar" figures of an order and of a balance list, and the price change dialog's figures,
// against hand-worked values.

#include "account/ordertotals.h"
#include "core/formats.h"

#include <QtTest>

using namespace varnel;

namespace {

struct Line {
    double tutar, indirim;
};

DataTable lines(const QList<Line> &rows) {
    DataTable t;
    const auto tutar = t.addColumn("TUTAR", ColumnType::Float64);
    const auto indirim = t.addColumn("INDIRIMTUTAR", ColumnType::Float64);
    // The lines' own tax, which the 18 % estimate ignores.
    const auto vergi = t.addColumn("VERGITUTARI", ColumnType::Float64);
    for (const Line &l : rows) {
        const auto r = t.appendRow();
        t.setNumber(r, tutar, l.tutar);
        t.setNumber(r, indirim, l.indirim);
        t.setNumber(r, vergi, 999);
    }
    return t;
}

} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class OrderTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void totals_data() {
        QTest::addColumn<QList<Line>>("rows");
        QTest::addColumn<QStringList>("shown"); // toplam, indirim, ara, vergi, genel

        QTest::newRow("100.00 without discount")
            << QList<Line>{{60, 0}, {40, 0}} << QStringList{"100,00", "0,00", "100,00", "18,00", "118,00"};
        // 250 + 1,000.10 = 1,250.10 less 125.05 = 1,125.05; × 1.18 = 1,327.559 → 1,327.56.
        QTest::newRow("with discount")
            << QList<Line>{{250, 25}, {1000.10, 100.05}}
            << QStringList{"1.250,10", "125,05", "1.125,05", "202,51", "1.327,56"};
        // 5 − 0.50 = 4.50; tax 0.81; 5.31 keeps a leading zero.
        QTest::newRow("grand total under 10")
            << QList<Line>{{5, 0.5}} << QStringList{"5,00", "0,50", "4,50", "0,81", "05,31"};
        QTest::newRow("no lines") << QList<Line>{} << QStringList{"0,00", "0,00", "0,00", "0,00", "00,00"};
        // Running sums are rounded after every line: 0.005 three times is 0.01, 0.02, 0.03
        // where the plain sum would round to 0.02.
        QTest::newRow("rounded running sums")
            << QList<Line>{{0.005, 0}, {0.005, 0}, {0.005, 0}}
            << QStringList{"0,03", "0,00", "0,03", "0,01", "00,04"};
        // A credit order: the leading zero comes after the sign.
        QTest::newRow("negative") << QList<Line>{{-2, 0}} << QStringList{"-2,00", "0,00", "-2,00", "-0,36", "-02,36"};
    }
    void totals() {
        QFETCH(QList<Line>, rows);
        QFETCH(QStringList, shown);
        const OrderTotals t = sumOrderLines(lines(rows));
        QCOMPARE(QStringList({formatAmount(t.total), formatAmount(t.discount), formatAmount(t.subtotal),
                              formatAmount(t.tax), formatTwoDigitAmount(t.grandTotal)}),
                 shown);
    }

    void twoDigitFormat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0.0 << "00,00";
        QTest::newRow("one digit") << 9.994 << "09,99";
        QTest::newRow("rounds up to two digits") << 9.995 << "10,00";
        QTest::newRow("two digits") << 12.5 << "12,50";
        QTest::newRow("grouped") << 1234567.891 << "1.234.567,89";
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
        QTest::newRow("rate 10 on 50") << 50.0 << 10.0 << "45,00" << "53,10";
        QTest::newRow("rate 0 leaves the price") << 50.0 << 0.0 << "50,00" << "59,00";
        QTest::newRow("negative rate leaves the price") << 50.0 << -5.0 << "50,00" << "59,00";
        QTest::newRow("rate 100") << 50.0 << 100.0 << "00,00" << "00,00";
        // 7.35 less 12.5 % = 6.43125; with VAT 7.588875: shown, not rounded otherwise.
        QTest::newRow("odd figures") << 7.35 << 12.5 << "06,43" << "07,59";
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
        QTest::newRow("price and rate") << 10.0 << 15.0 << true;
        QTest::newRow("rate 0") << 10.0 << 0.0 << true;
        QTest::newRow("rate 100") << 10.0 << 100.0 << true;
        QTest::newRow("price 0") << 0.0 << 10.0 << false;
        QTest::newRow("negative price") << -1.0 << 10.0 << false;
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

QTEST_GUILESS_MAIN(OrderTotalsTest)
#include "ordertotals_test.moc"
