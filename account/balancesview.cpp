/*
 * Shows one customer's open balance lines in a grid, with a footer holding the focused line's
 * order details and the totals, and sends three balance changes from the context menu. Lines
 * arrive through reload() in the background or through readBack() while busy. Both go through
 * showLines, which replaces the shared table, clears the footer details, recomputes the totals and
 * starts a new detail sequence. Each focus change starts a background footer read. Each change
 * goes through sendChange, which sends it once and reads the list back. When the server's answer
 * was lost, the reloaded list decides whether the change took effect.
 */
#include "balancesview.h"

#include "accountreads.h"
#include "balancedialogs.h"
#include "ordercolumns.h"
#include "orderdetailwindow.h"
#include "orderfooterpanel.h"

#include "core/tablecells.h"
#include "core/userkind.h"
#include "ordering/baskettotals.h"
#include "shell/excelsave.h"
#include "shell/messagedialog.h"
#include "shell/pageload.h"
#include "widgets/datagrid.h"
#include "widgets/statusicons.h"

#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace varnel {

namespace {

void tell(const QString &text, MessageKind kind, QWidget *owner) {
    showMessage(text, kind, MessageButton::Ok, MessageFocus::Ok, owner);
}

// The focused line's numbers the changes send, read from the list as loaded.
struct LineKeys {
    std::int32_t part = 0;       // STOK_STOKNO
    std::int32_t basketLine = 0; // SIRANO
    std::int32_t orderLine = 0;  // STOKHAR_NO
    double ordered = 0;          // MIKTAR
    double remaining = 0;        // KALAN
    double unitPrice = 0;        // BIRIMFIYAT
    double rate = 0;             // INDIRIMORANI1
    std::string barcode;
};

// Integer keys come through cellNumber and are truncated by the int32 cast; for example, a SIRANO
// read as 7.0 gives 7.
LineKeys keysOf(const DataTable &t, std::size_t row) {
    return {std::int32_t(cellNumber(t, row, "STOK_STOKNO")),
            std::int32_t(cellNumber(t, row, "SIRANO")),
            std::int32_t(cellNumber(t, row, "STOKHAR_NO")),
            cellNumber(t, row, "MIKTAR"),
            cellNumber(t, row, "KALAN"),
            cellNumber(t, row, "BIRIMFIYAT"),
            cellNumber(t, row, "INDIRIMORANI1"),
            cellText(t, row, "BARKOD").toStdString()};
}

// The row of order line `orderLine` in `t`, or -1.
qint64 rowOfOrderLine(const DataTable &t, std::int32_t orderLine) {
    // Linear scan; the first row holding that order line wins.
    for (std::size_t row = 0; row < t.rowCount(); ++row)
        if (std::int32_t(cellNumber(t, row, "STOKHAR_NO")) == orderLine)
            return qint64(row);
    return -1;
}

bool sameCents(double a, double b) {
    return std::abs(a - b) < 0.005;
}

} // namespace

