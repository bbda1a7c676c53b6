// The grid model: cell texts and icons, sorting, filters, summaries, keyboard search,
// 100,000 rows.

#include "gridtables.h"
#include "widgets/datagridmodel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

using namespace varnel;
using namespace gridtest;

namespace {

// Column positions in the order partsColumns() lists them, so DURUM is 0 and PRICE is 10, eleven
// columns in all; passesModelTesterThroughEveryChange checks that count.
enum Col { DURUM, ADI, MARKA, KALAN, RESIM, Y, K, TARIH, ADET, STOKNO, PRICE };

// Lists the table row behind each shown row, top to bottom; a group row gives -1, as
// groupsRowsWithTheirSummaries checks.
QList<qint64> sourceRows(const DataGridModel &model) {
    QList<qint64> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append(model.sourceRow(r));
    return rows;
}

// Turns the allowed texts into the set that setColumnFilter takes; duplicate texts collapse into
// one entry.
QSet<QString> set(const QStringList &values) { return {values.cbegin(), values.cend()}; }

// A one-column, one-row table for a display case; an empty `value` is a null cell.
std::shared_ptr<DataTable> oneCell(ColumnType type, const QString &value) {
    auto table = std::make_shared<DataTable>();
    table->addColumn("C", type);
    const auto row = table->appendRow();
    // Only a null QString, as QString() in the data rows, leaves the cell unset; a non-null empty
    // string would still be written below.
    if (value.isNull())
        return table;
    switch (type) {
    case ColumnType::String: table->setText(row, 0, value.toStdString()); break;
    // Float64, Date and DateTime cells all take a double, so a date is given as its day number
    // such as 45000 and a date-time adds the day fraction, as in 45000.75.
    case ColumnType::Float64:
    case ColumnType::Date:
    case ColumnType::DateTime: table->setNumber(row, 0, value.toDouble()); break;
    // Every other type, Int32 and Int64 in the data rows, is parsed as a 64-bit integer.
    default: table->setInteger(row, 0, value.toLongLong()); break;
    }
    return table;
}

} // namespace

// Each slot runs as a test; a slot ending in _data fills the rows that its partner of the same
// name then runs once each, reading them through QFETCH.
class DataGridModelTest : public QObject {
    Q_OBJECT

private slots:
    void passesModelTesterThroughEveryChange();
    void displayOfCells_data();
    void displayOfCells();
    void rawValues_data();
    void rawValues();
    void headerShowsCaptionElseField();
    void sortsRawValuesStablyWithNullsFirst_data();
    void sortsRawValuesStablyWithNullsFirst();
    void sortKeepsPersistentIndexes();
    void filtersByShownText_data();
    void filtersByShownText();
    void clearingFiltersShowsEveryRow();
    void distinctValuesForThePopup_data();
    void distinctValuesForThePopup();
    void summariesCoverShownRowsOnly_data();
    void summariesCoverShownRowsOnly();
    void findRowComparesPrefixesInTurkish_data();
    void findRowComparesPrefixesInTurkish();
    void groupsRowsWithTheirSummaries();
    void hundredThousandRowsSortAndFilter();
};

