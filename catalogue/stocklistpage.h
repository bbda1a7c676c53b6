#pragma once

#include "server/datatable.h"
#include "shell/page.h"
#include "shell/pageload.h"

#include <memory>

class QMenu;
class QShortcut;

namespace varnel {

class DataGrid;

// The stock list tab: the search the window asks for, its result in the shared grid with the
// status icons and the price block, and the way into the basket (double-click, "Sepete Ekle").
class StockListPage : public Page {
    Q_OBJECT
public:
    StockListPage(const PageContext &context, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QMenu *contextMenu() const { return m_contextMenu; }
    const std::shared_ptr<const DataTable> &table() const { return m_table; }

    void applyUserKind(UserKind kind) override;
    // The column layout for a main window of `width` pixels.
    void windowWidthChanged(int width) override;

    // The user-kind rules applied to this page's columns: shown means visible and offered in
    // the column chooser, hidden neither.
    void setColumnShown(const QString &field, bool shown);

    // Lines of the price block for one row; "\r\n" ends each.
    static QString priceBlockText(double list, double campaign, double net, double withVat);

private:
    void startSearch(const QString &text);
    void cancelSearch();
    void reattachGrid();
    void clear();
    void chooseCurrentItem();
    void setCaption(const QString &caption);

    PageContext m_context;
    DataGrid *m_grid;
    QMenu *m_contextMenu;
    std::shared_ptr<const DataTable> m_table;
    QShortcut *m_cancelSearch;
    LoadSequence m_searches;
    bool m_searching = false;
    bool m_gridDetached = false;
    bool m_campaignHidden = false;
};

} // namespace varnel
