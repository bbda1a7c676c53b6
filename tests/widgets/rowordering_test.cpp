// The row order of a grid: stable sorts with nulls first and Turkish letters, filters on the
// shown texts combined over columns, the distinct values a filter popup offers.

#include "core/formats.h"
#include "ordertables.h"
#include "widgets/rowordering.h"

#include <QtTest>

using namespace varnel;
using namespace ordertest;

namespace {

// Copies the ordering's rows into a QList so QCOMPARE can compare them with the expected lists.
QList<int> listOf(const std::vector<int> &rows) {
    return {rows.cbegin(), rows.cend()};
}

using Filters = QList<QPair<int, QStringList>>;

struct Fixture {
    GridCells cells;
    RowOrdering ordering{cells};
    Fixture() {
        cells.setColumns(columns());
        cells.setTable(table());
    }
    // Turns each column's allowed texts into a set and gives it to setFilter, one column at a
    // time.
    void filter(const Filters &filters) {
        for (const auto &[column, values] : filters)
            ordering.setFilter(column, QSet<QString>(values.cbegin(), values.cend()));
    }
};

} // namespace

class RowOrderingTest : public QObject {
    Q_OBJECT

  private slots:
    void sortsStablyWithNullsFirst_data();
    void sortsStablyWithNullsFirst();
    void filtersCombineOverColumns_data();
    void filtersCombineOverColumns();
    void distinctValuesIgnoreTheirOwnFilter_data();
    void distinctValuesIgnoreTheirOwnFilter();
    void clearingForgetsSortAndFilters();
};

void RowOrderingTest::sortsStablyWithNullsFirst_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<bool>("permutes");

    // C < Ç < D, ı sorts as I and before İ, i sorts as İ; "Cam" and "cam" keep their order.
    QTest::newRow("Turkish ascending")
        << int(ADI) << int(Qt::AscendingOrder) << QList<int>{3, 1, 5, 0, 7, 8, 4, 6, 2} << true;
    QTest::newRow("Turkish descending")
        << int(ADI) << int(Qt::DescendingOrder) << QList<int>{2, 6, 4, 8, 7, 0, 1, 5, 3} << true;
    QTest::newRow("amounts ascending")
        << int(KALAN) << int(Qt::AscendingOrder) << QList<int>{1, 5, 2, 7, 8, 4, 0, 3, 6} << true;
    QTest::newRow("amounts descending, nulls last")
        << int(KALAN) << int(Qt::DescendingOrder) << QList<int>{6, 0, 3, 4, 8, 2, 7, 1, 5} << true;
    QTest::newRow("integers ascending")
        << int(ADET) << int(Qt::AscendingOrder) << QList<int>{3, 8, 6, 1, 4, 2, 7, 0, 5} << true;
    // A column with no data, or no column at all, leaves table order, and permutes() reports
    // false.
    QTest::newRow("column without data") << int(MISSING) << int(Qt::AscendingOrder)
                                         << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << false;
    QTest::newRow("no column") << -1 << int(Qt::DescendingOrder)
                               << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << false;
}

void RowOrderingTest::sortsStablyWithNullsFirst() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<int>, rows);
    QFETCH(bool, permutes);

    Fixture f;
    // Without this earlier sort, the no-sort cases would pass even if an old sort were kept.
    f.ordering.setSort(ADET, Qt::DescendingOrder); // the previous sort must not leak into this one
    f.ordering.setSort(column, Qt::SortOrder(order));
    QCOMPARE(f.ordering.permutes(), permutes);
    QCOMPARE(listOf(f.ordering.rows()), rows);
    // sortColumn echoes what was set, even MISSING or -1, though neither reorders anything.
    QCOMPARE(f.ordering.sortColumn(), column);
}

void RowOrderingTest::filtersCombineOverColumns_data() {
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QList<int>>("rows");

    const QString amount5 = formatAmount(5.0);
    // With sort column -1 the rows that pass keep table order.
    QTest::newRow("one brand") << Filters{{MARKA, {"Bosch"}}} << -1 << QList<int>{0, 2, 6, 8};
    // The empty text matches a null brand, which lets in row 3.
    QTest::newRow("a brand or none")
        << Filters{{MARKA, {"Mahle", ""}}} << -1 << QList<int>{3, 4, 7};
    // A check box filters on its shown text: "Hayır" matches ONAY 0 (rows 1, 4, 7) but not the
    // null ONAY of row 5.
    QTest::newRow("check box by its text")
        << Filters{{ONAY, {"Hayır"}}} << -1 << QList<int>{1, 4, 7};
    QTest::newRow("amount by its shown text")
        << Filters{{KALAN, {amount5}}} << -1 << QList<int>{0, 3};
    // Columns combine with AND, and values within a column with OR. Valeo or Mahle gives rows 1,
    // 4, 5, 7; requiring Hayır removes row 5.
    QTest::newRow("two columns") << Filters{{MARKA, {"Valeo", "Mahle"}}, {ONAY, {"Hayır"}}} << -1
                                 << QList<int>{1, 4, 7};
    // Allowing "" also lets in row 5's null. Sorting by name then gives Cam 1, cam 5, Dere 7, Işık
    // 4.
    QTest::newRow("two columns, sorted by name")
        << Filters{{MARKA, {"Valeo", "Mahle"}}, {ONAY, {"Hayır", ""}}} << int(ADI)
        << QList<int>{1, 5, 7, 4};
    // An empty set of allowed values lets no row pass.
    QTest::newRow("nothing allowed") << Filters{{MARKA, {}}} << -1 << QList<int>{};
    // Cells of a column without data match the empty text, so "" keeps all nine rows, and "x"
    // keeps none.
    QTest::newRow("column without data, empty allowed")
        << Filters{{MISSING, {""}}} << -1 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("column without data, a text") << Filters{{MISSING, {"x"}}} << -1 << QList<int>{};
}