// Groups in ascending order of their value, collapsed at first, each with its summaries; the
// footer and an export still cover every row.
void DataGridModelTest::groupsRowsWithTheirSummaries() {
    DataGridModel model;
    // The tester watches every signal the model sends for the rest of the slot and fails the
    // current test on any inconsistency in counts, indexes or parents.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    model.setGrouping(MARKA, {{ADI, true}, {KALAN, false}});
    // Names each shown row: a group row by the group value it shows in column DURUM, a data row by
    // its table row number.
    auto titles = [&model] {
        QStringList t;
        for (int r = 0; r < model.rowCount(); ++r)
            t << (model.isGroupRow(r) ? model.displayText(r, DURUM) : QString::number(model.sourceRow(r)));
        return t;
    };
    // Bosch holds rows 0 and 2, Mahle row 3, Valeo rows 1 and 5, and row 4 has no brand, so the
    // null group with title "" comes first and every group starts collapsed.
    QCOMPARE(titles(), (QStringList{"", "Bosch", "Mahle", "Valeo"}));
    // No data row is shown yet, so every entry is -1.
    QCOMPARE(sourceRows(model), (QList<qint64>{-1, -1, -1, -1}));
    // The group row shows 2 under ADI, one for each of Bosch's two rows.
    QCOMPARE(model.displayText(1, ADI), QStringLiteral("2"));
    // Bosch's KALAN is 5 + 12.5 = 17.5, shown with a decimal comma.
    QCOMPARE(model.displayText(1, KALAN), QStringLiteral("17,50"));
    QCOMPARE(model.displayText(3, KALAN), QStringLiteral("12,50")); // a null counts as nothing
    // A group row leaves the grouped column itself blank.
    QCOMPARE(model.displayText(1, MARKA), QString());
    // The vertical header marks a collapsed group with "+" and, further down, an open one with a
    // minus sign.
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("+"));
    // count and sum cover all six table rows even while every group is collapsed: 5 + 12.5 − 1 +
    // 12.5 = 29.
    QCOMPARE(model.count(), 6);
    QCOMPARE(model.sum(KALAN), 29.0);

    // Opening Bosch inserts its rows 0 and 2 right after it, in table order since no sort is set
    // yet.
    model.toggleGroup(1);
    QCOMPARE(titles(), (QStringList{"", "Bosch", "0", "2", "Mahle", "Valeo"}));
    QCOMPARE(model.headerData(1, Qt::Vertical).toString(), QStringLiteral("−"));
    // The search reaches opened rows: view row 3 is table row 2, whose name starts with "cam".
    QCOMPARE(model.findRow(ADI, QStringLiteral("cam")), 3);
    model.sort(KALAN, Qt::DescendingOrder); // within the groups; an open group stays open
    // Inside Bosch, row 2 with 12.5 now sits above row 0 with 5.
    QCOMPARE(titles(), (QStringList{"", "Bosch", "2", "0", "Mahle", "Valeo"}));
    model.toggleGroup(2); // not a group row: nothing
    QCOMPARE(model.rowCount(), 6);
    model.toggleGroup(1);
    QCOMPARE(titles(), (QStringList{"", "Bosch", "Mahle", "Valeo"}));

    // Every table row comes back in group order, collapsed groups included, sorted inside each
    // group by KALAN descending: 4, Bosch 2 and 0, Mahle 3, then Valeo 5 before its null row 1.
    const std::vector<std::size_t> all = model.shownTableRows();
    QCOMPARE(QList<std::size_t>(all.begin(), all.end()), (QList<std::size_t>{4, 2, 0, 3, 5, 1}));
    // Filtering leaves only the Bosch and Valeo groups, and the footer count drops to their 4
    // table rows.
    model.setColumnFilter(MARKA, {QStringLiteral("Bosch"), QStringLiteral("Valeo")});
    QCOMPARE(titles(), (QStringList{"Bosch", "Valeo"}));
    QCOMPARE(model.count(), 4);

    // Row 0 is now Bosch; opening it shows that the next setTable closes it again while the filter
    // stays.
    model.toggleGroup(0);
    model.setTable(partsTable()); // a new answer starts collapsed
    QCOMPARE(titles(), (QStringList{"Bosch", "Valeo"}));
    // Column -1 turns grouping off, leaving the four filtered data rows.
    model.setGrouping(-1, {});
    QCOMPARE(model.rowCount(), 4);
    QVERIFY(!model.isGroupRow(0));
}

void DataGridModelTest::passesModelTesterThroughEveryChange() {
    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Resets and layout changes are counted apart to tell which changes rebuild the model and
    // which only move rows.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);

    // setColumns resets the model even with no table yet, giving eleven columns and no rows.
    model.setColumns(partsColumns());
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.columnCount(), 11);
    QCOMPARE(model.rowCount(), 0);

    model.setTable(partsTable());
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 6);

    model.sort(KALAN, Qt::DescendingOrder);
    QCOMPARE(layouts.size(), 1);
    QCOMPARE(resets.size(), 2); // a sort is no reset

    // A filter resets the model instead of moving rows.
    model.setColumnFilter(MARKA, {QStringLiteral("Bosch"), QStringLiteral("Valeo")});
    QCOMPARE(resets.size(), 3);
    QCOMPARE(model.rowCount(), 4);

    model.setTable(partsTable()); // sorting and filter carry over to the new rows
    QCOMPARE(resets.size(), 4);
    // Of rows 0, 1, 2 and 5, the two 12.5 rows come first in table order, then row 0 with 5, then
    // the null row 1.
    QCOMPARE(sourceRows(model), (QList<qint64>{2, 5, 0, 1}));

    // Column -1 drops the sort as a layout change, not a reset.
    model.sort(-1);
    QCOMPARE(sourceRows(model), (QList<qint64>{0, 1, 2, 5}));
    model.clearColumnFilters();
    QCOMPARE(model.rowCount(), 6);
    // A null table is accepted and empties the model.
    model.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
    // Six resets: setColumns, the first two setTable calls, the filter, clearColumnFilters and the
    // null table; the sorts added none.
    QCOMPARE(resets.size(), 6);
}

