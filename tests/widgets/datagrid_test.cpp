// The grid widget: look, header sorting and filter arrows, column chooser, filter popup,
// keyboard search, footer, drawn columns, weighted layout, suspended loads.

#include "gridtables.h"
#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"
#include "widgets/gridstyle.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

#include <numeric>

using namespace varnel;
using namespace gridtest;

namespace {

// Column numbers of the parts grid, used as they stand in model indexes and header sections of a
// grid set up with partsColumns().
enum Col { DURUM, ADI, MARKA, KALAN, RESIM, Y, K, TARIH, ADET, STOKNO, PRICE };

// A shown grid over the parts, watched by the model tester.
struct Shown {
    DataGrid grid;
    // Declared after grid, so it is built once the model exists and destroyed before it. Every
    // model change is checked against the item-model rules, and a breach fails the running QtTest
    // test.
    QAbstractItemModelTester tester{grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    // Columns are set before the table. The height is always 420, and only the width varies
    // between tests.
    explicit Shown(int width = 1000) {
        grid.setColumns(partsColumns());
        grid.setTable(partsTable());
        grid.resize(width, 420);
        grid.show();
    }
};

// Maps each view row back to its row in the loaded table. After a sort or filter, this gives the
// order that is shown in terms of the original rows, for example {1, 4, 3, 0, 2, 5} after one
// click on KALAN.
QList<qint64> sourceRows(const DataGridModel &model) {
    QList<qint64> rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows.append(model.sourceRow(r));
    return rows;
}

// A point near the section's left edge, at half the header's height, where a click sorts the
// column.
QPoint sectionPoint(const GridHeaderView *header, int column, int dx = 10) {
    return QPoint(header->sectionViewportPosition(column) + dx, header->height() / 2);
}

// The first action whose text matches exactly, or null. The callers' QVERIFY(action) turns a
// missing entry into a failure instead of a crash.
QAction *actionNamed(const QList<QAction *> &actions, const QString &text) {
    for (QAction *action : actions)
        if (action->text() == text)
            return action;
    return nullptr;
}

// What resizeColumnToContents gives a column; QTableView hides the public base's sizeHintForColumn.
int fitHint(QTableView *view, int column) {
    // Called through the base pointer, this reaches the public
    // QAbstractItemView::sizeHintForColumn. The larger of the content hint and the header's
    // section hint is what a fit to contents gives.
    const QAbstractItemView *base = view;
    return qMax(base->sizeHintForColumn(column), view->horizontalHeader()->sectionSizeHint(column));
}

// QTest::keyClicks takes ASCII only; Turkish letters are sent with their text.
void typeText(QWidget *widget, const QString &text) {
    // The key code is the upper-case letter while the event text carries the character itself. For
    // example, "ç" is sent as the key of "Ç" with the text "ç", and the search has to go by that
    // text.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

// Closes popups until none is left. Run after every test, it keeps a filter menu opened by one
// test from catching the next test's mouse and keys.
void closePopups() {
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { closePopups(); }
    void readOnlyWholeRowSingleSelection();
    void rowHeights_data();
    void rowHeights();
    void paintsHouseColours();
    void headerClickSortsThroughTheModel_data();
    void headerClickSortsThroughTheModel();
    void filterArrowOpensPopupWithoutSorting();
    void columnChooserOffersOnlyOfferedColumns();
    void columnChooserTogglesColumns_data();
    void columnChooserTogglesColumns();
    void filterMenuFiltersByValue_data();
    void filterMenuFiltersByValue();
    void keyboardSearchMovesCurrentRow_data();
    void keyboardSearchMovesCurrentRow();
    void onlyEnterOrADoubleClickOpensARow();
    void footerSummaries_data();
    void footerSummaries();
    void cellPainterDrawsItsColumn_data();
    void cellPainterDrawsItsColumn();
    void weightedLayout_data();
    void weightedLayout();
    void captionsStayWholeWhenNarrow();
    void cutCellsTellTheirTextAsTooltip();
    void amountsAndDatesAreNeverCut();
    void degenerateLayoutsGiveNoNegativeWidths_data();
    void degenerateLayoutsGiveNoNegativeWidths();
    void userLayoutIsKeptPerGroupAndReset();
    void damagedLayoutFileReadsAsNoChanges();
    void suspendedGridTakesTheTableOnResume();
    void hundredThousandRowsShowFitAndSort();
};

void DataGridTest::readOnlyWholeRowSingleSelection() {
    Shown s;
    QTableView *view = s.grid.view();
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(view->alternatingRowColors());
    QVERIFY(view->verticalHeader()->isHidden());
    QCOMPARE(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QVERIFY(!(s.grid.model()->flags(s.grid.model()->index(0, ADI)) & Qt::ItemIsEditable));
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    // Measured only after the window is exposed, when the header has been laid out.
    QCOMPARE(s.grid.header()->height(), 40);
    QCOMPARE(QFontInfo(view->font()).pixelSize(), 13);

    QSignalSpy current(&s.grid, &DataGrid::currentRowChanged);
    // With no sort, view row 4 is source row 4. The signal fires once and carries the source row
    // number.
    QVERIFY(s.grid.selectSourceRow(4));
    QCOMPARE(current.size(), 1);
    QCOMPARE(current.takeFirst().at(0).toLongLong(), qint64(4));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QVERIFY(view->selectionModel()->isRowSelected(4, {}));
    // Single selection: selecting row 1 replaces row 4, and one row stays selected.
    QVERIFY(s.grid.selectSourceRow(1));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(s.grid.currentSourceRow(), qint64(1));
}

void DataGridTest::rowHeights_data() {
    QTest::addColumn<int>("height");
    QTest::newRow("40") << 40;
    QTest::newRow("60") << 60;
    QTest::newRow("100") << 100;
}

void DataGridTest::rowHeights() {
    QFETCH(int, height);
    Shown s;
    s.grid.setDefaultRowHeight(height);
    QCOMPARE(s.grid.defaultRowHeight(), height);
    for (int r = 0; r < s.grid.model()->rowCount(); ++r)
        QCOMPARE(s.grid.view()->rowHeight(r), height);
    // Every row above has the same height and nothing is scrolled, so row 3 starts at 3 × height,
    // for example 180 for 60.
    QCOMPARE(s.grid.view()->rowViewportPosition(3), 3 * height);
}

void DataGridTest::paintsHouseColours() {
    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    s.grid.selectSourceRow(2);
    QTableView *view = s.grid.view();
    // The grab is sampled near the right edge of each MARKA cell, at half its height.
    const QImage cells = view->viewport()->grab().toImage();
    auto colourAt = [&](int row) {
        const QRect r = view->visualRect(s.grid.model()->index(row, MARKA));
        return QColor(cells.pixel(r.right() - 6, r.center().y()));
    };
    // Rows alternate between the even and odd colours, and the selected row 2 takes the selection
    // colour in place of its odd colour.
    QCOMPARE(colourAt(0), gridstyle::kEvenRow);
    QCOMPARE(colourAt(1), gridstyle::kOddRow);
    QCOMPARE(colourAt(2), gridstyle::kSelectedRow);
    QCOMPARE(colourAt(3), gridstyle::kOddRow);
    QCOMPARE(colourAt(4), gridstyle::kEvenRow);

    // Makes ADI wide enough that its caption and filter arrow both show.
    s.grid.header()->resizeSection(ADI, 200); // room for the caption and its arrow
    const QImage header = s.grid.header()->grab().toImage();
    const int left = s.grid.header()->sectionViewportPosition(ADI);
    QCOMPARE(QColor(header.pixel(left + 2, 3)), gridstyle::kHeaderBackground);
    // Near the arrow's left edge at the top, the header background shows. At the arrow's centre,
    // the arrow itself is drawn in the header text colour.
    const QRect arrow = s.grid.header()->filterButtonRect(ADI); // the filter strip is red too
    QCOMPARE(QColor(header.pixel(arrow.left() + 1, 3)), gridstyle::kHeaderBackground);
    QCOMPARE(QColor(header.pixel(arrow.center().x(), arrow.center().y())), gridstyle::kHeaderText);
    // Counts pixels of the ADI section in the text colour; more than 10 means the caption was
    // drawn.
    int white = 0; // the caption is written in white
    for (int x = left; x < left + s.grid.header()->sectionSize(ADI); ++x)
        for (int y = 0; y < header.height(); ++y)
            white += QColor(header.pixel(x, y)) == gridstyle::kHeaderText;
    QVERIFY(white > 10);
}

void DataGridTest::headerClickSortsThroughTheModel_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QList<qint64>>("rows");

    // The third click on the same column leaves the rows unsorted again, in load order 0..5.
    QTest::newRow("KALAN once") << int(KALAN) << 1 << QList<qint64>{1, 4, 3, 0, 2, 5};
    QTest::newRow("KALAN twice") << int(KALAN) << 2 << QList<qint64>{2, 5, 0, 3, 1, 4};
    QTest::newRow("KALAN thrice clears") << int(KALAN) << 3 << QList<qint64>{0, 1, 2, 3, 4, 5};
    QTest::newRow("ADI once") << int(ADI) << 1 << QList<qint64>{2, 1, 3, 0, 4, 5};
}

void DataGridTest::headerClickSortsThroughTheModel() {
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QList<qint64>, rows);

    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    // Checked before any click so that the clicks alone account for the sort.
    QCOMPARE(s.grid.model()->sortColumn(), -1); // nothing sorted before a click
    QSignalSpy layouts(s.grid.model(), &QAbstractItemModel::layoutChanged);
    QSignalSpy resets(s.grid.model(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < clicks; ++i)
        QTest::mouseClick(s.grid.header()->viewport(), Qt::LeftButton, {}, sectionPoint(s.grid.header(), column));
    // Each click sorts with one layoutChanged and no reset, so views keep their persistent indexes
    // while the rows are rearranged.
    QCOMPARE(layouts.size(), clicks);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(sourceRows(*s.grid.model()), rows);
}

void DataGridTest::filterArrowOpensPopupWithoutSorting() {
    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    GridHeaderView *header = s.grid.header();
    // PRICE is a drawn column with no values to filter, so its header has no arrow.
    QVERIFY(header->filterButtonRect(PRICE).isEmpty()); // drawn: nothing to filter
    const QRect button = header->filterButtonRect(MARKA);
    QVERIFY(!button.isEmpty());
    QSignalSpy clicked(header, &GridHeaderView::filterButtonClicked);
    QSignalSpy layouts(s.grid.model(), &QAbstractItemModel::layoutChanged);
    // A click on the arrow reports its column and opens a menu starting with "(Tümü)". It must not
    // sort: no layoutChanged, and sortColumn stays -1.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.first().at(0).toInt(), int(MARKA));
    QCOMPARE(layouts.size(), 0);
    QCOMPARE(s.grid.model()->sortColumn(), -1);
    auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(popup);
    QCOMPARE(popup->actions().first()->text(), QStringLiteral("(Tümü)"));
}

void DataGridTest::columnChooserOffersOnlyOfferedColumns() {
    Shown s;
    QStringList texts;
    QList<bool> checked;
    // The chooser lists 9 checkable entries. KALAN and STOKNO are left out, and "Adet" is
    // unchecked because ADET starts hidden.
    for (QAction *action : s.grid.columnChooserActions()) {
        QVERIFY(action->isCheckable());
        texts << action->text();
        checked << action->isChecked();
    }
    QCOMPARE(texts, (QStringList{"Durum", "Açıklama", "Marka", "Resim", "Yeni", "Kampanyalı", "Tarih", "Adet",
                                 "Fiyat Bilgisi"}));
    QCOMPARE(checked, (QList<bool>{true, true, true, true, true, true, true, false, true}));
    // After the columns, a separator and the way back to the program's columns.
    const QList<QAction *> menu = s.grid.columnChooserMenu()->actions();
    // The menu holds those same 9 actions, then a separator at 9 and the reset action at 10.
    QCOMPARE(menu.mid(0, 9), s.grid.columnChooserActions());
    QCOMPARE(menu.size(), 11);
    QVERIFY(menu.at(9)->isSeparator());
    QCOMPARE(menu.at(10), s.grid.resetLayoutAction());
    QCOMPARE(menu.at(10)->text(), QStringLiteral("Varsayılan Görünüm"));
    QVERIFY(s.grid.view()->isColumnHidden(ADET));
    QVERIFY(s.grid.view()->isColumnHidden(STOKNO));
    QVERIFY(!s.grid.view()->isColumnHidden(KALAN)); // shown though not offered
}

void DataGridTest::columnChooserTogglesColumns_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("field"); // how the page addresses it; empty for a drawn column
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("shown");

    QTest::newRow("show Adet") << "Adet" << "adet" << int(ADET) << true;
    QTest::newRow("hide Marka") << "Marka" << "Marka" << int(MARKA) << false;
    QTest::newRow("hide price block") << "Fiyat Bilgisi" << "" << int(PRICE) << false;
}

void DataGridTest::columnChooserTogglesColumns() {
    QFETCH(QString, caption);
    QFETCH(QString, field);
    QFETCH(int, column);
    QFETCH(bool, shown);

    Shown s;
    QSignalSpy changed(&s.grid, &DataGrid::columnsChanged);
    QAction *action = actionNamed(s.grid.columnChooserActions(), caption);
    QVERIFY(action);
    // The check mark mirrors the column's visibility before the toggle.
    QCOMPARE(action->isChecked(), !shown);
    action->trigger();
    QCOMPARE(action->isChecked(), shown);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(s.grid.view()->isColumnHidden(column), !shown);
    QCOMPARE(s.grid.columns().at(column).shown, shown);

    // Through the API the check mark follows, and no user change is reported.
    QCOMPARE(s.grid.setColumnVisible(field, !shown), !field.isEmpty());
    if (!field.isEmpty()) {
        QCOMPARE(action->isChecked(), !shown);
        QCOMPARE(s.grid.view()->isColumnHidden(column), shown);
    }
    QCOMPARE(changed.size(), 1);
    QVERIFY(!s.grid.setColumnVisible(QStringLiteral("YOKBOYLE"), true));
}

void DataGridTest::filterMenuFiltersByValue_data() {
    // Each toggle opens a fresh menu, as a user reopening it would, and the unique_ptr deletes
    // each menu at the end of its iteration.
    QTest::addColumn<QStringList>("toggles"); // one fresh menu per entry
    QTest::addColumn<QList<qint64>>("rows");
    QTest::addColumn<bool>("active");

    // Without Bosch, rows 0 and 2 go, leaving 1, 3, 4, 5. Also unchecking "(Boş)" removes row 4,
    // whose brand is empty.
    QTest::newRow("uncheck Bosch") << QStringList{"Bosch"} << QList<qint64>{1, 3, 4, 5} << true;
    QTest::newRow("uncheck Bosch and empty") << QStringList{"Bosch", "(Boş)"} << QList<qint64>{1, 3, 5} << true;
    QTest::newRow("uncheck and check again") << QStringList{"Bosch", "Bosch"} << QList<qint64>{0, 1, 2, 3, 4, 5}
                                             << false;
    // Two brands unchecked, then "(Tümü)": every row is back and no filter remains active.
    QTest::newRow("all clears") << QStringList{"Bosch", "Valeo", "(Tümü)"} << QList<qint64>{0, 1, 2, 3, 4, 5}
                                << false;
}

void DataGridTest::filterMenuFiltersByValue() {
    QFETCH(QStringList, toggles);
    QFETCH(QList<qint64>, rows);
    QFETCH(bool, active);

    Shown s;
    s.grid.setFooterSummary(QStringLiteral("ADI"), DataGrid::Summary::Count);
    s.grid.selectSourceRow(3);
    QSignalSpy resets(s.grid.model(), &QAbstractItemModel::modelReset);

    std::unique_ptr<QMenu> first(s.grid.createFilterMenu(MARKA));
    QStringList texts;
    for (QAction *action : first->actions())
        if (!action->isSeparator())
            texts << action->text();
    // The menu lists "(Tümü)", then "(Boş)", then each distinct brand, and all start checked.
    QCOMPARE(texts, (QStringList{"(Tümü)", "(Boş)", "Bosch", "Mahle", "Valeo"}));
    for (QAction *action : first->actions())
        QVERIFY(action->isSeparator() || action->isChecked());

    for (const QString &toggle : toggles) {
        std::unique_ptr<QMenu> menu(s.grid.createFilterMenu(MARKA));
        QAction *action = actionNamed(menu->actions(), toggle);
        QVERIFY(action);
        action->trigger();
    }
    // One model reset per toggle.
    QCOMPARE(resets.size(), toggles.size());
    QCOMPARE(sourceRows(*s.grid.model()), rows);
    QCOMPARE(s.grid.model()->hasColumnFilter(MARKA), active);
    // Row 3 passes every case's filter, so it stays the current row.
    QCOMPARE(s.grid.currentSourceRow(), qint64(3)); // the current row survives the filter
    // The Count summary follows the visible rows, for example "4" after unchecking Bosch.
    QCOMPARE(s.grid.footerText(QStringLiteral("ADI")), QString::number(rows.size()));

    std::unique_ptr<QMenu> last(s.grid.createFilterMenu(MARKA));
    // "(Tümü)" shows checked only while no filter is active.
    QCOMPARE(last->actions().first()->isChecked(), !active);
}

void DataGridTest::keyboardSearchMovesCurrentRow_data() {
    QTest::addColumn<int>("sortColumn"); // -1: search the current column
    QTest::addColumn<int>("currentColumn");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("sourceRow");

    // Sorted by ADI, the search runs on ADI even though the current column is MARKA: typing "d"
    // lands on source row 3.
    QTest::newRow("sorted names d") << int(ADI) << int(MARKA) << "d" << qint64(3);
    QTest::newRow("sorted names ça") << int(ADI) << int(MARKA) << "ça" << qint64(1);
    QTest::newRow("sorted names I finds ı") << int(ADI) << int(DURUM) << "ış" << qint64(4);
    QTest::newRow("sorted amounts") << int(KALAN) << int(ADI) << "12" << qint64(2);
    // With no sort, the current column MARKA is searched, and "v" lands on source row 1.
    QTest::newRow("unsorted current column") << -1 << int(MARKA) << "v" << qint64(1);
    QTest::newRow("no match keeps row") << int(ADI) << int(ADI) << "zz" << qint64(0);
}

void DataGridTest::keyboardSearchMovesCurrentRow() {
    QFETCH(int, sortColumn);
    QFETCH(int, currentColumn);
    QFETCH(QString, typed);
    QFETCH(qint64, sourceRow);

    Shown s;
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    if (sortColumn >= 0)
        s.grid.header()->setSortIndicator(sortColumn, Qt::AscendingOrder);
    QCOMPARE(s.grid.model()->sortColumn(), sortColumn);
    QTableView *view = s.grid.view();
    // viewRow(0) gives the view row of source row 0, so every case starts on source row 0 whatever
    // the sort. With no match, the current row therefore stays 0.
    view->setCurrentIndex(s.grid.model()->index(s.grid.model()->viewRow(0), currentColumn));
    view->setFocus();
    typeText(view, typed);
    QCOMPARE(s.grid.currentSourceRow(), sourceRow);
    // The search changes the row only: the current column stays, and one row is selected.
    QCOMPARE(view->currentIndex().column(), currentColumn);
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
}

// A desktop whose style activates items on a single click must not open rows that way.
void DataGridTest::onlyEnterOrADoubleClickOpensARow() {
    // Forces the single-click activation hint on and leaves every other hint to the base style.
    class SingleClickStyle : public QProxyStyle {
    public:
        int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                      QStyleHintReturn *returned) const override {
            if (hint == QStyle::SH_ItemView_ActivateItemOnSingleClick)
                return 1;
            return QProxyStyle::styleHint(hint, option, widget, returned);
        }
    };
    Shown s;
    SingleClickStyle style;
    s.grid.view()->setStyle(&style);
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    QSignalSpy opened(&s.grid, &DataGrid::rowActivated);
    QTableView *view = s.grid.view();
    const QRect second = view->visualRect(s.grid.model()->index(1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    // Under that style, a single click still only makes the row current and opens nothing.
    QCOMPARE(s.grid.currentSourceRow(), s.grid.model()->sourceRow(1));
    QCOMPARE(opened.size(), 0);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.last().first().toLongLong(), s.grid.model()->sourceRow(1));
    view->setFocus();
    // Down moves from view row 1 to row 2, and Return opens that row.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.last().first().toLongLong(), s.grid.model()->sourceRow(2));
    // style is declared after s and is destroyed first, so the view is handed back its default
    // style before it would be left pointing at a deleted one.
    s.grid.view()->setStyle(nullptr);
}

void DataGridTest::footerSummaries_data() {
    QTest::addColumn<QStringList>("brands"); // empty: no filter
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("kalan");
    QTest::addColumn<QString>("adet");

    // Amounts are written with a comma and two decimals. "Yok" matches no brand, which gives a
    // count of 0 and sums of "0,00".
    QTest::newRow("all rows") << QStringList{} << "6" << "29,00" << "26,00";
    QTest::newRow("Bosch") << QStringList{"Bosch"} << "2" << "17,50" << "17,00";
    QTest::newRow("none") << QStringList{"Yok"} << "0" << "0,00" << "0,00";
}

void DataGridTest::footerSummaries() {
    QFETCH(QStringList, brands);
    QFETCH(QString, count);
    QFETCH(QString, kalan);
    QFETCH(QString, adet);

    Shown s;
    QVERIFY(s.grid.footer()->isHidden()); // no summaries, no footer
    // Set as "adi" and read back as "ADI": the grid finds a column by its name whatever the case.
    s.grid.setFooterSummary(QStringLiteral("adi"), DataGrid::Summary::Count);
    s.grid.setFooterSummary(QStringLiteral("KALAN"), DataGrid::Summary::Sum);
    s.grid.setFooterSummary(QStringLiteral("ADET"), DataGrid::Summary::Sum);
    QVERIFY(s.grid.footer()->isVisible());
    if (!brands.isEmpty())
        s.grid.model()->setColumnFilter(MARKA, QSet<QString>(brands.cbegin(), brands.cend()));
    QCOMPARE(s.grid.footerText(QStringLiteral("ADI")), count);
    QCOMPARE(s.grid.footerText(QStringLiteral("KALAN")), kalan);
    QCOMPARE(s.grid.footerText(QStringLiteral("ADET")), adet);
    // A column without a summary gives an empty footer text.
    QCOMPARE(s.grid.footerText(QStringLiteral("MARKA")), QString());

    // Loading the same table again recomputes the summaries under the filter still in place,
    // giving the same value.
    s.grid.setTable(partsTable()); // a new load recomputes them
    QCOMPARE(s.grid.footerText(QStringLiteral("KALAN")), kalan);
    s.grid.setFooterSummary(QStringLiteral("KALAN"), DataGrid::Summary::None);
    QCOMPARE(s.grid.footerText(QStringLiteral("KALAN")), QString());
}

void DataGridTest::cellPainterDrawsItsColumn_data() {
    QTest::addColumn<bool>("beforeColumns");
    QTest::newRow("set before the columns") << true;
    QTest::newRow("set after the columns") << false;
}

void DataGridTest::cellPainterDrawsItsColumn() {
    QFETCH(bool, beforeColumns);

    DataGrid grid;
    QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSet<int> columns;
    QSet<qint64> sources;
    const QColor blue(20, 40, 200);
    // Records each column and source row it is asked to paint, and fills the cell inset by 2
    // pixels on each side with blue.
    auto painter = [&](QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) {
        columns.insert(index.column());
        sources.insert(index.data(DataGridModel::SourceRowRole).toLongLong());
        p->fillRect(option.rect.adjusted(2, 2, -2, -2), blue);
    };
    if (beforeColumns)
        grid.setCellPainter(QStringLiteral("fiyat bilgisi"), painter);
    grid.setColumns(partsColumns());
    if (!beforeColumns)
        grid.setCellPainter(QStringLiteral("Fiyat Bilgisi"), painter);
    grid.setTable(partsTable());
    grid.resize(1400, 420);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(grid.cellPainter(PRICE));
    QVERIFY(!grid.cellPainter(ADI));

    const QImage cells = grid.view()->viewport()->grab().toImage();
    // The painter is called for PRICE alone, and for each of the six source rows.
    QCOMPARE(columns, QSet<int>{PRICE});
    QCOMPARE(sources, (QSet<qint64>{0, 1, 2, 3, 4, 5}));
    const QRect cell = grid.view()->visualRect(grid.model()->index(1, PRICE));
    QCOMPARE(QColor(cells.pixel(cell.center())), blue);
}

void DataGridTest::weightedLayout_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("weighted");

