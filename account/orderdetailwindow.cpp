/*
 * Shows one order's lines together with the order footer panel, as a modal dialog. open builds the
 * window on the stack, starts load, places it on screen and runs exec, so the background read
 * completes while the dialog's own event loop runs. load hands the lines and the footer details to
 * showOrder, which works out the totals from the lines before the grid takes them.
 */
#include "orderdetailwindow.h"

#include "accountreads.h"
#include "ordercolumns.h"
#include "orderfooterpanel.h"
#include "windowload.h"

#include "ordering/baskettotals.h"
#include "shell/excelsave.h"
#include "widgets/datagrid.h"

#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace varnel {

void placeOnScreen(QWidget *window, QWidget *parent) {
    // Uses the parent's screen when there is a parent, otherwise the window's; with no screen the
    // geometry is left as it is.
    const QScreen *screen = parent ? parent->screen() : window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Uses the available area with a floor of 200 in each size: a 1920×1040 area gives a window 50
    // in from its corner, 1820 wide and 890 high.
    window->setGeometry(area.x() + 50, area.y() + 50, qMax(200, area.width() - 100),
                        qMax(200, area.height() - 150));
}

OrderDetailWindow::OrderDetailWindow(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ayrinti_siparis"));
    setWindowTitle(QStringLiteral("Sipariş Ayrıntısı"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("orderLinesGrid"));
    m_grid->setColumns(orderLineColumns());
    m_grid->setDefaultRowHeight(40);
    addOrderLineFooter(*m_grid);
    // This window shares the width by weight at every screen size.
    m_grid->keepWeightsWhenNarrow(DataGrid::kLayoutSlack);
    layout->addWidget(m_grid, 1);
    m_footer = new OrderFooterPanel(this);
    layout->addWidget(m_footer);
    connect(m_footer->closeButton(), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_footer->excelButton(), &QPushButton::clicked, this,
            [this] { saveGridToChosenFile(*m_grid, QStringLiteral("Siparis.xlsx"), this); });
}

void OrderDetailWindow::load(const ServerCalls &calls, std::int32_t customer, std::int32_t order) {
    loadWindow(
        calls, this, m_footer->busy(),
        [customer, order](TServerMethods1Client &c) { return readOrderDetail(c, customer, order); },
        [this](const OrderDetail &detail) { showOrder(detail.lines, detail.footer); });
}

void OrderDetailWindow::showOrder(std::shared_ptr<const DataTable> lines,
                                  const std::optional<TSiparisDipAyrinti> &details) {
    // The totals are summed before the move, since after it this function no longer holds the
    // lines.
    m_footer->showTotals(sumAllLines(*lines));
    m_grid->setTable(std::move(lines));
    // true lets a salesperson note that is not only blanks be added to the receiver's message.
    m_footer->showDetails(details, true);
}

void OrderDetailWindow::open(const ServerCalls &calls, std::int32_t customer, std::int32_t order,
                             QWidget *parent) {
    OrderDetailWindow window(parent);
    window.load(calls, customer, order);
    // Placed after the load has started and before exec shows the window.
    placeOnScreen(&window, parent);
    window.exec();
}

void OrderDetailWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Spreads the columns by weight against the dialog's width on each resize.
    m_grid->applyWeightedLayout(width());
}

} // namespace varnel
