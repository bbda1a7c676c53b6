/*
 * Builds the previous-orders tab: a grid filled through readPreviousOrders each time the page is
 * shown, and a context menu whose three actions open an order's detail window, the balances view
 * or the order movements window for all parts. shown() hands runPageLoad the grid's enable,
 * suspend and resume hooks plus the page's load sequence, and the answer goes through showOrders,
 * which keeps the table in m_orders. openFocusedOrder reads IDNO from m_orders at the grid's
 * current source row, so it does nothing until a load has stored a table.
 */
#include "previousorderspage.h"

#include "accountreads.h"
#include "balancesview.h"
#include "ordercolumns.h"
#include "orderdetailwindow.h"
#include "ordermovementswindow.h"

#include "core/tablecells.h"
#include "shell/gridmemory.h"
#include "shell/pageload.h"
#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"

#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace varnel {

PreviousOrdersPage::PreviousOrdersPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_context(context) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("previousOrdersGrid"));
    m_grid->setColumns(previousOrderColumns());
    m_grid->setDefaultRowHeight(40);
    setFocusProxy(m_grid);
    layout->addWidget(m_grid);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("poponceki"));
    connect(m_contextMenu->addAction(QStringLiteral("Siparişi İncele")), &QAction::triggered, this,
            [this] { openFocusedOrder(); });
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(QStringLiteral("Sipariş Bakiyeleriniz")), &QAction::triggered,
            this, [this] { openBalances(); });
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(QStringLiteral("Tüm Siparişler")), &QAction::triggered, this,
            [this] { openAllMovements(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // customContextMenuRequested gives the point in the viewport's coordinates, so it is mapped
    // from the viewport to the screen before the menu pops up there.
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_contextMenu->popup(m_grid->view()->viewport()->mapToGlobal(at));
    });
    // Enter and a double-click arrive as rowActivated and open the same detail window as the
    // menu's first action.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { openFocusedOrder(); });
}

void PreviousOrdersPage::applyUserKind(UserKind) {
    // The kind itself is not used; this is where the grid takes the column layout remembered for
    // the signed-in session.
    rememberGridLayout(*m_grid, m_context.session);
}

void PreviousOrdersPage::shown() {
    PageLoadParts parts;
    parts.busy = m_context.busy;
    parts.setInput = [this](bool enabled) { m_grid->setEnabled(enabled); };
    parts.detachGrid = [this] { m_grid->suspendUpdates(); };
    parts.reattachGrid = [this] { m_grid->resumeUpdates(); };
    // Shown again while a load runs: each load fills its own table, only the newest is shown.
    parts.sequence = &m_loads;
    runPageLoad(
        m_context.calls, this, std::move(parts),
        [customer = m_context.session.FCARINO](TServerMethods1Client &client) {
            return readPreviousOrders(client, customer);
        },
        [this](const CallResult<std::shared_ptr<const DataTable>> &result) {
            // A failed load shows an empty table, so the previous answer's rows do not stay in the
            // grid as if current.
            showOrders(result ? *result : std::make_shared<const DataTable>());
        });
}

void PreviousOrdersPage::showOrders(std::shared_ptr<const DataTable> orders) {
    m_orders = std::move(orders);
    m_grid->setTable(m_orders);
    // Best fit for every column, then the two notes at a width that leaves the rest in sight.
    m_grid->view()->resizeColumnsToContents();
    for (const char *note : {"VERENINNOTU", "ALANNOTU"})
        if (const int column = m_grid->columnOfKey(QString::fromLatin1(note)); column >= 0)
            m_grid->header()->resizeSection(column, kNoteWidth);
}

void PreviousOrdersPage::openFocusedOrder() {
    const qint64 row = m_grid->currentSourceRow();
    // No table loaded yet, or no current row (negative): nothing opens.
    if (!m_orders || row < 0)
        return;
    // IDNO is read as a number and narrowed to the 32-bit order number the detail window takes.
    const auto order = std::int32_t(cellNumber(*m_orders, std::size_t(row), "IDNO"));
    OrderDetailWindow::open(m_context.calls, m_context.session.FCARINO, order, window());
}

void PreviousOrdersPage::openBalances() {
    BalancesView::openModal(m_context.calls, m_context.session, window());
}

void PreviousOrdersPage::openAllMovements() {
    // Part number 0 asks for the order lines of every part.
    OrderMovementsWindow::open(m_context.calls, m_context.session, 0, window());
}

} // namespace varnel