    // The width passed decides the mode: up to 1152 the columns fit their contents, and from 1153
    // they are weighted.
    QTest::newRow("800 fits contents") << 800 << false;
    QTest::newRow("1152 fits contents") << 1152 << false;
    QTest::newRow("1153 is weighted") << 1153 << true;
    QTest::newRow("1920 is weighted") << 1920 << true;
}

void DataGridTest::weightedLayout() {
    QFETCH(int, windowWidth);
    QFETCH(bool, weighted);

    Shown s(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    QTableView *view = s.grid.view();
    GridHeaderView *header = s.grid.header();
    // ADET is hidden; its section size must be left as it was by either layout.
    const int hiddenBefore = header->sectionSize(ADET);
    s.grid.applyWeightedLayout(windowWidth);

    // Shown weights: 1 + 3 + 2 + 1 + 1 + 1 + 1 + 2 + 2 = 14; (1000 - 30) / 14 = 69, too narrow
    // for "Kampanyalı": it takes its caption's width and the other weights, 13, share the rest.
    QCOMPARE((1000 - DataGrid::kLayoutSlack) / 14, 69);
    const int campaign = header->captionWidth(K);
    QVERIFY(campaign > 69);
    const int unit = (1000 - DataGrid::kLayoutSlack - campaign) / 13;
    int differences = 0;
    for (int c = 0; c < s.grid.model()->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        const int fit = fitHint(view, c);
        // Every shown column takes its weight in whole units, except the one given its caption
        // width.
        const int weightedWidth = c == K ? campaign : s.grid.columns().at(c).weight * unit;
        QCOMPARE(header->sectionSize(c), weighted ? weightedWidth : fit);
        differences += fit != weightedWidth;
    }
    // At least one column differs between the two layouts, so the weighted flag really tells them
    // apart.
    QVERIFY(differences > 0); // the two layouts can be told apart
    QVERIFY(view->isColumnHidden(ADET));
    QCOMPARE(header->sectionSize(ADET), hiddenBefore);

    // Showing a column through the chooser lays the columns out again.
    actionNamed(s.grid.columnChooserActions(), QStringLiteral("Adet"))->trigger();
    // Weighted, ADI gets three units to ADET's one; fitted, ADET takes its content hint.
    if (weighted)
        QCOMPARE(header->sectionSize(ADI), 3 * header->sectionSize(ADET));
    else
        QCOMPARE(header->sectionSize(ADET), fitHint(view, ADET));
}

// A weight too small for a caption gives the caption its width and the others share the rest;
// the filter arrow of a section too narrow for both shows only under the mouse.
void DataGridTest::captionsStayWholeWhenNarrow() {
    Shown s(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    GridHeaderView *header = s.grid.header();
    s.grid.keepWeightsWhenNarrow(0);
    s.grid.resize(700, 420);
    s.grid.applyWeightedLayout(700);

    // Each column is as wide as its caption or as its weight in one common unit.
    const int unit = header->sectionSize(ADI) / 3;
    int captionsTaken = 0;
    int sharingWeights = 0;
    int total = 0;
    for (int c = 0; c < s.grid.model()->columnCount(); ++c) {
        if (s.grid.view()->isColumnHidden(c))
            continue;
        const int size = header->sectionSize(c);
        const int weighted = s.grid.columns().at(c).weight * unit;
        // No shown column is narrower than its caption.
        QVERIFY2(size >= header->captionWidth(c), qPrintable(QString::number(c)));
        if (size == weighted) {
            sharingWeights += s.grid.columns().at(c).weight;
            total += size;
        } else if (size == header->captionWidth(c)) {
            ++captionsTaken;
            total += size;
        } else {
            // An amount or a date takes the width of its widest value out of the row first.
            QVERIFY2(c == KALAN || c == TARIH, qPrintable(QString::number(c)));
            QVERIFY(size >= static_cast<const QAbstractItemView *>(s.grid.view())->sizeHintForColumn(c));
            total += size;
        }
    }
    QVERIFY(captionsTaken > 0);
    QCOMPARE(s.grid.width(), 700);
    QVERIFY2(total <= 700, qPrintable(QString::number(total)));
    // Each weighted column loses less than one pixel per unit of weight to integer division. So
    // 700 minus the total stays below the sum of the sharing weights.
    QVERIFY(700 - total < sharingWeights); // nothing left over but the rounding

    // MARKA has weight 2: 80 pixels hold "Marka" but not the arrow beside it.
    header->resizeSection(MARKA, header->captionWidth(MARKA) + 4);
    QVERIFY(header->filterButtonRect(MARKA).isEmpty());
    const QPoint inMarka(header->sectionViewportPosition(MARKA) + 5, header->height() / 2);
    // Sends a button-less move straight to the header viewport, as a hover does.
    const auto moveTo = [&](QPoint point) {
        QMouseEvent move(QEvent::MouseMove, point, header->viewport()->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &move);
    };
    moveTo(inMarka);
    QVERIFY(!header->filterButtonRect(MARKA).isEmpty());
    moveTo(QPoint(header->sectionViewportPosition(ADI) + 5, 5));
    QVERIFY(header->filterButtonRect(MARKA).isEmpty());
    // Caption, arrow and 8 pixels fit together, so the arrow shows without a hover.
    header->resizeSection(MARKA, header->captionWidth(MARKA) + GridHeaderView::kButtonWidth + 8);
    QVERIFY(!header->filterButtonRect(MARKA).isEmpty()); // room for both: always there
}

// However narrow the weights make them, an amount column and a date column show their values
// whole; a text column may wrap and be cut.
void DataGridTest::amountsAndDatesAreNeverCut() {
    Shown s(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    s.grid.keepWeightsWhenNarrow(0);
    s.grid.resize(480, 420);
    s.grid.applyWeightedLayout(480);
    const QAbstractItemView *base = s.grid.view();
    for (int column : {int(KALAN), int(TARIH)})
        QVERIFY2(s.grid.header()->sectionSize(column) >= base->sizeHintForColumn(column),
                 qPrintable(QString::number(column)));
    // ADI, a text column, is left narrower than its content.
    QVERIFY(s.grid.header()->sectionSize(ADI) < base->sizeHintForColumn(ADI));

    // Laid out while empty, then filled: the values still show whole.
    DataGrid empty;
    empty.setColumns(partsColumns());
    empty.keepWeightsWhenNarrow(0);
    empty.resize(480, 420);
    empty.show();
    empty.applyWeightedLayout(480);
    empty.setTable(partsTable());
    const QAbstractItemView *filled = empty.view();
    for (int column : {int(KALAN), int(TARIH)})
        QVERIFY(empty.header()->sectionSize(column) >= filled->sizeHintForColumn(column));
}

void DataGridTest::degenerateLayoutsGiveNoNegativeWidths_data() {
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<bool>("weightsZero");
    QTest::addColumn<bool>("allFixed");

    QTest::newRow("every weight 0") << 1000 << true << false;
    QTest::newRow("narrower than the slack") << 10 << false << false;
    QTest::newRow("no room at all") << 0 << false << false;
    QTest::newRow("every shown column fixed, none weighted") << 300 << false << true;
    QTest::newRow("narrower than the captions") << 400 << false << false;
}

// No weight to share by, no room, or no column left to weigh: the layout neither divides by
// zero nor gives a negative width; every shown column keeps its caption or, when the grid is
// too narrow for the captions, kNarrowestColumn, and then the columns fit the grid.
void DataGridTest::degenerateLayoutsGiveNoNegativeWidths() {
    QFETCH(int, gridWidth);
    QFETCH(bool, weightsZero);
    QFETCH(bool, allFixed);

    DataGrid grid;
    GridColumns columns = partsColumns();
    if (weightsZero)
        for (GridColumn &column : columns)
            column.weight = 0;
    grid.setColumns(columns);
    grid.setTable(partsTable());
    grid.keepWeightsWhenNarrow(0);
    if (allFixed) {
        QHash<QString, int> fixed;
        for (const GridColumn &column : columns)
            fixed.insert(columnKeyOf(column), 500);
        grid.setFixedWidths(fixed);
    }
    grid.resize(gridWidth, 420);
    grid.show();
    // A grid 0 pixels wide may never be exposed, so that case goes on without it.
    QVERIFY(QTest::qWaitForWindowExposed(&grid) || gridWidth == 0);
    grid.applyWeightedLayout(gridWidth);
    int shown = 0, total = 0;
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        if (grid.view()->isColumnHidden(c))
            continue;
        ++shown;
        const int size = grid.header()->sectionSize(c);
        total += size;
        // Each width is at least the smaller of the caption's width and kNarrowestColumn.
        QVERIFY2(size >= qMin(grid.header()->captionWidth(c), DataGrid::kNarrowestColumn),
                 qPrintable(QString::number(c)));
        if (allFixed)
            QVERIFY2(size >= 500, qPrintable(QString::number(c)));
    }
    QVERIFY(shown > 0);
    // Fixed columns may overflow, and below kNarrowestColumn per shown column nothing fits, so
    // only the other cases must stay within the grid.
    if (!allFixed && gridWidth >= shown * DataGrid::kNarrowestColumn)
        QVERIFY2(total <= gridWidth, qPrintable(QStringLiteral("%1 > %2").arg(total).arg(gridWidth)));
}

// The text of a cell that does not show whole comes up as its tooltip; a whole one has none.
void DataGridTest::cutCellsTellTheirTextAsTooltip() {
    Shown s(1000);
    QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
    QTableView *view = s.grid.view();
    // Hides any earlier tooltip first, so that visibility reflects only the help event sent at
    // this cell's centre.
    const auto tooltipAt = [&](int row, int column) {
        QToolTip::hideText();
        const QRect cell = view->visualRect(s.grid.model()->index(row, column));
        QHelpEvent event(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // At 1000 pixels, the first row's name and amount show whole and have no tooltip.
    QCOMPARE(tooltipAt(0, ADI), QString());
    QCOMPARE(tooltipAt(0, KALAN), QString());

    // At 40 pixels, the name wraps and is still cut, so its whole text becomes the tooltip. At 12
    // pixels, the amount is cut too.
    s.grid.header()->resizeSection(ADI, 40);
    QCOMPARE(tooltipAt(0, ADI), QStringLiteral("Fren Balatası")); // wrapped, still too long
    s.grid.header()->resizeSection(KALAN, 12);
    QCOMPARE(tooltipAt(0, KALAN), QStringLiteral("5,00"));
    // An icon column says what its icon means.
    QCOMPARE(tooltipAt(0, DURUM), s.grid.model()->index(0, DURUM).data(Qt::ToolTipRole).toString());
}

// Moving, widening and hiding columns is kept in the INI group and comes back in a new grid of
// the same group; another group and "Varsayılan Görünüm" show the program's columns.
void DataGridTest::userLayoutIsKeptPerGroupAndReset() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kolonlar.ini"));
    {
        Shown s(1300);
        QVERIFY(QTest::qWaitForWindowExposed(&s.grid));
        s.grid.rememberLayout(file, QStringLiteral("kullanici7/grid"));
        s.grid.applyWeightedLayout(1300);
        GridHeaderView *header = s.grid.header();
        // The user drags MARKA to the front, widens ADI by its edge and hides "Resim".
        header->moveSection(header->visualIndex(MARKA), 0);
        // One pixel inside ADI's right edge. Dragging 60 pixels right widens it, as a user
        // dragging the border would.
        const int edge = header->sectionViewportPosition(ADI) + header->sectionSize(ADI) - 1;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, 10));
        QTest::mouseMove(header->viewport(), QPoint(edge + 60, 10));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 60, 10));
        QVERIFY(s.grid.userLayout().widths.contains(QStringLiteral("ADI")));
        actionNamed(s.grid.columnChooserActions(), QStringLiteral("Resim"))->trigger();
        QVERIFY(s.grid.view()->isColumnHidden(RESIM));
    }
    const GridUserLayout kept = readGridLayout(file, QStringLiteral("kullanici7/grid"));
    QCOMPARE(kept.order.value(0), QStringLiteral("MARKA"));
    // Defaulting to true makes a missing entry fail the check.
    QCOMPARE(kept.shown.value(QStringLiteral("RESIM"), true), false);
    QVERIFY(kept.widths.value(QStringLiteral("ADI")) > 0);