void DataGridModelTest::displayOfCells_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("display");
    QTest::addColumn<QString>("value"); // null QString: null cell
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("alignment");

    // Alignments are compared as plain ints, so a cell must give exactly these flag combinations:
    // numbers right, texts and dates left, icon columns centred.
    const int right = Qt::AlignRight | Qt::AlignVCenter, left = Qt::AlignLeft | Qt::AlignVCenter;
    const int centre = Qt::AlignCenter;
    auto row = [](const char *name, ColumnType t, ColumnDisplay d, const QString &v, const QString &text, bool icon,
                  int align) { QTest::newRow(name) << int(t) << int(d) << v << text << icon << align; };
    using T = ColumnType;
    using D = ColumnDisplay;
    // Floats show two decimals, a dot between thousand groups and a decimal comma: 1234567.891
    // rounds to 1.234.567,89.
    row("float grouped", T::Float64, D::Number, "1234567.891", "1.234.567,89", false, right);
    // -2.346 rounds to two decimals as -2,35.
    row("float negative", T::Float64, D::Number, "-2.346", "-2,35", false, right);
    // A Float64 keeps its number format and right alignment even under the Text display.
    row("float in text column", T::Float64, D::Text, "0.5", "0,50", false, right);
    row("float null", T::Float64, D::Number, QString(), "", false, right);
    row("int32", T::Int32, D::Number, "42", "42", false, right);
    // Integers show without grouping, even past the 32-bit range.
    row("int64 large", T::Int64, D::Text, "9000000000", "9000000000", false, right);
    row("text", T::String, D::Text, "Fren Balatası", "Fren Balatası", false, left);
    row("text null", T::String, D::Text, QString(), "", false, left);
    // Day number 45000 shows as 15.03.2023, and the fraction .75 of a day adds 18 hours.
    row("date", T::Date, D::Text, "45000", "15.03.2023", false, left);
    row("date time", T::DateTime, D::Text, "45000.75", "15.03.2023 18:00", false, left);
    row("date null", T::Date, D::Text, QString(), "", false, left);
    // A status column gives an icon for every value in these rows, the unset one included, whose
    // text stays empty.
    row("status Azalıyor", T::Int32, D::StatusIcon, "6", "Azalıyor", true, centre);
    row("status Var", T::Int32, D::StatusIcon, "1", "Var", true, centre);
    row("status Yok", T::Int32, D::StatusIcon, "0", "Yok", true, centre);
    row("status unknown", T::Int32, D::StatusIcon, QString(), "", true, centre);
    // Picture, new and campaign columns show an icon only for 1; for 0 picture shows "Yok", new
    // shows "Hayır" and campaign shows nothing.
    row("picture yes", T::Int32, D::PictureIcon, "1", "Var", true, centre);
    row("picture no", T::Int32, D::PictureIcon, "0", "Yok", false, centre);
    row("new yes", T::Int32, D::NewIcon, "1", "Evet", true, centre);
    row("new no", T::Int32, D::NewIcon, "0", "Hayır", false, centre);
    row("campaign yes", T::Int32, D::CampaignIcon, "1", "Evet", true, centre);
    row("campaign no", T::Int32, D::CampaignIcon, "0", "", false, centre);
}

void DataGridModelTest::displayOfCells() {
    QFETCH(int, type);
    QFETCH(int, display);
    QFETCH(QString, value);
    QFETCH(QString, text);
    QFETCH(bool, icon);
    QFETCH(int, alignment);

    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns({{"C", "", 1, true, true, ColumnDisplay(display)}});
    model.setTable(oneCell(ColumnType(type), value));
    const QModelIndex cell = model.index(0, 0);
    QCOMPARE(cell.data(Qt::DisplayRole).toString(), text);
    // displayText must give the same string as DisplayRole, so both paths stay in step.
    QCOMPARE(model.displayText(0, 0), text);
    // The icon is compared by presence only.
    QCOMPARE(!cell.data(Qt::DecorationRole).value<QIcon>().isNull(), icon);
    QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(), alignment);
}

