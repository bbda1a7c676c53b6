// Grouping a grid's rows: groups by shown value in Turkish order, their summaries, which
// groups stay open through a sort, a filter and new rows.

#include "core/formats.h"
#include "ordertables.h"
#include "widgets/rowgroups.h"
#include "widgets/rowordering.h"

#include <QtTest>

using namespace varnel;
using namespace ordertest;

namespace {

// Copies a vector into a QList so QCOMPARE can print and compare it against the expected lists.
QList<int> listOf(const std::vector<int> &entries) {
    return {entries.cbegin(), entries.cend()};
}

// The ordering and the grouping both read the same cells, so a sort or filter set on ordering
// shows up in what groups produce.
struct Fixture {
    GridCells cells;
    RowOrdering ordering{cells};
    RowGroups groups{cells};
    Fixture() {
        cells.setColumns(columns());
        cells.setTable(table());
    }
    // Negative entries are group headers, -(g+1) for group g; the others are table rows. For
    // example, -2 followed by 0, 8, 6, 2 is the open Bosch group.
    QList<int> entries() { return listOf(groups.group(ordering.rows())); }
    std::size_t groupTitled(const QString &title) const {
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (groups.title(g) == title)
                return g;
        // Returns size() when no group has that title; callers check group < size().
        return groups.size();
    }
};

} // namespace

class RowGroupsTest : public QObject {
    Q_OBJECT

  private slots:
    void groupRowsShowTitleAndSummaries_data();
    void groupRowsShowTitleAndSummaries();
    void openGroupsSurviveSortAndFilter();
    void noGroupingWithoutData();
};

void RowGroupsTest::groupRowsShowTitleAndSummaries_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("nameShown");
    QTest::addColumn<QString>("text");

    // Count in the name column, sum in the amount column; nulls add nothing.
    QTest::newRow("title with its count") << "Bosch" << int(ADI) << true << "Bosch (4)";
    QTest::newRow("group of nulls") << "" << int(ADI) << true << " (1)";
    // Bosch's KALAN sum is 5 + (-1) + 12 + 0 = 16. Mahle's is 0.5 + (-1) = -0.5. Both Valeo rows
    // are null, so its sum is 0.
    QTest::newRow("sum") << "Bosch" << int(KALAN) << true << formatAmount(16.0);
    QTest::newRow("sum of a negative and a half")
        << "Mahle" << int(KALAN) << true << formatAmount(-0.5);
    QTest::newRow("sum of nulls") << "Valeo" << int(KALAN) << true << formatAmount(0.0);
    QTest::newRow("no summary, not the first column") << "Valeo" << int(ADET) << true << "";
    // With ADI hidden, the name column shows the bare count, and the title moves to the brand
    // column.
    QTest::newRow("name hidden: count alone") << "Mahle" << int(ADI) << false << "2";
    QTest::newRow("name hidden: title moves to the brand")
        << "Mahle" << int(MARKA) << false << "Mahle";
}

void RowGroupsTest::groupRowsShowTitleAndSummaries() {
    QFETCH(QString, title);
    QFETCH(int, column);
    QFETCH(bool, nameShown);
    QFETCH(QString, text);

    Fixture f;
    f.cells.setColumnShown(ADI, nameShown);
    // ADI is paired with true and KALAN with false; the cases expect a count under ADI and a sum
    // under KALAN.
    f.groups.setGrouping(MARKA, {{ADI, true}, {KALAN, false}});
    QVERIFY(f.groups.active());
    // All four groups start closed, so only their headers appear, yet rowCount still covers all
    // nine table rows.
    QCOMPARE(f.entries(), (QList<int>{-1, -2, -3, -4}));
    QCOMPARE(f.groups.title(0), QString()); // nulls first, then Turkish order
    QCOMPARE(f.groups.title(1), QStringLiteral("Bosch"));
    QCOMPARE(f.groups.title(3), QStringLiteral("Valeo"));
    QCOMPARE(f.groups.rowCount(), std::size_t(9));
    const std::size_t group = f.groupTitled(title);
    QVERIFY(group < f.groups.size());
    QCOMPARE(f.groups.data(group, column, Qt::DisplayRole).toString(), text);
    QVERIFY(f.groups.data(group, column, Qt::FontRole).value<QFont>().bold());
}

void RowGroupsTest::openGroupsSurviveSortAndFilter() {
    Fixture f;
    f.groups.setGrouping(MARKA, {});
    f.ordering.setSort(ADI, Qt::AscendingOrder);
    // Grouping the current rows first gives groupTitled groups to search.
    f.entries();
    f.groups.toggle(f.groupTitled("Bosch"));
    // Sorted by name, the Bosch rows come in Turkish order: Çay (0), ılık (8), iğne (6), İnce (2).
    QCOMPARE(f.entries(), (QList<int>{-1, -2, 0, 8, 6, 2, -3, -4}));
    QVERIFY(f.groups.isOpen(1));

    f.ordering.setSort(ADI, Qt::DescendingOrder);
    QCOMPARE(f.entries(), (QList<int>{-1, -2, 2, 6, 8, 0, -3, -4}));

    f.ordering.setFilter(MARKA, {"Valeo"}); // Bosch's rows go, and come back open
    // Only Valeo is left, as group 0. Bosch stays open while its rows are filtered out.
    QCOMPARE(f.entries(), (QList<int>{-1}));
    f.groups.toggle(0);
    QCOMPARE(f.entries(), (QList<int>{-1, 1, 5})); // equal names keep the table order
    f.ordering.clearFilters();
    // Without the filter, Bosch (group 1) and Valeo (group 3) both show their rows again.
    QCOMPARE(f.entries(), (QList<int>{-1, -2, 2, 6, 8, 0, -3, -4, 1, 5}));
    // allRows lists every row in group order, whether its group is open or not. Null 3, Bosch 2 6
    // 8 0, Mahle 4 7 (Işık before Dere when descending), Valeo 1 5.
    QCOMPARE(f.groups.allRows(), (std::vector<std::size_t>{3, 2, 6, 8, 0, 4, 7, 1, 5}));

    f.groups.closeAll(); // a new table
    QCOMPARE(f.entries(), (QList<int>{-1, -2, -3, -4}));
    f.groups.toggle(2);
    // Group 2 was opened above, yet setting the grouping again closes every group.
    f.groups.setGrouping(MARKA, {}); // grouping again starts closed
    QCOMPARE(f.entries(), (QList<int>{-1, -2, -3, -4}));
}

void RowGroupsTest::noGroupingWithoutData() {
    Fixture f;
    // With no setGrouping call, MISSING (a column with no data) or -1, the grouping is inactive;
    // ADET activates it.
    QVERIFY(!f.groups.active());
    f.groups.setGrouping(MISSING, {});
    QVERIFY(!f.groups.active());
    f.groups.setGrouping(ADET, {});
    QVERIFY(f.groups.active());
    f.groups.setGrouping(-1, {});
    QVERIFY(!f.groups.active());
}

QTEST_MAIN(RowGroupsTest)
#include "rowgroups_test.moc"