    Shown again(1300);
    QVERIFY(QTest::qWaitForWindowExposed(&again.grid));
    again.grid.rememberLayout(file, QStringLiteral("kullanici7/grid"));
    again.grid.applyWeightedLayout(1300);
    GridHeaderView *header = again.grid.header();
    QCOMPARE(header->logicalIndex(0), int(MARKA));
    QVERIFY(again.grid.view()->isColumnHidden(RESIM));
    QCOMPARE(header->sectionSize(ADI), kept.widths.value(QStringLiteral("ADI")));
    QVERIFY(!actionNamed(again.grid.columnChooserActions(), QStringLiteral("Resim"))->isChecked());
    // A width of one's own survives a new layout of the others.
    again.grid.applyWeightedLayout(1600);
    QCOMPARE(header->sectionSize(ADI), kept.widths.value(QStringLiteral("ADI")));

    // Another group in the same file starts with the program's columns: logical column 0 first,
    // and RESIM shown.
    Shown otherUser(1300);
    otherUser.grid.rememberLayout(file, QStringLiteral("kullanici8/grid"));
    QCOMPARE(otherUser.grid.header()->logicalIndex(0), 0);
    QVERIFY(!otherUser.grid.view()->isColumnHidden(RESIM));

    // The reset restores the program's order and columns, and empties both the grid's user layout
    // and the group in the file.
    again.grid.resetLayoutAction()->trigger();
    QCOMPARE(header->logicalIndex(0), 0);
    QVERIFY(!again.grid.view()->isColumnHidden(RESIM));
    QVERIFY(again.grid.userLayout().isEmpty());
    QVERIFY(readGridLayout(file, QStringLiteral("kullanici7/grid")).isEmpty());
}