BalancesView::BalancesView(const ServerCalls &calls, const TSonucBilgisi &session,
                           std::int32_t customer, Opening opening, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_session(session) {
    setObjectName(QStringLiteral("bakiyesiparisler"));
    // Set in this view's own copy of the session, so every call below acts for `customer` whatever
    // the session held.
    m_session.FCARINO = customer;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("balancesGrid"));
    m_grid->setColumns(balanceColumns());
    m_grid->setDefaultRowHeight(40);
    addOrderLineFooter(*m_grid);
    // Watched so that every resize of the grid re-runs layoutColumns.
    m_grid->installEventFilter(this);
    setFocusProxy(m_grid);
    layout->addWidget(m_grid, 1);
    layout->addWidget(makeStatusLegend({{1, " Stok mevcut  "},
                                        {2, " Telefon Açınız  "},
                                        {3, " Yolda  "},
                                        {5, " Tedarik Sürecinde "},
                                        {4, " Özel Sipariş  "},
                                        {0, " Yok  "}},
                                       this));
    m_footer = new OrderFooterPanel(this);
    layout->addWidget(m_footer);

    m_contextMenu = new QMenu(this);
    connect(m_contextMenu->addAction(QStringLiteral("Bakiyeyi Sil")), &QAction::triggered, this,
            [this] { onDeleteBalance(); });
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(QStringLiteral("Bakiye Değiştir")), &QAction::triggered, this,
            [this] { onChangeBalance(); });
    m_contextMenu->addSeparator();
    m_priceAction = m_contextMenu->addAction(QStringLiteral("Fiyat Değiştir"));
    // Hidden until applyUserKind finds that the user may reprice; onChangePrice checks this again
    // before acting.
    m_priceAction->setVisible(false);
    connect(m_priceAction, &QAction::triggered, this, [this] { onChangePrice(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The requested position is in viewport coordinates, so it is mapped to global from the
        // viewport, not from the view.
        m_contextMenu->popup(m_grid->view()->viewport()->mapToGlobal(at));
    });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this] { showFocusedDetails(); });
    connect(m_footer->excelButton(), &QPushButton::clicked, this,
            [this] { saveGridToChosenFile(*m_grid, QStringLiteral("Bakiyeler.xlsx"), this); });
    // Runs last, once the grid's columns and the price action exist.
    applyUserKind(opening);
}

// Starts from the grid's current columns and only turns named columns on or off. ILKFIYAT and the
// price action are turned on for users who may reprice. ELDEKI is turned on for salespeople, and
// both order columns are added when the view is opened as the tab. DURUM is turned off for kind
// code 3.
void BalancesView::applyUserKind(Opening opening) {
    const UserKind kind = UserKind::of(m_session);
    GridColumns columns = m_grid->columns();
    if (kind.mayReprice()) {
        setColumnShown(columns, QStringLiteral("ILKFIYAT"), true);
        m_priceAction->setVisible(true);
    }
    if (kind.isSalesperson()) {
        setColumnShown(columns, QStringLiteral("ELDEKI"), true);
        if (opening == Opening::Tab)
            for (const char *orders : {"ALINANSIPARIS", "VERILENSIPARIS"})
                setColumnShown(columns, QString::fromLatin1(orders), true);
    }
    if (kind.code() == 3)
        setColumnShown(columns, QStringLiteral("DURUM"), false);
    m_grid->setColumns(columns);
}

void BalancesView::openModal(const ServerCalls &calls, const TSonucBilgisi &session,
                             QWidget *parent) {
    // The dialog lives on the stack, and the view is its child, so both are gone when exec()
    // returns.
    QDialog window(parent);
    window.setWindowTitle(QStringLiteral("Bakiye Siparişler"));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view =
        new BalancesView(calls, session, session.FCARINO, Opening::PreviousOrders, &window);
    layout->addWidget(view);
    connect(view->footer()->closeButton(), &QPushButton::clicked, &window, &QDialog::accept);
    // No window stays open empty: a failed load closes it, then the message tells why.
    connect(view, &BalancesView::loaded, &window, [&window](bool ok) {
        if (!ok)
            window.reject();
    });
    view->reload();
    placeOnScreen(&window, parent);
    window.exec();
}

// The customer is captured by value when the load starts, so the call uses the customer of that
// moment.
void BalancesView::reload() {
    PageLoadParts parts;
    parts.busy = m_footer->busy();
    parts.sequence = &m_loads;
    runPageLoad(
        m_calls, this, std::move(parts),
        [customer = m_session.FCARINO](TServerMethods1Client &c) {
            return readBalanceLines(c, customer);
        },
        [this](const CallResult<SharedTable> &lines) {
            if (lines)
                showLines(*lines); // else the list keeps what it showed
            // Emitted on both outcomes; openModal closes its window on false.
            emit loaded(bool(lines));
        });
}

// Blocks behind the footer's busy image; a failure is reported here, so callers only need the
// returned bool.
bool BalancesView::readBack() {
    const auto lines = m_calls.whileBusy({this, m_footer->busy()},
                                         [customer = m_session.FCARINO](TServerMethods1Client &c) {
                                             return readBalanceLines(c, customer);
                                         });
    m_calls.report(lines);
    if (!lines)
        return false;
    showLines(*lines);
    return true;
}

