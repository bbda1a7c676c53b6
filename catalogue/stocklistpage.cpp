/*
 * The stock list page runs a search when the host asks for one, shows the answer in a DataGrid
 * laid out by stockListColumns, and hands the current row to the host's chooseItem on activation
 * or from the context menu. A search goes through runPageLoad, which turns off the host's search
 * input and detaches the grid while the answer is loading. m_searches orders the loads, so
 * cancelSearch can make a running search's answer stale. m_table holds the shown answer and is
 * shared with the grid and with the host's chooseItem. windowWidthChanged switches between
 * separate price columns in wide windows and a single painted price block in narrow ones, and
 * sizes the columns to the window.
 */
#include "stocklistpage.h"

#include "catalogue/searchtext.h"
#include "catalogue/stockanswer.h"
#include "catalogue/stockcolumns.h"
#include "core/formats.h"
#include "core/tablecells.h"
#include "shell/gridmemory.h"
#include "shell/messagedialog.h"
#include "shell/pagehost.h"
#include "shell/pageload.h"
#include "widgets/datagrid.h"
#include "widgets/gridheaderview.h"

#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>

namespace varnel {

namespace {

const QString kCaption = QStringLiteral("Stok Listesi");
const QString kPriceBlock = QStringLiteral("Fiyat Bilgisi"); // the drawn price block
// These columns are shown only in wide windows, where the painted price block is hidden instead.
const char *const kWideColumns[] = {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"};

} // namespace

StockListPage::StockListPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_context(context) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("stockGrid"));
    setFocusProxy(m_grid);
    m_grid->setColumns(stockListColumns());
    m_grid->setFooterSummary(QStringLiteral("OEM1"), DataGrid::Summary::Count);
    m_grid->setDefaultRowHeight(40);
    // The stock list keeps its weights in narrow windows too, so that the price block stays in
    // sight beside the other columns instead of behind a scroll bar.
    m_grid->keepWeightsWhenNarrow(style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 10);
    m_grid->setCellPainter(
        kPriceBlock,
        [this](QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) {
            // The view row is mapped through sorting and filtering to the table's row; a negative
            // result means there is no table row to paint.
            const qint64 row = m_grid->model()->sourceRow(index.row());
            if (!m_table || row < 0)
                return;
            const auto r = static_cast<std::size_t>(row);
            const QString text = priceBlockText(
                cellNumber(*m_table, r, "LISTEFIYAT1"), cellNumber(*m_table, r, "KAMPFIYAT"),
                cellNumber(*m_table, r, "NETFIYAT"), cellNumber(*m_table, r, "KDVDAHIL"));
            painter->save();
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(option.rect.adjusted(10, 0, -10, 0),
                              Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                              QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
            painter->restore();
        });
    layout->addWidget(m_grid);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("popstok"));
    QAction *add = m_contextMenu->addAction(QStringLiteral("Sepete Ekle"));
    add->setObjectName(QStringLiteral("addToBasketAction"));
    connect(add, &QAction::triggered, this, [this] { chooseCurrentItem(); });
    m_contextMenu->addSeparator();
    QAction *balances = m_contextMenu->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    balances->setObjectName(QStringLiteral("showBalancesAction"));
    connect(balances, &QAction::triggered, this, [this] { m_context.host.showOrderBalances(); });
    m_contextMenu->addSeparator();
    QAction *orders = m_contextMenu->addAction(QStringLiteral("Siparişleri Göster"));
    orders->setObjectName(QStringLiteral("showOrdersAction"));
    connect(orders, &QAction::triggered, this, [this] {
        // The stock number is narrowed to 32 bits for the host's order movements view; with no
        // table or no current row, nothing opens.
        const qint64 row = m_grid->currentSourceRow();
        if (m_table && row >= 0)
            m_context.host.showOrderMovements(
                std::int32_t(cellNumber(*m_table, std::size_t(row), "STOK_STOKNO")));
    });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_contextMenu->popup(m_grid->view()->viewport()->mapToGlobal(at));
    });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { chooseCurrentItem(); });

    // Escape gives up waiting for a search that runs: its late answer is dropped.
    m_cancelSearch = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works anywhere in the window, but only while a search runs, since startSearch
    // enables it and the answer or a cancel disables it.
    m_cancelSearch->setContext(Qt::WindowShortcut);
    m_cancelSearch->setEnabled(false);
    connect(m_cancelSearch, &QShortcut::activated, this, &StockListPage::cancelSearch);

    connect(&m_context.host, &PageHost::searchRequested, this, &StockListPage::startSearch);
    connect(&m_context.host, &PageHost::clearRequested, this, &StockListPage::clear);
}