void DataGridTest::damagedLayoutFileReadsAsNoChanges() {
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("kolonlar.ini"));
    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // Widths out of range, an empty key, an entry with no value and stray bytes. None of it may
    // become a width, and the grid shows its own columns.
    damaged.write("[kullanici7]\ngrid\\widths=ADI=-5, MARKA=99999, =40, ADI\n\x01\xff[[\n");
    damaged.close();
    const GridUserLayout read = readGridLayout(file, QStringLiteral("kullanici7/grid"));
    QVERIFY(read.widths.isEmpty());
    Shown s;
    s.grid.rememberLayout(file, QStringLiteral("kullanici7/grid"));
    QCOMPARE(s.grid.header()->logicalIndex(0), 0);
    QVERIFY(!s.grid.view()->isColumnHidden(ADI));
}

void DataGridTest::suspendedGridTakesTheTableOnResume() {
    Shown s;
    s.grid.setFooterSummary(QStringLiteral("ADI"), DataGrid::Summary::Count);
    QSignalSpy resets(s.grid.model(), &QAbstractItemModel::modelReset);
    // Suspensions nest: two calls need two resumes.
    s.grid.suspendUpdates();
    s.grid.suspendUpdates();
    QVERIFY(s.grid.updatesSuspended());
    QVERIFY(!s.grid.view()->updatesEnabled());

    s.grid.setTable(bigTable(50));
    // While suspended, no load reaches the model, so the 6 old rows stay and only the 70-row table
    // is taken on the final resume.
    s.grid.setTable(bigTable(70)); // only the last one counts
    QCOMPARE(resets.size(), 0);
    QCOMPARE(s.grid.model()->rowCount(), 6);
    s.grid.resumeUpdates();
    QCOMPARE(resets.size(), 0); // still one suspension open
    s.grid.resumeUpdates();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(s.grid.model()->rowCount(), 70);
    QVERIFY(!s.grid.updatesSuspended());
    QVERIFY(s.grid.view()->updatesEnabled());
    QCOMPARE(s.grid.footerText(QStringLiteral("ADI")), QStringLiteral("70"));
    // A resume with no suspension open changes nothing.
    s.grid.resumeUpdates(); // unbalanced: ignored
    QVERIFY(!s.grid.updatesSuspended());
}

