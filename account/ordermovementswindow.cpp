/*
 * Lists the order movements of one part for a customer in a modal dialog. open builds the window
 * on the stack, adjusts the columns to the session's user kind, starts the background read, places
 * the window and runs exec. The read's result goes straight into the grid through showLines, with
 * no further processing.
 */
#include "ordermovementswindow.h"

#include "accountreads.h"
#include "ordercolumns.h"
#include "orderdetailwindow.h"
#include "windowload.h"

#include "shell/excelsave.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

OrderMovementsWindow::OrderMovementsWindow(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("tumsiparisler"));
    setWindowTitle(QStringLiteral("Sipariş Hareketleri"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("orderMovementsGrid"));
    m_grid->setColumns(movementColumns());
    m_grid->setDefaultRowHeight(40);
    addOrderLineFooter(*m_grid);
    // The columns fill the grid's width at every screen size.
    m_grid->keepWeightsWhenNarrow(DataGrid::kLayoutSlack);
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    m_busy = new BusyIndicator(QSize(28, 27), this);
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    auto *excel = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    excel->setObjectName(QStringLiteral("excelButton"));
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(excel);
    buttons->addWidget(close);
    buttons->setContentsMargins(4, 0, 4, 0);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(excel, &QPushButton::clicked, this, [this] {
        saveGridToChosenFile(*m_grid, QStringLiteral("SiparisHareketleri.xlsx"), this);
    });
}

void OrderMovementsWindow::applyUserKind(UserKind kind) {
    // Copies the current columns, changes one shown flag and sets the whole list back on the grid.
    GridColumns columns = m_grid->columns();
    // Salespeople also get the ELDEKI column shown; user kind code 3 gets DURUM hidden; every
    // other kind keeps movementColumns as it is.
    if (kind.isSalesperson())
        setColumnShown(columns, QStringLiteral("ELDEKI"), true);
    else if (kind.code() == 3)
        setColumnShown(columns, QStringLiteral("DURUM"), false);
    m_grid->setColumns(columns);
}

void OrderMovementsWindow::load(const ServerCalls &calls, std::int32_t customer,
                                std::int32_t part) {
    loadWindow(
        calls, this, m_busy,
        [customer, part](TServerMethods1Client &c) {
            // The customer number is the one open takes from the session.
            return readOrderMovements(c, customer, part);
        },
        [this](const SharedTable &lines) { showLines(lines); });
}

void OrderMovementsWindow::showLines(std::shared_ptr<const DataTable> lines) {
    m_grid->setTable(std::move(lines));
}

void OrderMovementsWindow::open(const ServerCalls &calls, const TSonucBilgisi &session,
                                std::int32_t part, QWidget *parent) {
    OrderMovementsWindow window(parent);
    // The columns are adjusted before the load starts, so they are set before any rows arrive.
    window.applyUserKind(UserKind::of(session));
    window.load(calls, session.FCARINO, part);
    placeOnScreen(&window, parent);
    window.exec();
}

void OrderMovementsWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Spreads the columns by weight against the dialog's width on each resize.
    m_grid->applyWeightedLayout(width());
}

} // namespace varnel