void RowOrderingTest::filtersCombineOverColumns() {
    QFETCH(Filters, filters);
    QFETCH(int, sortColumn);
    QFETCH(QList<int>, rows);

    Fixture f;
    f.filter(filters);
    f.ordering.setSort(sortColumn, Qt::AscendingOrder);
    // Any filter makes permutes() true, even when the rows that pass are in table order.
    QVERIFY(f.ordering.permutes());
    QCOMPARE(listOf(f.ordering.rows()), rows);
    for (const auto &[column, values] : filters)
        QVERIFY(f.ordering.hasFilter(column));
}

void RowOrderingTest::distinctValuesIgnoreTheirOwnFilter_data() {
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("brands, null first")
        << Filters{} << int(MARKA) << -1 << QStringList{"", "Bosch", "Mahle", "Valeo"};
    // A column's own filter is ignored: with only Bosch allowed, all four brand values are still
    // offered.
    QTest::newRow("brands under their own filter")
        << Filters{{MARKA, {"Bosch"}}} << int(MARKA) << -1
        << QStringList{"", "Bosch", "Mahle", "Valeo"};
    // Another column's filter does narrow them: Hayır rows 1, 4, 7 carry only Mahle and Valeo.
    QTest::newRow("brands under another column's filter")
        << Filters{{ONAY, {"Hayır"}}} << int(MARKA) << -1 << QStringList{"Mahle", "Valeo"};
    QTest::newRow("names in Turkish order") << Filters{{MARKA, {"Bosch"}}} << int(ADI) << -1
                                            << QStringList{"Çay", "ılık", "iğne", "İnce"};
    // Amount values are distinct and in numeric order; rows 0 and 3 both hold 5, which is listed
    // once.
    QTest::newRow("amounts in numeric order")
        << Filters{} << int(KALAN) << -1 << QStringList{"",
                                                        formatAmount(-1),
                                                        formatAmount(0),
                                                        formatAmount(0.5),
                                                        formatAmount(5),
                                                        formatAmount(12)};
    // A cap of 3 keeps the first three values, counting the empty one.
    QTest::newRow("amounts capped")
        << Filters{} << int(KALAN) << 3 << QStringList{"", formatAmount(-1), formatAmount(0)};
    // Check box values follow their numbers, 0 before 1, so Hayır comes before Evet.
    QTest::newRow("check box texts")
        << Filters{} << int(ONAY) << -1 << QStringList{"", "Hayır", "Evet"};
    // A column without data offers no values at all, not even the empty text.
    QTest::newRow("column without data") << Filters{} << int(MISSING) << -1 << QStringList{};
}

void RowOrderingTest::distinctValuesIgnoreTheirOwnFilter() {
    QFETCH(Filters, filters);
    QFETCH(int, column);
    QFETCH(int, cap);
    QFETCH(QStringList, values);

    Fixture f;
    f.filter(filters);
    QCOMPARE(f.ordering.distinctValues(column, cap), values);
}

void RowOrderingTest::clearingForgetsSortAndFilters() {
    Fixture f;
    f.filter({{MARKA, {"Bosch"}}, {ONAY, {"Evet"}}});
    f.ordering.setSort(KALAN, Qt::DescendingOrder);
    f.ordering.clearFilter(MARKA);
    QVERIFY(!f.ordering.hasFilter(MARKA));
    // Without the brand filter, the Evet rows 0, 2, 3, 6, 8 sorted by KALAN descending give 12, 5,
    // 5, 0, -1. Rows 0 and 3 keep table order.
    QCOMPARE(listOf(f.ordering.rows()), (QList<int>{6, 0, 3, 8, 2}));
    f.ordering.clearFilters();
    QVERIFY(!f.ordering.hasFilters());
    QVERIFY(f.ordering.permutes()); // the sort stays
    // clear() drops the sort as well, so the rows return to table order and sortColumn to -1.
    f.ordering.clear();
    QVERIFY(!f.ordering.permutes());
    QCOMPARE(f.ordering.sortColumn(), -1);
    QCOMPARE(listOf(f.ordering.rows()), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

// No widget is shown here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(RowOrderingTest)
#include "rowordering_test.moc"
