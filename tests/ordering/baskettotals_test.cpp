// The totals box of the basket (the marked lines) and of an order or balance list (every line):
// the lines' own amounts against hand-worked values, rounded as running sums, shown in the
// Turkish number format, with the basket's one-lira rule for hidden rows.

#include "core/formats.h"
#include "ordering/baskettotals.h"

#include <QtTest>

using namespace varnel;

namespace {

struct Line {
    int sec;
    double tutar, indirim, vergi;
};

DataTable basket(const QList<Line> &lines) {
    DataTable t;
    const auto sec = t.addColumn("SEC", ColumnType::Int32);
    const auto tutar = t.addColumn("TUTAR", ColumnType::Float64);
    const auto indirim = t.addColumn("INDIRIMTUTAR", ColumnType::Float64);
    const auto vergi = t.addColumn("VERGITUTARI", ColumnType::Float64);
    for (const Line &l : lines) {
        const auto r = t.appendRow();
        t.setInteger(r, sec, l.sec);
        t.setNumber(r, tutar, l.tutar);
        t.setNumber(r, indirim, l.indirim);
        t.setNumber(r, vergi, l.vergi);
    }
    return t;
}

} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class LineTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void totals_data() {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QStringList>("shown"); // toplam, indirim, ara, vergi, genel
        QTest::addColumn<bool>("indirimRow");
        QTest::addColumn<bool>("vergiRow");
        QTest::addColumn<QStringList>("allShown"); // the same over every line

        // The demo brake pads and spark plugs: 1,234.50 − 601.20 = 633.30 + 126.66 = 759.96;
        // 5.20 − 2.85 = 2.35 + 0.47; unmarked 999 is left out.
        QTest::newRow("two marked, one not")
            << QList<Line>{{1, 1234.50, 601.20, 126.66}, {1, 5.20, 2.85, 0.47}, {0, 999.00, 0, 199.80}}
            << QStringList{"1.239,70", "604,05", "635,65", "127,13", "762,78"} << true << true
            << QStringList{"2.238,70", "604,05", "1.634,65", "326,93", "1.961,58"};
        QTest::newRow("none marked")
            << QList<Line>{{0, 100, 10, 18}, {0, 50, 0, 9}}
            << QStringList{"0,00", "0,00", "0,00", "0,00", "0,00"} << false << false
            << QStringList{"150,00", "10,00", "140,00", "27,00", "167,00"};
        QTest::newRow("empty basket") << QList<Line>{}
                                      << QStringList{"0,00", "0,00", "0,00", "0,00", "0,00"} << false << false
                                      << QStringList{"0,00", "0,00", "0,00", "0,00", "0,00"};
        // Tax of exactly one lira hides its row; a kuruş more shows it. Likewise the discount.
        QTest::newRow("tax 1.00, discount 1.00")
            << QList<Line>{{1, 10, 0.40, 0.60}, {1, 5, 0.60, 0.40}}
            << QStringList{"15,00", "1,00", "14,00", "1,00", "15,00"} << false << false
            << QStringList{"15,00", "1,00", "14,00", "1,00", "15,00"};
        QTest::newRow("tax 1.01, discount 1.01")
            << QList<Line>{{1, 10, 0.41, 0.61}, {1, 5, 0.60, 0.40}}
            << QStringList{"15,00", "1,01", "13,99", "1,01", "15,00"} << true << true
            << QStringList{"15,00", "1,01", "13,99", "1,01", "15,00"};
        // Running sums are rounded after every line: 0.005 + 0.005 gives 0.01 + 0.01 = 0.02,
        // where the rounded sum of the raw amounts would be 0.01.
        QTest::newRow("rounded running sums")
            << QList<Line>{{1, 0.005, 0, 0.005}, {1, 0.005, 0, 0.005}}
            << QStringList{"0,02", "0,00", "0,02", "0,02", "0,04"} << false << false
            << QStringList{"0,02", "0,00", "0,02", "0,02", "0,04"};
        // A mark other than 1 does not count.
        QTest::newRow("mark 2 is no mark")
            << QList<Line>{{2, 100, 0, 20}, {1, 1000000, 0, 200000}}
            << QStringList{"1.000.000,00", "0,00", "1.000.000,00", "200.000,00", "1.200.000,00"}
            << false << true
            << QStringList{"1.000.100,00", "0,00", "1.000.100,00", "200.020,00", "1.200.120,00"};
        // VAT 10 % on 900 net and 20 % on 250.50: the tax is what the lines carry, 140.10,
        // not a rate on the whole (18 % would be 207.09).
        QTest::newRow("mixed tax rates")
            << QList<Line>{{1, 1000, 100, 90}, {1, 250.50, 0, 50.10}, {0, 10, 0, 1}}
            << QStringList{"1.250,50", "100,00", "1.150,50", "140,10", "1.290,60"} << true << true
            << QStringList{"1.260,50", "100,00", "1.160,50", "141,10", "1.301,60"};
        // A credit line: negative sums, no rows shown.
        QTest::newRow("negative")
            << QList<Line>{{1, -2, 0, -0.40}}
            << QStringList{"-2,00", "0,00", "-2,00", "-0,40", "-2,40"} << false << false
            << QStringList{"-2,00", "0,00", "-2,00", "-0,40", "-2,40"};
    }

    void totals() {
        QFETCH(QList<Line>, lines);
        QFETCH(QStringList, shown);
        QFETCH(bool, indirimRow);
        QFETCH(bool, vergiRow);
        QFETCH(QStringList, allShown);
        const auto texts = [](const LineTotals &t) {
            return QStringList{formatAmount(t.total), formatAmount(t.discount),
                               formatAmount(t.subtotal), formatAmount(t.tax),
                               formatAmount(t.grandTotal)};
        };
        const LineTotals t = sumMarkedLines(basket(lines));
        QCOMPARE(texts(t), shown);
        QCOMPARE(t.showDiscount(), indirimRow);
        QCOMPARE(t.showTax(), vergiRow);
        QCOMPARE(texts(sumAllLines(basket(lines))), allShown);
    }

    void tableWithoutMarksSumsNothing() {
        DataTable t;
        t.addColumn("TUTAR", ColumnType::Float64);
        t.setNumber(t.appendRow(), 0, 50);
        QCOMPARE(sumMarkedLines(t).grandTotal, 0.0);
        QCOMPARE(sumAllLines(t).grandTotal, 50.0);
    }
};

QTEST_GUILESS_MAIN(LineTotalsTest)
#include "baskettotals_test.moc"
