// The discount chain, VAT and totals of the stock detail dialog against hand-worked values.

#include "catalogue/linefigures.h"

#include <QtTest>

using namespace varnel;

class LineFiguresTest : public QObject {
    Q_OBJECT
private slots:
    void chains_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QList<double>>("rates");
        QTest::addColumn<double>("vat");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("netTotal");
        QTest::addColumn<double>("netUnit");
        QTest::addColumn<double>("withVat");
        QTest::addColumn<double>("total");

        // 200 → 180 → 171; 85.5 × 1.18 = 100.89; × 2 = 201.78
        QTest::newRow("10 and 5 percent") << 100.0 << 2 << QList<double>{10, 5, 0, 0} << 18.0
                                          << 29.0 << 171.0 << 85.5 << 100.89 << 201.78;
        // 1234.5 → 740.70 → 666.63 → 633.2985 (net 633.30); × 1.20 = 759.96
        QTest::newRow("40, 10 and 5 percent") << 1234.5 << 1 << QList<double>{40, 10, 5, 0}
                                              << 20.0 << 601.2015 << 633.3 << 633.3 << 759.96
                                              << 759.96;
        // 4.69 → 2.345, a binary tie that a user reads as 2.35; × 1.20 = 2.82
        QTest::newRow("tie rounds up") << 4.69 << 1 << QList<double>{50, 0, 0, 0} << 20.0
                                       << 2.345 << 2.35 << 2.35 << 2.82 << 2.82;
        // A rate of 0 or less is skipped, not a surcharge.
        QTest::newRow("negative rate skipped") << 50.0 << 3 << QList<double>{-10, 0, 0, 0} << 20.0
                                               << 0.0 << 150.0 << 50.0 << 60.0 << 180.0;
        QTest::newRow("quantity 0") << 100.0 << 0 << QList<double>{10, 0, 0, 0} << 18.0 << 0.0
                                    << 0.0 << 0.0 << 0.0 << 0.0;
        // 3 × 33.33 = 99.99, less 3 % = 96.9903 → 96.99; unit 32.33; × 1.10 = 35.563 → 35.56
        QTest::newRow("unit price of an odd total") << 33.33 << 3 << QList<double>{3, 0, 0, 0}
                                                    << 10.0 << 2.9997 << 96.99 << 32.33 << 35.56
                                                    << 106.68;
        QTest::newRow("all four rates") << 1000.0 << 1 << QList<double>{10, 10, 10, 10} << 20.0
                                        << 343.9 << 656.1 << 656.1 << 787.32 << 787.32;
    }

    void chains() {
        QFETCH(double, price);
        QFETCH(int, quantity);
        QFETCH(QList<double>, rates);
        QFETCH(double, vat);
        const LineFigures s = computeLine(price, quantity, {rates[0], rates[1], rates[2], rates[3]}, vat);
        QTEST(std::round(s.discountAmount * 1e6) / 1e6, "discount");
        QTEST(s.netTotal, "netTotal");
        QTEST(s.netUnitPrice, "netUnit");
        QTEST(s.unitPriceWithVat, "withVat");
        QTEST(s.total, "total");
    }
};

QTEST_MAIN(LineFiguresTest)
#include "linefigures_test.moc"