QString StockListPage::priceBlockText(double list, double campaign, double net, double withVat) {
    QString text = QStringLiteral("Liste Fiyatı: ") + formatAmount(list) + QStringLiteral("\r\n");
    // The campaign line appears only for a price above 0, so an item without a campaign shows
    // three lines instead of four.
    if (campaign > 0)
        text += QStringLiteral("Kampanyalı Fiyat: ") + formatAmount(campaign) + QStringLiteral("\r\n");
    text += QStringLiteral("NetFiyat: ") + formatAmount(net) + QStringLiteral("\r\n");
    text += QStringLiteral("KDV li Fiyat: ") + formatAmount(withVat) + QStringLiteral("\r\n");
    return text;
}

void StockListPage::chooseCurrentItem() {
    const qint64 row = m_grid->currentSourceRow();
    if (m_table && row >= 0)
        m_context.host.chooseItem(m_table, std::size_t(row));
}

void StockListPage::clear() {
    // The grid is emptied and the caption reset only when a result is shown; column filters are
    // cleared in every case.
    if (m_table) {
        m_table.reset();
        m_grid->setTable(std::make_shared<const DataTable>());
        setCaption(kCaption);
    }
    m_context.host.showPage(this);
    m_grid->model()->clearColumnFilters();
}

void StockListPage::startSearch(const QString &text) {
    m_context.host.showPage(this);
    // A text shorter than 3 characters, blanks aside, gets a warning and no call to the server.
    if (!searchTextLongEnough(text)) {
        showMessage(QStringLiteral("Lütfen en az 3 harf giriniz !"), MessageKind::Warning,
                    MessageButton::Ok, MessageFocus::Ok, this);
        return;
    }
    m_searching = true;
    m_cancelSearch->setEnabled(true);
    PageLoadParts parts;
    parts.busy = m_context.busy;
    parts.setInput = [host = &m_context.host](bool enabled) { host->setSearchEnabled(enabled); };
    parts.detachGrid = [this] {
        // exchange makes a second detach in the same load leave updates suspended only once, so
        // the single resumeUpdates in reattachGrid balances it.
        if (!std::exchange(m_gridDetached, true))
            m_grid->suspendUpdates();
        m_grid->model()->clearColumnFilters();
    };
    parts.reattachGrid = [this] { reattachGrid(); };
    parts.sequence = &m_searches;
    runPageLoad(
        m_context.calls, this, std::move(parts),
        [text = text.toStdString(), session = m_context.session](TServerMethods1Client &client) {
            return std::make_shared<const DataTable>(readStockSearch(client, text, session));
        },
        [this](const CallResult<std::shared_ptr<const DataTable>> &result) {
            m_searching = false;
            m_cancelSearch->setEnabled(false);
            m_context.host.focusSearch();
            if (!result) {
                // A refusal the server explained (and the user was told) keeps the list.
                if (result.error() && !result.isOutcomeUnknown())
                    return;
                // An answer that failed without an error, or whose outcome is unknown, empties the
                // list rather than showing stale rows.
                if (m_table) {
                    m_table.reset();
                    m_grid->setTable(std::make_shared<const DataTable>());
                }
                setCaption(kCaption);
                return;
            }
            m_table = *result;
            m_grid->setTable(m_table);
            // Items in stock first, and the header says so; a new result opens at its top.
            const int remaining = m_grid->model()->columnOf(QStringLiteral("KALAN"));
            // columnOf gives a negative value when KALAN is not among the columns; the sort
            // indicator is then left alone.
            if (remaining >= 0)
                m_grid->header()->setSortIndicator(remaining, Qt::DescendingOrder);
            if (m_grid->model()->rowCount() > 0)
                m_grid->selectSourceRow(m_grid->model()->sourceRow(0));
            m_grid->view()->scrollToTop();
            // The caption leads with the row count, so 25 rows give "25=Stok Listesi".
            setCaption(QStringLiteral("%1=%2").arg(m_table->rowCount()).arg(kCaption));
            // The width layout is applied again here, because windowWidthChanged skips its work
            // while a search runs.
            windowWidthChanged(window()->width());
        });
}

