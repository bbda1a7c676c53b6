#pragma once

#include "server/datatable.h"
#include "shell/page.h"
#include "shell/pageload.h"

#include <memory>

class QMenu;

namespace varnel {

class DataGrid;

// The tab "Önceki Siparişler": the orders the customer has sent, loaded afresh at every
// showing; from an order its details, the customer's balances or every order line.
class PreviousOrdersPage : public Page {
    Q_OBJECT
  public:
    PreviousOrdersPage(const PageContext &context, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QMenu *contextMenu() const { return m_contextMenu; }

    void shown() override;
    void applyUserKind(UserKind kind) override;

    void openFocusedOrder(); // "Siparişi İncele", Enter and a double-click
    void openBalances();     // "Sipariş Bakiyeleriniz"
    void openAllMovements(); // "Tüm Siparişler"

    static constexpr int kNoteWidth = 200;

  private:
    void showOrders(std::shared_ptr<const DataTable> orders);

    PageContext m_context;
    DataGrid *m_grid;
    QMenu *m_contextMenu;
    std::shared_ptr<const DataTable> m_orders;
    LoadSequence m_loads;
};

} // namespace varnel