void BalancesView::showLines(std::shared_ptr<const DataTable> lines) {
    m_detailLoads.begin(); // the details asked for before belong to the list before
    m_lines = std::move(lines);
    m_footer->showDetails(std::nullopt, false); // until a line gets the focus
    // Totals are summed over the whole table as loaded.
    m_footer->showTotals(sumAllLines(*m_lines));
    m_grid->setTable(m_lines);
}

// The footer details follow the focused line: one request at every focus change.
void BalancesView::showFocusedDetails() {
    // The source row indexes m_lines directly; -1 means that no line has the focus.
    const qint64 row = m_grid->currentSourceRow();
    if (!m_lines || row < 0)
        return;
    // The line's IDNO is the order whose footer is asked for.
    const auto order = std::int32_t(cellNumber(*m_lines, std::size_t(row), "IDNO"));
    // In the background: a slow server never holds the list; the focus moved on meanwhile
    // drops this answer.
    PageLoadParts parts;
    parts.sequence = &m_detailLoads;
    runPageLoad(
        m_calls, this, std::move(parts),
        [order](TServerMethods1Client &c) { return readOrderFooter(c, order); },
        [this](const CallResult<std::optional<TSiparisDipAyrinti>> &details) {
            // A failed read leaves the footer as it was.
            if (details)
                m_footer->showDetails(*details, false);
        });
}

bool BalancesView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

void BalancesView::layoutColumns() {
    // Skipped while the grid is disabled.
    if (!m_grid->isEnabled())
        return;
    const QScreen *shown = screen();
    m_grid->suspendUpdates();
    // Weights are spread over the screen width, or over the view's own width when it has no screen
    // yet.
    m_grid->applyWeightedLayout(shown ? shown->size().width() : width());
    m_grid->resumeUpdates();
}

// A change is sent once. The list is read back after anything went out, so that it shows
// what the server holds; when the answer was lost, that list says whether the change was made.
bool BalancesView::sendChange(const std::function<std::int32_t(TServerMethods1Client &)> &change,
                              const std::function<bool(const DataTable &)> &happened,
                              const QString &nothingChanged) {
    const auto answer = m_calls.whileBusy({this, nullptr}, change);
    // An unreachable server, or an error whose outcome is known, is reported and ends here. After
    // a known error the server was reached, so the list is still read back to show what it holds.
    // Only an error with an unknown outcome falls through.
    if (answer.isUnreachable() || (answer.error() && !answer.isOutcomeUnknown())) {
        m_calls.report(answer);
        if (!answer.isUnreachable())
            readBack();
        return false;
    }
    // Read back in every remaining case, so the grid shows the server's lines whether or not the
    // change was made.
    const bool reloaded = readBack();
    bool changed = false;
    if (answer) {
        // A successful answer counts as a change only above 0; 0 or less gets the "nothing
        // changed" message.
        changed = *answer > 0;
    } else {
        // With the outcome unknown, the error is logged rather than shown, and the reloaded list
        // decides.
        logFailure(messageOf(answer.error()));
        if (!reloaded)
            return false; // the reload has said the server cannot be reached
        changed = happened(*m_lines);
    }
    if (!changed)
        tell(nothingChanged, MessageKind::Error, this);
    return changed;
}

void BalancesView::onDeleteBalance() {
    const qint64 row = m_grid->currentSourceRow();
    if (!m_lines || row < 0)
        return;
    // The keys are read before the question is asked, from the line focused at this moment.
    const LineKeys k = keysOf(*m_lines, std::size_t(row));
    // The focus starts on No, so Enter alone does not delete.
    if (showMessage(QStringLiteral("Sipariş Bakiyesini Silmek İstiyor musunuz ?"),
                    MessageKind::Question, MessageButton::Yes | MessageButton::No, MessageFocus::No,
                    this) != kAnswerYes)
        return;
    sendChange(
        [k, s = m_session](TServerMethods1Client &c) {
            return c.BakiyeDuzenle(s, k.part, k.basketLine, k.orderLine, k.ordered, k.remaining,
                                   k.barcode);
        },
        [k](const DataTable &now) { return rowOfOrderLine(now, k.orderLine) < 0; },
        QStringLiteral("Bakiye silinemedi: hiçbir satır değişmedi !"));
}