// A large answer shown, fitted, painted and sorted from the header; bench/grid_bench times it.
void DataGridTest::hundredThousandRowsShowFitAndSort() {
    const auto table = bigTable(100'000);
    DataGrid grid;
    grid.setColumns(bigColumns());
    grid.setFooterSummary(QStringLiteral("FIYAT"), DataGrid::Summary::Sum);
    grid.resize(1100, 700);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    grid.setTable(table);
    QCOMPARE(grid.model()->rowCount(), 100'000);
    const auto &prices = table->column(4).reals;
    const double total = std::accumulate(prices.begin(), prices.end(), 0.0);
    // The sum is checked against the table's own total within a relative tolerance of 1e-9, since
    // rounding may differ with the order of addition.
    QVERIFY(qAbs(grid.model()->sum(4) - total) <= 1e-9 * qAbs(total));
    QVERIFY(!grid.footerText(QStringLiteral("FIYAT")).isEmpty());

    // 1000 is below the weighted threshold, so each column fits its contents. Column 4 must also
    // hold its bold footer sum, and every other column equals its fit hint.
    grid.applyWeightedLayout(1000); // fit to contents; a sum is never cut
    const QString sum = grid.footerText(QStringLiteral("FIYAT"));
    QFont bold = grid.font();
    bold.setBold(true);
    for (int c = 0; c < grid.model()->columnCount(); ++c) {
        if (c == 4)
            QVERIFY(grid.header()->sectionSize(c) >=
                    qMax(fitHint(grid.view(), c), QFontMetrics(bold).horizontalAdvance(sum)));
        else
            QCOMPARE(grid.header()->sectionSize(c), fitHint(grid.view(), c));
    }

    const QImage first = grid.view()->viewport()->grab().toImage();
    QVERIFY(!first.isNull());

    grid.header()->setSortIndicator(3, Qt::DescendingOrder);
    QCOMPARE(grid.model()->sortColumn(), 3);
    QCOMPARE(grid.model()->sortOrder(), Qt::DescendingOrder);
    QVERIFY(!grid.model()->index(0, 3).data(DataGridModel::RawValueRole).isNull());
    // Column 3 holds empty values. Sorted descending, the first row has a value and the last row
    // is empty.
    QVERIFY(grid.model()->index(99'999, 3).data(DataGridModel::RawValueRole).isNull());
}

QTEST_MAIN(DataGridTest)
#include "datagrid_test.moc"