void DataGridModelTest::rawValues_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("sourceRow");
    QTest::addColumn<QVariant>("raw");

    // The second value is a table row, not a view row; the test finds where that row lands after
    // sorting.
    QTest::newRow("real") << int(KALAN) << 2 << QVariant(12.5);
    QTest::newRow("real null") << int(KALAN) << 1 << QVariant();
    // Integer cells come back as qint64 and dates as their day number in a double; the type is
    // checked as well as the value.
    QTest::newRow("integer") << int(ADET) << 0 << QVariant::fromValue<qint64>(10);
    QTest::newRow("status") << int(DURUM) << 1 << QVariant::fromValue<qint64>(6);
    QTest::newRow("text") << int(ADI) << 1 << QVariant(QStringLiteral("Çamurluk"));
    // A null cell gives an invalid QVariant, not an empty string or zero.
    QTest::newRow("text null") << int(MARKA) << 4 << QVariant();
    QTest::newRow("date as days") << int(TARIH) << 0 << QVariant(45000.0);
    // STOKNO gives an invalid QVariant, as a null cell does.
    QTest::newRow("missing column") << int(STOKNO) << 0 << QVariant();
}

void DataGridModelTest::rawValues() {
    QFETCH(int, column);
    QFETCH(int, sourceRow);
    QFETCH(QVariant, raw);

    DataGridModel model;
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    model.sort(ADI, Qt::DescendingOrder); // raw values follow the row, not the position
    // viewRow maps a table row to its current position; a negative result would mean the row is
    // not shown.
    const int row = model.viewRow(sourceRow);
    QVERIFY(row >= 0);
    const QVariant got = model.index(row, column).data(DataGridModel::RawValueRole);
    QCOMPARE(got, raw);
    // Comparing QVariants alone can match across numeric types, so the meta type is compared too;
    // a qint64 10 must not come back as an int.
    QCOMPARE(got.metaType(), raw.metaType());
    // SourceRowRole gives the table row for any cell of the row.
    QCOMPARE(model.index(row, column).data(DataGridModel::SourceRowRole).toLongLong(), qint64(sourceRow));
}

void DataGridModelTest::headerShowsCaptionElseField() {
    DataGridModel model;
    model.setColumns(partsColumns());
    // ADI has a caption and shows it; KALAN has none and falls back to its field name.
    QCOMPARE(model.headerData(ADI, Qt::Horizontal).toString(), QStringLiteral("Açıklama"));
    QCOMPARE(model.headerData(KALAN, Qt::Horizontal).toString(), QStringLiteral("KALAN"));
    QCOMPARE(model.headerData(PRICE, Qt::Horizontal).toString(), QStringLiteral("Fiyat Bilgisi"));
    model.setTable(partsTable());
    // FilterableRole is read after setTable: MARKA can be filtered, while the drawn PRICE column
    // and STOKNO cannot.
    QCOMPARE(model.headerData(MARKA, Qt::Horizontal, DataGridModel::FilterableRole).toBool(), true);
    QCOMPARE(model.headerData(PRICE, Qt::Horizontal, DataGridModel::FilterableRole).toBool(), false);
    QCOMPARE(model.headerData(STOKNO, Qt::Horizontal, DataGridModel::FilterableRole).toBool(), false);
    model.setColumnFilter(MARKA, {QStringLiteral("Bosch")});
    // FilterActiveRole is set only on the column that carries a filter.
    QCOMPARE(model.headerData(MARKA, Qt::Horizontal, DataGridModel::FilterActiveRole).toBool(), true);
    QCOMPARE(model.headerData(ADI, Qt::Horizontal, DataGridModel::FilterActiveRole).toBool(), false);
}

void DataGridModelTest::sortsRawValuesStablyWithNullsFirst_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<qint64>>("rows");

    // KALAN: 5, null, 12.5, -1, null, 12.5
    QTest::newRow("KALAN ascending") << int(KALAN) << int(Qt::AscendingOrder) << QList<qint64>{1, 4, 3, 0, 2, 5};
    // Descending reverses values but not ties or nulls: the equal 12.5 rows 2 and 5 keep table
    // order and the null rows 1 and 4 go last.
    QTest::newRow("KALAN descending") << int(KALAN) << int(Qt::DescendingOrder) << QList<qint64>{2, 5, 0, 3, 1, 4};
    // Names compare by the Turkish alphabet, so "Çamurluk" of row 1 falls between the "cam" name
    // of row 2 and "Dingil" of row 3.
    QTest::newRow("ADI Turkish ascending") << int(ADI) << int(Qt::AscendingOrder) << QList<qint64>{2, 1, 3, 0, 4, 5};
    QTest::newRow("ADI Turkish descending") << int(ADI) << int(Qt::DescendingOrder) << QList<qint64>{5, 4, 0, 3, 1, 2};
    // Statuses sort by raw code, not by description, with the null row 4 first.
    QTest::newRow("status with null") << int(DURUM) << int(Qt::AscendingOrder) << QList<qint64>{4, 2, 0, 3, 5, 1};
    // Dates sort by day number; the null date of row 3 goes last when descending.
    QTest::newRow("dates") << int(TARIH) << int(Qt::DescendingOrder) << QList<qint64>{5, 4, 2, 1, 0, 3};
    // PRICE is a drawn column with no value behind it, so sorting by it leaves table order.
    QTest::newRow("drawn column keeps table order") << int(PRICE) << int(Qt::AscendingOrder)
                                                    << QList<qint64>{0, 1, 2, 3, 4, 5};
    QTest::newRow("no column restores table order") << -1 << int(Qt::AscendingOrder) << QList<qint64>{0, 1, 2, 3, 4, 5};
}