void BalancesView::onChangeBalance() {
    const qint64 row = m_grid->currentSourceRow();
    if (!m_lines || row < 0)
        return;
    const auto r = std::size_t(row);
    const LineKeys k = keysOf(*m_lines, r);
    BalanceLine line;
    line.barcode = cellText(*m_lines, r, "BARKOD");
    line.description = cellText(*m_lines, r, "ACIKLAMA");
    line.finishCode = cellText(*m_lines, r, "FINISHKOD");
    line.brand = cellText(*m_lines, r, "MARKA");
    line.model = cellText(*m_lines, r, "MODEL");
    line.ordered = k.ordered;
    line.delivered = cellNumber(*m_lines, r, "TESLIMEDILEN");
    line.remaining = k.remaining;
    line.stock = cellText(*m_lines, r, "ELDEKI");
    if (showMessage(QStringLiteral("Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"),
                    MessageKind::Question, MessageButton::Yes | MessageButton::No,
                    MessageFocus::Yes, this) != kAnswerYes)
        return;
    const UserKind kind = UserKind::of(m_session);
    // The stock row of the dialog is shown only to salespeople.
    BalanceChangeDialog dialog(line, kind.isSalesperson(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double balance = dialog.newBalance();
    if (sendChange(
            [k, balance, s = m_session](TServerMethods1Client &c) {
                // The new balance fills both amount arguments, whereas the delete sends the
                // ordered and remaining amounts as they were.
                return c.BakiyeDegistir(s, k.part, k.basketLine, k.orderLine, balance, balance,
                                        k.barcode);
            },
            [k, balance](const DataTable &now) {
                const qint64 at = rowOfOrderLine(now, k.orderLine);
                // Exact comparison holds here: the balance is a whole number from 1 to 1000,
                // exactly representable as a double.
                return at >= 0 && cellNumber(now, std::size_t(at), "KALAN") == balance;
            },
            QStringLiteral("Bakiye değiştirilemedi: hiçbir satır değişmedi !")))
        tell(QStringLiteral("Bakiye Değiştirildi !"), MessageKind::Information, this);
}

void BalancesView::onChangePrice() {
    const qint64 row = m_grid->currentSourceRow();
    // Visibility is checked again, so a direct call for a user who may not reprice does nothing.
    if (!m_priceAction->isVisible() || !m_lines || row < 0)
        return;
    const LineKeys k = keysOf(*m_lines, std::size_t(row));
    PriceChangeDialog dialog(k.unitPrice, k.rate, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double price = dialog.price();
    const double rate = dialog.rate();
    if (sendChange(
            [k, price, rate, s = m_session](TServerMethods1Client &c) {
                // Unlike the other two changes, the part is sent as 0 and the ordered amount fills
                // both amount arguments.
                return c.BakiyeFiyatDegistir(s, 0, k.basketLine, k.orderLine, k.ordered, k.ordered,
                                             k.barcode, price, rate);
            },
            [k, price, rate](const DataTable &now) {
                // Price and rate are compared within half a cent rather than exactly, so values
                // the server stores with rounding still count as the ones sent.
                const qint64 at = rowOfOrderLine(now, k.orderLine);
                return at >= 0 &&
                       sameCents(cellNumber(now, std::size_t(at), "BIRIMFIYAT"), price) &&
                       sameCents(cellNumber(now, std::size_t(at), "INDIRIMORANI1"), rate);
            },
            QStringLiteral("Fiyat değiştirilemedi: hiçbir satır değişmedi !")))
        tell(QStringLiteral("Fiyat Değiştirildi !"), MessageKind::Information, this);
}

} // namespace varnel
