// The stock detail dialog's figures against the hand-worked basket lines the server's stored
// line is tested with, and the dialog's own edges.

#include "catalogue/linefigures.h"
#include "support/moneycases.h"

#include <QtTest>

#include <limits>

using namespace varnel;

namespace {

// Converts whole cents into lira; for example, 12345 becomes 123.45.
double lira(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

} // namespace

class LineFiguresTest : public QObject {
    Q_OBJECT
private slots:
    // Adds one row per entry of kMoneyCases, named after the entry. The index is passed, and the
    // case is looked up again in the test.
    void sameAsTheStoredLine_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(test::kMoneyCases)); ++i)
            QTest::newRow(test::kMoneyCases[i].name) << i;
    }

    void sameAsTheStoredLine() {
        QFETCH(int, index);
        const test::MoneyCase &c = test::kMoneyCases[index];
        // The same price, quantity, four rates and VAT as the stored line. QCOMPARE compares the
        // double results fuzzily against the case's cents.
        const auto f = computeLine(c.unitPrice, c.quantity, c.rates, c.vat);
        QVERIFY(f.has_value());
        QCOMPARE(f->discountAmount, lira(c.discount));
        QCOMPARE(f->netTotal, lira(c.net));
        QCOMPARE(f->netUnitPrice, lira(c.netUnit));
        QCOMPARE(f->unitPriceWithVat, lira(c.netUnitWithVat));
        QCOMPARE(f->total, lira(c.total));
    }

    void edges_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<double>("netTotal");
        QTest::addColumn<double>("total");
        // 150 with VAT 20 % is 180: the rate is no surcharge.
        QTest::newRow("a rate below 0 is skipped") << 50.0 << 3 << -10.0 << true << 150.0 << 180.0;
        // With quantity 0, both totals are 0.
        QTest::newRow("quantity 0") << 100.0 << 0 << 10.0 << true << 0.0 << 0.0;
        // A NaN price, or one as large as 1e16, gives no figures at all.
        QTest::newRow("no price") << std::numeric_limits<double>::quiet_NaN() << 1 << 0.0 << false
                                  << 0.0 << 0.0;
        QTest::newRow("a price past any amount") << 1e16 << 1 << 0.0 << false << 0.0 << 0.0;
    }

    void edges() {
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(double, rate);
        QFETCH(bool, shown);
        // The row's rate goes into the first of the four discount slots, and VAT is 20 in every
        // row.
        const auto f = computeLine(price, quantity, {rate, 0, 0, 0}, 20);
        QCOMPARE(f.has_value(), shown);
        if (!f)
            return;
        QTEST(f->netTotal, "netTotal");
        QTEST(f->total, "total");
        // With quantity 0, the unit price with VAT is also 0, not the price plus VAT: 100 with 20
        // % still gives 0 here.
        if (quantity == 0)
            QCOMPARE(f->unitPriceWithVat, 0.0);
    }
};

QTEST_MAIN(LineFiguresTest)
#include "linefigures_test.moc"
