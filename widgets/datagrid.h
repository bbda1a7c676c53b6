#pragma once

#include "widgets/datagridmodel.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridcolumnchooser.h"
#include "widgets/gridlayoutmemory.h"
#include "widgets/gridlayoutpolicy.h"

#include <QHash>
#include <QList>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPainter;
class QTableView;

namespace varnel {

class GridHeaderView;

// The read-only grid of every page: a table view over a DataGridModel with the house look,
// sorting by header click, a column chooser and a filter popup per column, keyboard search,
// footer summaries and drawn columns. Rows are never widgets; nothing walks all rows except a
// model reset, a requested sort or filter, and the footer sums.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    using CellPainter = std::function<void(QPainter *, const QStyleOptionViewItem &, const QModelIndex &)>;
    enum class Summary { None, Count, Sum };

    static constexpr int kWideWindow = GridLayoutPolicy::kWideWindow;
    static constexpr int kLayoutSlack = GridLayoutPolicy::kLayoutSlack;
    static constexpr int kNarrowestColumn = GridLayoutPolicy::kNarrowestColumn;
    static constexpr int kFitPrecision = GridLayoutPolicy::kFitPrecision;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    QTableView *view() const { return m_view; }
    GridHeaderView *header() const { return m_header; }
    DataGridModel *model() const { return m_model; }
    QWidget *footer() const { return m_footer; }

    // While updates are suspended the table is kept and applied on resume: one reset.
    void setTable(std::shared_ptr<const DataTable> table);
    void setColumns(const GridColumns &columns);
    const GridColumns &columns() const { return m_model->columns(); }
    // The column of `key`: its field, or for a drawn column without a field its caption
    // (case-insensitive); -1 if there is none.
    int columnOfKey(const QString &key) const;
    // Shows or hides the column of `key`; false if there is none.
    bool setColumnVisible(const QString &key, bool shown);

    void setDefaultRowHeight(int pixels); // 40, 60 or 100 on the pages
    int defaultRowHeight() const;

    void setFooterSummary(const QString &field, Summary summary);
    // Groups the rows by `field` (DataGridModel::setGrouping), each group row with the footer's
    // summaries over its rows; Enter or a double-click on it opens or closes the group.
    void groupBy(const QString &field);
    QString footerText(const QString &field) const;

    // Paints the cells of the column whose field (or, for a drawn column, caption) is `key`.
    void setCellPainter(const QString &key, CellPainter painter);
    const CellPainter *cellPainter(int column) const;

    // Wider than kWideWindow: each shown column gets weight × floor((width − slack) / Σ weights);
    // otherwise the columns fit their contents, measured over a few rows only, unless the grid
    // keeps its weights in narrow windows too.
    void applyWeightedLayout(int windowWidth);
    // The stock list's variant: weights at every width, with its own slack (30 by default).
    void keepWeightsWhenNarrow(int slack);
    // Columns (by field, or a drawn column's caption) that keep these widths in the weighted
    // layout; the other shown columns share the rest by weight. Empty: every column by weight.
    void setFixedWidths(const QHash<QString, int> &widths);

    // Keeps what the user changes in the columns (order, widths dragged by hand, offered
    // columns shown or hidden) in group `group` of the INI file `file`, and brings back what
    // was kept there.
    void rememberLayout(const QString &file, const QString &group);
    // Forgets the user's changes: the columns as the program sets them. Also the header menu's
    // "Varsayılan Görünüm".
    void resetLayout();
    const GridUserLayout &userLayout() const { return m_user; }

    void suspendUpdates();
    void resumeUpdates();
    bool updatesSuspended() const { return m_suspended > 0; }

    // The header's context menu: one checkable entry per offered column, and the way back to
    // the program's columns.
    QMenu *columnChooserMenu() const { return m_chooserMenu; }
    QList<QAction *> columnChooserActions() const;
    QAction *resetLayoutAction() const { return m_resetLayout; }
    // The popup of a column's filter arrow: "(Tümü)" and the column's values, checkable.
    QMenu *createFilterMenu(int column, QWidget *parent = nullptr);

    // Table row of the current row, or -1.
    qint64 currentSourceRow() const;
    bool selectSourceRow(qint64 sourceRow);

signals:
    void columnsChanged(); // the user showed or hid a column
    void currentRowChanged(qint64 sourceRow);
    // Enter or a double-click on a row; a single click only selects, on every desktop.
    void rowActivated(qint64 sourceRow);

private:
    void connectHeader();
    void connectModelAndView();
    void rebuildColumnChooser();
    // The columns as the layout policy sees them, measured now.
    std::vector<LayoutColumn> layoutColumns() const;
    void applyWidths(const std::vector<int> &widths);
    int wholeValueWidth(int column) const;
    void applyHiddenColumns();
    void setColumnShownAt(int column, bool shown);
    template <typename Change> void keepingCurrentRow(Change change);
    void refreshFooter();
    QString columnKey(int column) const;
    void applyUserOrder();
    void keepUserLayout();

    DataGridModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    GridHeaderView *m_header = nullptr;
    QWidget *m_footer = nullptr;
    QMenu *m_chooserMenu = nullptr;
    GridColumnChooser m_chooser{nullptr};
    QHash<QString, Summary> m_summaries; // by upper-case field
    QHash<int, QString> m_footerTexts;   // by model column
    QHash<QString, CellPainter> m_painters; // by upper-case key
    QHash<int, CellPainter> m_columnPainters;
    int m_suspended = 0;
    bool m_hasPendingTable = false;
    std::shared_ptr<const DataTable> m_pendingTable;
    int m_windowWidth = 0;
    GridLayoutPolicy m_layout;
    QHash<int, int> m_fixedWidths; // model column → pixels
    QAction *m_resetLayout = nullptr;
    GridColumns m_programColumns; // as the page set them, before the user's changes
    GridUserLayout m_user;
    QString m_layoutFile;
    QString m_layoutGroup;
    bool m_applyingLayout = false; // moves and sizes made here are not the user's
};

} // namespace varnel