// A cancelled search leaves the list as it was; the grid is given back now rather than when
// the late answer comes, which a newer search may have detached it for again.
void StockListPage::cancelSearch() {
    // With no search running, Escape does nothing here.
    if (!m_searching)
        return;
    // Starting a new sequence makes the running search's answer stale, so it is dropped when it
    // arrives.
    m_searches.begin();
    m_searching = false;
    m_cancelSearch->setEnabled(false);
    reattachGrid();
    if (m_context.busy)
        m_context.busy->stop();
    m_context.host.setSearchEnabled(true);
    m_context.host.focusSearch();
}

void StockListPage::reattachGrid() {
    // Updates resume only if a load detached the grid, so a cancel followed by the late answer
    // does not resume twice.
    if (std::exchange(m_gridDetached, false))
        m_grid->resumeUpdates();
}

void StockListPage::setCaption(const QString &caption) { m_context.host.setCaption(this, caption); }

void StockListPage::setColumnShown(const QString &field, bool shown) {
    GridColumns columns = m_grid->columns();
    varnel::setColumnShown(columns, field, shown);
    m_grid->setColumns(columns);
}

void StockListPage::applyUserKind(UserKind kind) {
    // Salespeople also see the stock and order columns; user kind code 4 loses the campaign
    // columns instead.
    if (kind.isSalesperson()) {
        for (const char *field : {"KALAN", "ALINANSIPARIS", "VERILENSIPARIS"})
            setColumnShown(QString::fromLatin1(field), true);
    } else if (kind.code() == 4) {
        // The flag stops windowWidthChanged from showing KAMPFIYAT again when the window turns
        // wide.
        m_campaignHidden = true;
        setColumnShown(QStringLiteral("KAMPFIYAT"), false);
        setColumnShown(QStringLiteral("K"), false);
    }
    // The changed layout is stored with the session.
    rememberGridLayout(*m_grid, m_context.session);
}

void StockListPage::windowWidthChanged(int width) {
    // Layout changes wait while a search runs; the answer's handler applies them afterwards.
    if (m_searching)
        return;
    m_grid->suspendUpdates();
    const bool wide = width > DataGrid::kWideWindow;
    for (const char *field : kWideColumns)
        if (!(m_campaignHidden && std::string_view(field) == "KAMPFIYAT"))
            m_grid->setColumnVisible(QString::fromLatin1(field), wide);
    m_grid->setColumnVisible(kPriceBlock, !wide);
    // Narrow rows are taller, because the wrapped price block needs room for up to four lines.
    m_grid->setDefaultRowHeight(wide ? 60 : 100);
    if (wide) {
        m_grid->setFixedWidths({});
    } else {
        // The narrow layout's fixed columns take their widths first and the rest share what is
        // left, so nothing goes behind a scroll bar; the price block is as wide as its longest
        // line, so that each of its lines stays whole.
        const QFontMetrics metrics(m_grid->view()->font());
        // The block is as wide as its longest line with the largest amount shown, plus 20, but
        // never less than 150 minus the scroll bar's width.
        const int block = qMax(150 - style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                               metrics.horizontalAdvance(QStringLiteral("Kampanyalı Fiyat: 9.999.999,99")) + 20);
        m_grid->setFixedWidths({{QStringLiteral("OEM1"), 80},
                                {QStringLiteral("OEM2"), 70},
                                {QStringLiteral("OEM3"), 70},
                                {QStringLiteral("OZELKOD"), 60},
                                {kPriceBlock, block}});
    }
    m_grid->applyWeightedLayout(width);
    m_grid->resumeUpdates();
}

} // namespace varnel