void DataGridModelTest::sortsRawValuesStablyWithNullsFirst() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<qint64>, rows);

    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    model.sort(ADET, Qt::DescendingOrder); // a previous order must not leak into the next
    QSignalSpy before(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy after(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Each sort starts from table order, so ties come out the same whatever sort came before.
    model.sort(column, Qt::SortOrder(order));
    // A sort sends exactly one pair of layout signals and no reset.
    QCOMPARE(before.size(), 1);
    QCOMPARE(after.size(), 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(sourceRows(model), rows);
    // sortColumn reports the requested column, -1 and PRICE included.
    QCOMPARE(model.sortColumn(), column);
}

void DataGridModelTest::sortKeepsPersistentIndexes() {
    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    const QPersistentModelIndex dingil(model.index(3, ADI));
    const QPersistentModelIndex isik(model.index(4, KALAN));
    // KALAN descending gives 2, 5, 0, 3, 1, 4: row 3 stays at position 3 and the null row 4 moves
    // to the bottom.
    model.sort(KALAN, Qt::DescendingOrder);
    QCOMPARE(dingil.row(), 3);
    QCOMPARE(dingil.column(), int(ADI));
    QCOMPARE(dingil.data().toString(), QStringLiteral("Dingil"));
    QCOMPARE(isik.row(), 5);
    QCOMPARE(model.sourceRow(isik.row()), 4);
    // ADI ascending gives 2, 1, 3, 0, 4, 5, so "Dingil" moves to position 2 and the persistent
    // index follows it.
    model.sort(ADI, Qt::AscendingOrder);
    QCOMPARE(dingil.row(), 2);
    QCOMPARE(dingil.data().toString(), QStringLiteral("Dingil"));
}

void DataGridModelTest::filtersByShownText_data() {
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<QList<QStringList>>("allowed");
    QTest::addColumn<QList<qint64>>("rows");

    // Allowed strings are compared with each cell's shown text: Bosch keeps rows 0 and 2, Mahle
    // row 3.
    QTest::newRow("brands") << QList<int>{MARKA} << QList<QStringList>{{"Bosch", "Mahle"}} << QList<qint64>{0, 2, 3};
    // "" matches a null cell, here row 4 with no brand.
    QTest::newRow("empty text is null") << QList<int>{MARKA} << QList<QStringList>{{""}} << QList<qint64>{4};
    QTest::newRow("amount as shown") << QList<int>{KALAN} << QList<QStringList>{{"12,50"}} << QList<qint64>{2, 5};
    // The raw form "12.5" matches no shown text, so no row stays.
    QTest::newRow("amount raw text misses") << QList<int>{KALAN} << QList<QStringList>{{"12.5"}} << QList<qint64>{};
    // Status filters use descriptions: "Var" is row 0 and "Azalıyor" row 1.
    QTest::newRow("status descriptions") << QList<int>{DURUM} << QList<QStringList>{{"Var", "Azalıyor"}}
                                         << QList<qint64>{0, 1};
    // A campaign of 0 shows no text, so "" keeps every row without a campaign.
    QTest::newRow("campaign no description") << QList<int>{K} << QList<QStringList>{{""}} << QList<qint64>{0, 2, 4, 5};
    // "15.03.2023" keeps row 0 and "" the null date of row 3.
    QTest::newRow("dates") << QList<int>{TARIH} << QList<QStringList>{{"15.03.2023", ""}} << QList<qint64>{0, 3};
    // Filters on two columns combine, so only rows allowed by both stay: the 12.5 rows 2 of Bosch
    // and 5 of Valeo.
    QTest::newRow("two columns") << QList<int>{MARKA, KALAN} << QList<QStringList>{{"Bosch", "Valeo"}, {"12,50"}}
                                 << QList<qint64>{2, 5};
    // An empty allowed set is still an active filter and hides every row, unlike clearing.
    QTest::newRow("nothing allowed") << QList<int>{ADI} << QList<QStringList>{{}} << QList<qint64>{};
}

void DataGridModelTest::filtersByShownText() {
    QFETCH(QList<int>, columns);
    QFETCH(QList<QStringList>, allowed);
    QFETCH(QList<qint64>, rows);

    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (int i = 0; i < columns.size(); ++i)
        model.setColumnFilter(columns[i], set(allowed[i]));
    // Each setColumnFilter call resets the model once.
    QCOMPARE(resets.size(), columns.size());
    QCOMPARE(sourceRows(model), rows);
    for (int c : columns)
        QVERIFY(model.hasColumnFilter(c));

    // Sorting works within the filtered rows.
    model.sort(ADI, Qt::DescendingOrder);
    // Every neighbouring pair must be non-increasing by turkishFoldKey of the shown name; an empty
    // result has nothing to check.
    QList<qint64> sorted = sourceRows(model);
    QCOMPARE(sorted.size(), rows.size());
    for (int r = 1; r < sorted.size(); ++r)
        QVERIFY(turkishFoldKey(model.displayText(r - 1, ADI)) >= turkishFoldKey(model.displayText(r, ADI)));
}

void DataGridModelTest::clearingFiltersShowsEveryRow() {
    DataGridModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    // The sort is set before the filters and holds through them.
    model.sort(KALAN, Qt::AscendingOrder);
    model.setColumnFilter(MARKA, {QStringLiteral("Valeo")});
    // The second filter combines with the first: of the Valeo rows 1 and 5, only 5 shows "Var"
    // under RESIM.
    model.setColumnFilter(RESIM, {QStringLiteral("Var")});
    QCOMPARE(sourceRows(model), (QList<qint64>{5}));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.clearColumnFilter(RESIM);
    // Clearing RESIM brings back row 1, placed before row 5 because its null KALAN sorts first
    // ascending.
    QCOMPARE(sourceRows(model), (QList<qint64>{1, 5}));
    model.clearColumnFilter(RESIM); // nothing to clear: no reset
    QCOMPARE(resets.size(), 1);
    model.clearColumnFilters();
    QCOMPARE(resets.size(), 2);
    // Clearing every filter keeps KALAN ascending over all six rows.
    QCOMPARE(sourceRows(model), (QList<qint64>{1, 4, 3, 0, 2, 5})); // still sorted
    QVERIFY(!model.hasColumnFilter(MARKA));
    model.clearColumnFilters();
    // With no filter left, clearing again sends no reset.
    QCOMPARE(resets.size(), 2);
}

void DataGridModelTest::distinctValuesForThePopup_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("cap");
    QTest::addColumn<QStringList>("otherFilter"); // on MARKA unless column is MARKA
    QTest::addColumn<QStringList>("values");

    // Values come as shown texts, each once, with the null value "" first.
    QTest::newRow("brands") << int(MARKA) << 1000 << QStringList{} << QStringList{"", "Bosch", "Mahle", "Valeo"};
    // The cap keeps the first values in order: with 2, only "" and "Bosch".
    QTest::newRow("brands capped") << int(MARKA) << 2 << QStringList{} << QStringList{"", "Bosch"};
    // Amounts follow raw ascending order, not text order, so "-1,00" precedes "5,00", and the two
    // 12.5 rows give one "12,50".
    QTest::newRow("amounts in raw order") << int(KALAN) << 1000 << QStringList{}
                                          << QStringList{"", "-1,00", "5,00", "12,50"};
    // Other columns' filters apply: Bosch leaves rows 0 and 2 with 5 and 12.5.
    QTest::newRow("amounts of Bosch") << int(KALAN) << 1000 << QStringList{"Bosch"} << QStringList{"5,00", "12,50"};
    // Valeo leaves rows 1 and 5, whose names come in Turkish order; a cap of -1 is accepted.
    QTest::newRow("names in Turkish order") << int(ADI) << -1 << QStringList{"Valeo"}
                                            << QStringList{"Çamurluk", "İç Ayna"};
    // Statuses follow their raw codes with the descriptions shown, null first.
    QTest::newRow("statuses") << int(DURUM) << 1000 << QStringList{}
                              << QStringList{"", "Yok", "Var", "Telefon Açınız", "Yolda", "Azalıyor"};
    QTest::newRow("campaign") << int(K) << 1000 << QStringList{} << QStringList{"", "Evet"};
    // A drawn column offers no values.
    QTest::newRow("drawn column") << int(PRICE) << 1000 << QStringList{} << QStringList{};
}

void DataGridModelTest::distinctValuesForThePopup() {
    QFETCH(int, column);
    QFETCH(int, cap);
    QFETCH(QStringList, otherFilter);
    QFETCH(QStringList, values);

    DataGridModel model;
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    if (!otherFilter.isEmpty())
        model.setColumnFilter(MARKA, set(otherFilter));
    // This filter allows nothing, yet values are still expected, so the column's own filter is
    // left out; for MARKA it replaces any brand filter set above.
    model.setColumnFilter(column, {QStringLiteral("nothing like it")}); // its own filter is ignored
    QCOMPARE(model.distinctValues(column, cap), values);
}

void DataGridModelTest::summariesCoverShownRowsOnly_data() {
    QTest::addColumn<QStringList>("brands"); // empty: no filter
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("kalan");
    QTest::addColumn<double>("adet");

    // KALAN gives 5 + 12.5 − 1 + 12.5 = 29 over all six rows; nulls add nothing.
    QTest::newRow("all rows") << QStringList{} << 6 << 29.0 << 26.0;
    // Bosch rows 0 and 2 give KALAN 5 + 12.5 = 17.5.
    QTest::newRow("Bosch") << QStringList{"Bosch"} << 2 << 17.5 << 17.0;
    // "" shows only row 4, whose KALAN and ADET are null, so both sums are 0 with a count of 1.
    QTest::newRow("nulls only") << QStringList{""} << 1 << 0.0 << 0.0;
    // A brand that no row has leaves no rows; count and sums are then 0.
    QTest::newRow("none") << QStringList{"Yok böyle"} << 0 << 0.0 << 0.0;
}

void DataGridModelTest::summariesCoverShownRowsOnly() {
    QFETCH(QStringList, brands);
    QFETCH(int, count);
    QFETCH(double, kalan);
    QFETCH(double, adet);

    DataGridModel model;
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    if (!brands.isEmpty())
        model.setColumnFilter(MARKA, set(brands));
    // The sort only reorders rows and leaves the summaries unchanged.
    model.sort(KALAN, Qt::DescendingOrder);
    QCOMPARE(model.count(), count);
    QCOMPARE(model.sum(KALAN), kalan);
    QCOMPARE(model.sum(ADET), adet);
    // Summing a text column gives 0.
    QCOMPARE(model.sum(ADI), 0.0);
}

void DataGridModelTest::findRowComparesPrefixesInTurkish_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("from");
    QTest::addColumn<qint64>("sourceRow"); // -1: none

    // The only name starting with "cam" is row 2's; "Çamurluk" of row 1 does not match because c
    // and ç count as different letters.
    QTest::newRow("lower c is not ç") << int(ADI) << "cam" << 0 << qint64(2);
    QTest::newRow("ç") << int(ADI) << "ç" << 0 << qint64(1);
    // i folds with İ, so "iç" finds "İç Ayna" of row 5.
    QTest::newRow("dotted i finds İ") << int(ADI) << "iç" << 0 << qint64(5);
    QTest::newRow("capital I finds ı") << int(ADI) << "IŞIK" << 0 << qint64(4);
    // ı never folds with İ, so no row matches.
    QTest::newRow("dotless ı misses i") << int(ADI) << "ıç" << 0 << qint64(-1);
    // The search starts at the given view row inclusive: view row 3 holds table row 0, a Bosch
    // row.
    QTest::newRow("brands from a later row wrap") << int(MARKA) << "bo" << 3 << qint64(0);
    // Amounts match against shown text, so "12,5" is a prefix of "12,50"; view row 0 holds table
    // row 2.
    QTest::newRow("amounts by shown text") << int(KALAN) << "12,5" << 0 << qint64(2);
    // Case is ignored: "az" finds the description "Azalıyor" of row 1.
    QTest::newRow("status description") << int(DURUM) << "az" << 0 << qint64(1);
    QTest::newRow("no match") << int(ADI) << "zz" << 0 << qint64(-1);
}

