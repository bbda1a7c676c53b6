/*
 * Builds the reports dialog: two date pickers, a "Göster" button and a busy image above two tabbed
 * grids, one for orders taken and one for stock sold, each made by reportGrid from a column list
 * built by columnsOf. showReport picks the report from the tab in sight, captures both dates as
 * day counts and runs readReport through runPageLoad, writing the answer only into the grid whose
 * report was asked for. openServerReport stands apart from the dialog: it saves a server-rendered
 * report as a PDF through downloadPdf, calling RaporGetir with the session's FSirano as requester.
 */
#include "reportswindow.h"

#include "accountreads.h"

#include "server/transferobjects.h"
#include "shell/datedialog.h"
#include "shell/pageload.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace varnel {

namespace {

// Turns field names into grid columns: the shown ones first in the given order, with the five
// amount fields displayed as numbers, then the hidden ones, neither shown nor offered. For
// example, columnsOf({"TARIH", "TUTAR"}, {"SATICIADI"}) gives TARIH as text, TUTAR as a number and
// SATICIADI hidden.
GridColumns columnsOf(std::initializer_list<const char *> shown,
                      std::initializer_list<const char *> hidden = {}) {
    GridColumns columns;
    const QStringList amounts{"VERGI", "NETTUTAR", "TUTAR", "MIKTAR", "TLVERGI"};
    for (const char *field : shown) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        if (amounts.contains(c.field))
            c.display = ColumnDisplay::Number; // wide enough for the footer's sums
        columns.append(c);
    }
    for (const char *field : hidden) {
        GridColumn c;
        c.field = QString::fromLatin1(field);
        c.shown = false;
        c.offered = false;
        columns.append(c);
    }
    return columns;
}

// Both report grids are made here, so they share the default row height of 40; the name becomes
// the grid's object name.
DataGrid *reportGrid(const char *name, const GridColumns &columns, QWidget *parent) {
    auto *grid = new DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setColumns(columns);
    grid->setDefaultRowHeight(40);
    return grid;
}

} // namespace

ReportsWindow::ReportsWindow(const ServerCalls &calls, const TSonucBilgisi &session,
                             const QDate &today, QWidget *parent)
    : QDialog(parent), m_calls(calls), m_session(session) {
    setObjectName(QStringLiteral("raporform"));
    setWindowTitle(QStringLiteral("Raporlar"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Tarihler"), this));
    m_first = makeDatePicker(today, this);
    m_first->setObjectName(QStringLiteral("tarih1"));
    m_second = makeDatePicker(today, this);
    m_second->setObjectName(QStringLiteral("tarih2"));
    m_show = new QPushButton(QStringLiteral("Göster"), this);
    connect(m_show, &QPushButton::clicked, this, [this] { showReport(); });
    top->addWidget(m_first);
    top->addWidget(m_second);
    top->addWidget(m_show);
    m_busy = new BusyIndicator(QSize(28, 27), this);
    top->addWidget(m_busy);
    top->addStretch(1);
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_orders = reportGrid("siparisGrid",
                          columnsOf({"TARIH", "VERGI", "NETTUTAR", "TUTAR", "KARGO", "TESLIM",
                                     "VEREN", "CARIKOD", "CARIADI", "DURUM", "KARGOADI"},
                                    {"SATICIADI"}),
                          m_tabs);
    // The footer counts rows under TARIH and sums TUTAR; rows are grouped by SATICIADI, which is
    // why that field is carried as a hidden column.
    m_orders->setFooterSummary(QStringLiteral("TARIH"), DataGrid::Summary::Count);
    m_orders->setFooterSummary(QStringLiteral("TUTAR"), DataGrid::Summary::Sum);
    m_orders->groupBy(QStringLiteral("SATICIADI"));
    m_orders->view()->verticalHeader()->show(); // the row indicator: + and − on group rows
    m_stock = reportGrid(
        "stokGrid",
        columnsOf({"BARKOD", "KOD", "ADI", "DEPARTMAN", "MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}),
        m_tabs);
    for (const char *field : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"})
        m_stock->setFooterSummary(QString::fromLatin1(field), DataGrid::Summary::Sum);
    m_tabs->addTab(m_orders, QStringLiteral("Alınan Siparişler"));
    m_tabs->addTab(m_stock, QStringLiteral("Satılan Stoklar"));
    layout->addWidget(m_tabs, 1);
}

void ReportsWindow::showReport() {
    // The report kind and its grid are chosen together from the tab in sight, so the answer lands
    // in the grid whose report was asked for.
    const bool orders = m_tabs->currentWidget() == m_orders;
    DataGrid *grid = orders ? m_orders : m_stock;
    PageLoadParts parts;
    parts.busy = m_busy;
    parts.setInput = [this](bool enabled) {
        m_show->setEnabled(enabled);
        m_tabs->setEnabled(enabled);
    };
    // The dates go as they are chosen; the server reads a reversed range as it likes.
    runPageLoad(
        m_calls, this, std::move(parts),
        [report = orders ? Report::OrdersTaken : Report::StockSold, session = m_session,
         from = dayCount(m_first->date()),
         to = dayCount(m_second->date())](TServerMethods1Client &client) {
            return readReport(client, report, session, from, to);
        },
        [this, grid, orders](const CallResult<SharedTable> &answer) {
            // A failed answer clears the grid to an empty table; either way the columns are then
            // laid out by weight against the dialog's current width.
            grid->setTable(answer ? *answer : std::make_shared<const DataTable>());
            grid->applyWeightedLayout(width());
            // Only a successful stock report with rows gets its first cell made current; the
            // orders grid is left without a current row.
            if (answer && !orders && grid->model()->rowCount() > 0)
                grid->view()->setCurrentIndex(grid->model()->index(0, 0));
        });
}

void openServerReport(const ServerCalls &calls, QWidget *owner, PageLoadParts parts,
                      const TSonucBilgisi &session, std::int32_t report, std::int32_t customer,
                      const QString &salesperson, const QDate &first, const QDate &second,
                      const QString &folder, PdfDone done) {
    downloadPdf(
        calls, owner, std::move(parts), folder, reportFileName(report, customer),
        [=, requester = session.FSirano, name = salesperson.toStdString(), from = dayCount(first),
         to = dayCount(second)](TServerMethods1Client &client, std::int64_t &announced) {
            // The report number fills both of the first two parameters; `announced`, the reference
            // downloadPdf hands in, is passed straight through.
            return client.RaporGetir(report, report, requester, customer, name, from, to,
                                     announced);
        },
        std::move(done));
}

} // namespace varnel
