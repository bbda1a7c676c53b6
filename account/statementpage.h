#pragma once

#include "shell/page.h"
#include "shell/pageload.h"

#include <cstdint>

class QMenu;

namespace varnel {

class DataGrid;

// The tab "Cari Ekstre": the customer's statement with its running balance, reloaded every time
// the tab is shown; a row opens its invoice or collection.
class StatementPage : public Page {
    Q_OBJECT
  public:
    StatementPage(const PageContext &context, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QMenu *contextMenu() const { return m_menu; }

    void shown() override;
    // The signed-in user is known now: its remembered columns.
    void applyUserKind(UserKind kind) override;
    // Wider than DataGrid::kWideWindow the columns share the width by weight, else they fit
    // their contents.
    void windowWidthChanged(int width) override;
    // "Hareket İncele", Enter or a double-click: the focused row's document.
    void openFocusedDocument();

  signals:
    void loaded(); // a load ended, with rows or without

  private:
    void layoutColumns();
    void showInvoice(std::int32_t id);
    void showCollection(std::int32_t id);

    PageContext m_context;
    DataGrid *m_grid;
    QMenu *m_menu;
    LoadSequence m_loads;
    int m_windowWidth = 0;
};

} // namespace varnel