void DataGridModelTest::findRowComparesPrefixesInTurkish() {
    QFETCH(int, column);
    QFETCH(QString, prefix);
    QFETCH(int, from);
    QFETCH(qint64, sourceRow);

    DataGridModel model;
    model.setColumns(partsColumns());
    model.setTable(partsTable());
    model.sort(ADI, Qt::AscendingOrder); // views rows: 2, 1, 3, 0, 4, 5
    const int row = model.findRow(column, prefix, from);
    // findRow gives a view row, or a negative number when nothing matches.
    QCOMPARE(row < 0 ? qint64(-1) : model.sourceRow(row), sourceRow);
}

// What the grid does with a large answer; how long it takes is measured by bench/grid_bench.
void DataGridModelTest::hundredThousandRowsSortAndFilter() {
    const auto table = bigTable(100'000);
    DataGridModel model;
    model.setColumns(bigColumns());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    model.setTable(table);
    // Reads the first 60 rows of every column in display and decoration roles so each column's
    // formatting runs on real data; the total adds text lengths plus 1 per icon.
    int characters = 0;
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            characters += model.index(r, c).data().toString().size();
            characters += model.index(r, c).data(Qt::DecorationRole).isValid();
        }
    QVERIFY(characters > 0);
    // setColumns came before the spy, so setTable accounts for the one reset.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model.rowCount(), 100'000);

    // KALAN descending: the amounts in order, then every null.
    const auto &kalan = table->column(3).nulls;
    // Counts the entries set to 1 in the nulls vector of table column 3, the number of null
    // amounts.
    const int nulls = int(std::count(kalan.begin(), kalan.end(), 1));
    QVERIFY(nulls > 0);
    // Descending puts nulls last, so the first rowCount − nulls rows hold values in non-increasing
    // order and the rest are null.
    model.sort(3, Qt::DescendingOrder);
    const int amounts = model.rowCount() - nulls;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QVariant value = model.index(r, 3).data(DataGridModel::RawValueRole);
        // The row number is printed when the check fails.
        QVERIFY2(value.isNull() == (r >= amounts), qPrintable(QString::number(r)));
        if (r > 0 && r < amounts)
            QVERIFY(model.index(r - 1, 3).data(DataGridModel::RawValueRole).toDouble() >= value.toDouble());
    }

    // Column 1 ascending must be non-decreasing by turkishFoldKey of the shown text.
    model.sort(1, Qt::AscendingOrder);
    for (int r = 1; r < model.rowCount(); ++r)
        QVERIFY(turkishFoldKey(model.displayText(r - 1, 1)) <= turkishFoldKey(model.displayText(r, 1)));

    const QSet<QString> brands{QStringLiteral("Marka 3"), QStringLiteral("Marka 7")};
    int branded = 0;
    // Counts branded rows straight from the table text to compare with the filtered count.
    for (std::size_t r = 0; r < table->rowCount(); ++r)
        branded += brands.contains(QString::fromStdString(table->text(r, 2)));
    // The filter keeps the column 1 sort, checked pair by pair below.
    model.setColumnFilter(2, brands);
    QCOMPARE(model.rowCount(), branded);
    for (int r = 0; r < model.rowCount(); ++r) {
        QVERIFY(brands.contains(model.displayText(r, 2)));
        if (r > 0)
            QVERIFY(turkishFoldKey(model.displayText(r - 1, 1)) <= turkishFoldKey(model.displayText(r, 1)));
    }

    // The first 500 amounts offered under the brand filter, kept on top of it.
    const QSet<QString> offered = set(model.distinctValues(3, 500));
    // The branded rows hold at least 500 distinct amounts, so the cap is reached exactly.
    QCOMPARE(offered.size(), 500);
    int kept = 0;
    // The expected count is taken from the currently shown rows before the amount filter is set.
    for (int r = 0; r < model.rowCount(); ++r)
        kept += offered.contains(model.displayText(r, 3));
    // The amount filter combines with the brand filter.
    model.setColumnFilter(3, offered);
    QCOMPARE(model.rowCount(), kept);
    QVERIFY(kept > 0);
    for (int r = 0; r < model.rowCount(); ++r) {
        QVERIFY(brands.contains(model.displayText(r, 2)));
        QVERIFY(offered.contains(model.displayText(r, 3)));
    }

    // Clearing both filters brings back every row; a fresh descending sort must again leave a null
    // at the bottom and a value at the top.
    model.clearColumnFilters();
    QCOMPARE(model.rowCount(), 100'000);
    model.sort(3, Qt::DescendingOrder);
    QVERIFY(model.index(model.rowCount() - 1, 3).data(DataGridModel::RawValueRole).isNull());
    QVERIFY(!model.index(0, 3).data(DataGridModel::RawValueRole).isNull());
}

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(DataGridModelTest)
#include "datagridmodel_test.moc"
