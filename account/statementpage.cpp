/*
 * Builds the statement tab: a grid of the statement columns with debit and credit sums in its
 * footer, a one-item context menu, and a reload through readStatement at every showing. The
 * columns carry weights, and layoutColumns spreads them over the last width the main window
 * reported, waiting while a load has the grid's updates suspended and running again once the
 * answer is set. openFocusedDocument reads IDNO and TURADI from the grid model's table at the
 * current source row and, through documentKindOf, opens an invoice or collection window modally;
 * other rows open nothing.
 */
#include "statementpage.h"

#include "account/accountreads.h"
#include "account/collectionwindow.h"
#include "account/invoicewindow.h"
#include "account/statement.h"
#include "core/tablecells.h"
#include "server/transferobjects.h"
#include "shell/gridmemory.h"
#include "shell/pageload.h"
#include "widgets/datagrid.h"

#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

namespace varnel {

namespace {

// CARINO and IDNO travel in every row but are neither shown nor offered; IDNO is the id a row
// opens. The weights are each column's share when the grid is laid out by width, Açıklama taking
// the largest, 4.
GridColumns statementColumns() {
    auto column = [](const char *field, const char *caption, int weight = 1,
                     ColumnDisplay display = ColumnDisplay::Text) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.weight = weight;
        c.display = display;
        return c;
    };
    auto never = [&](const char *field) {
        GridColumn c = column(field, "");
        c.shown = c.offered = false;
        return c;
    };
    const auto amount = ColumnDisplay::Number;
    // D, with no caption, holds the single letter of the balance's side and is centred.
    GridColumn side = column("D", "");
    side.centred = true;
    return {never("CARINO"),
            column("TARIH", "Tarih", 2),
            column("TURADI", "Tür Adı", 3),
            column("EVRAK", "Evrak No", 2),
            column("BORC", "Borç", 2, amount),
            column("ALACAK", "Alacak", 2, amount),
            column("KUR", "Kur"),
            column("BAKIYE", "Bakiye", 2, amount),
            side,
            never("IDNO"),
            column("ACIKLAMA", "Açıklama", 4)};
}

} // namespace

StatementPage::StatementPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_context(context) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("ekstreGrid"));
    m_grid->setColumns(statementColumns());
    m_grid->setDefaultRowHeight(40);
    m_grid->setFooterSummary(QStringLiteral("BORC"), DataGrid::Summary::Sum);
    m_grid->setFooterSummary(QStringLiteral("ALACAK"), DataGrid::Summary::Sum);
    // The running balance reads top to bottom: the rows stay in the server's order.
    m_grid->view()->setSortingEnabled(false);
    setFocusProxy(m_grid);
    layout->addWidget(m_grid);

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("popekstre"));
    connect(m_menu->addAction(QStringLiteral("Hareket İncele")), &QAction::triggered, this,
            [this] { openFocusedDocument(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_menu->popup(m_grid->view()->viewport()->mapToGlobal(at));
    });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { openFocusedDocument(); });
}

void StatementPage::windowWidthChanged(int width) {
    m_windowWidth = width;
    layoutColumns();
}

void StatementPage::layoutColumns() {
    // Before any width has arrived (0) nothing is laid out; while a load has the grid suspended
    // the layout waits, and the load's answer calls this again.
    if (m_windowWidth > 0 && !m_grid->updatesSuspended())
        m_grid->applyWeightedLayout(m_windowWidth);
}

void StatementPage::applyUserKind(UserKind) {
    // The kind itself is not used; the grid takes the column layout remembered for the signed-in
    // session.
    rememberGridLayout(*m_grid, m_context.session);
}

void StatementPage::shown() {
    PageLoadParts parts;
    parts.busy = m_context.busy;
    parts.setInput = [this](bool enabled) { m_grid->setEnabled(enabled); };
    parts.detachGrid = [this] { m_grid->suspendUpdates(); };
    parts.reattachGrid = [this] { m_grid->resumeUpdates(); };
    parts.sequence = &m_loads; // shown again while loading: only the newest answer fills it
    runPageLoad(
        m_context.calls, this, std::move(parts),
        [customer = m_context.session.FCARINO](TServerMethods1Client &client) {
            return readStatement(client, customer);
        },
        [this](const CallResult<std::shared_ptr<const DataTable>> &result) {
            // A statement that could not be read is not shown as if it were the current one.
            m_grid->setTable(result ? *result : std::make_shared<const DataTable>());
            // The new rows are laid out at the remembered window width, and loaded is emitted
            // whether the read succeeded or not.
            layoutColumns();
            emit loaded();
        });
}

void StatementPage::openFocusedDocument() {
    const qint64 row = m_grid->currentSourceRow();
    // The table comes from the grid's model rather than a copy kept by the page, so it is the one
    // in sight.
    const auto &table = m_grid->model()->table();
    if (row < 0 || !table)
        return;
    const auto r = std::size_t(row);
    // IDNO is read as a number and narrowed to the 32-bit id the document windows load.
    const auto id = std::int32_t(cellNumber(*table, r, "IDNO"));
    // A kind name that is neither a collection nor contains Fatura opens nothing.
    switch (documentKindOf(cellText(*table, r, "TURADI"))) {
    case DocumentKind::Invoice:
        return showInvoice(id);
    case DocumentKind::Collection:
        return showCollection(id);
    case DocumentKind::None:
        return;
    }
}

void StatementPage::showInvoice(std::int32_t id) {
    // The window lives on the stack: load is called before the modal exec, and the window is
    // destroyed when exec returns.
    InvoiceWindow invoice(m_context.calls, m_context.session, window());
    invoice.load(id);
    invoice.exec();
}

void StatementPage::showCollection(std::int32_t id) {
    // Unlike the invoice window, the collection window takes no session.
    CollectionWindow collection(m_context.calls, window());
    collection.load(id);
    collection.exec();
}

} // namespace varnel
