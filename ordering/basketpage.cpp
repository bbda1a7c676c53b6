#include "basketpage.h"

#include "basketcolumns.h"
#include "orderpanel.h"
#include "baskettotals.h"

#include "core/formats.h"
#include "core/tablecells.h"
#include "ordering/basket.h"
#include "ordering/basketlineeditor.h"
#include "shell/excelsave.h"
#include "shell/gridmemory.h"
#include "shell/messagedialog.h"
#include "shell/pagehost.h"
#include "widgets/datagrid.h"
#include "widgets/elidedlabel.h"
#include "widgets/totalsbox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel {

namespace {

const QString kMarkCaption = QStringLiteral("Seç");
// A window of 768 pixels' height still shows this many lines: they close up to no less than
// the compact height, and a taller window keeps the usual one.
constexpr int kLinesInSight = 8;
constexpr int kRowHeight = 40;
constexpr int kCompactRowHeight = 24;

bool ask(const QString &text, QWidget *owner) {
    return showMessage(text, MessageKind::Question, MessageButton::Yes | MessageButton::No, MessageFocus::No, owner) == kAnswerYes;
}

void message(const QString &text, MessageKind kind, QWidget *owner) {
    showMessage(text, kind, MessageButton::Ok, MessageFocus::Ok, owner);
}

} // namespace

BasketPage::BasketPage(const PageContext &context, QWidget *parent)
    : Page(parent), m_context(context), m_basket(new Basket(context.calls, context.session, this)) {
    m_basket->setBusyTarget(busyTarget());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("basketGrid"));
    m_grid->setColumns(basketColumns());
    m_grid->setDefaultRowHeight(kRowHeight);
    // The columns share the page's width at every size; a horizontal scroll bar only when
    // they cannot be fitted.
    m_grid->keepWeightsWhenNarrow(DataGrid::kLayoutSlack);
    m_grid->setFooterSummary(QStringLiteral("VERILISTARIHI"), DataGrid::Summary::Count);
    m_grid->setFooterSummary(QStringLiteral("MIKTAR"), DataGrid::Summary::Sum);
    m_grid->setFooterSummary(QStringLiteral("NETTUTAR"), DataGrid::Summary::Sum);
    m_grid->installEventFilter(this);
    m_grid->view()->installEventFilter(this);
    m_grid->view()->viewport()->installEventFilter(this);
    setFocusProxy(m_grid);
    layout->addWidget(m_grid, 1);

    m_contextMenu = new QMenu(this);
    m_contextMenu->setObjectName(QStringLiteral("basketMenu"));
    connect(m_contextMenu->addAction(QStringLiteral("Satır Değiştir")), &QAction::triggered, this,
            [this] { onChangeLine(); });
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(QStringLiteral("Satır Sil")), &QAction::triggered, this,
            [this] { onDeleteLine(); });
    m_contextMenu->addSeparator();
    connect(m_contextMenu->addAction(QStringLiteral("Hepsini Sil")), &QAction::triggered, this,
            [this] { onDeleteAll(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_contextMenu->popup(m_grid->view()->viewport()->mapToGlobal(at)); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { onChangeLine(); });

    layout->addWidget(buildSelectionBar());

    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("altpanel"));
    auto *lowerRow = new QHBoxLayout(lower);
    lowerRow->setContentsMargins(4, 0, 4, 4);
    lowerRow->setSpacing(4);
    m_order = new OrderPanel(m_context, *m_basket, lower);
    lowerRow->addWidget(m_order, 1);
    // "Gönder" and "Excel Kaydet" sit under the totals, within their width, so that on a
    // 1024-pixel screen the buttons take no width from the note and the choices.
    auto *totalsColumn = new QVBoxLayout;
    totalsColumn->setSpacing(4);
    m_totals = new TotalsBox(lower);
    totalsColumn->addWidget(m_totals);
    auto *buttons = new QHBoxLayout;
    m_excel = new QPushButton(QStringLiteral("Excel Kaydet"), lower);
    m_excel->setObjectName(QStringLiteral("excelButton"));
    connect(m_excel, &QPushButton::clicked, this, [this] { onSaveExcel(); });
    buttons->addStretch(1);
    buttons->addWidget(m_order->sendButton());
    buttons->addWidget(m_excel);
    totalsColumn->addLayout(buttons);
    totalsColumn->addStretch(1);
    lowerRow->addLayout(totalsColumn);
    // As tall as its boxes need, up to the designed 170 pixels: on a short screen the lines
    // above get the rest.
    lower->setMaximumHeight(170);
    lower->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout->addWidget(lower);
    // Tab reads the page top to bottom, left to right.
    QWidget::setTabOrder(m_grid->view(), m_markAll);
    QWidget::setTabOrder(m_markAll, m_unmarkAll);
    m_order->setTabNeighbours(m_unmarkAll, m_excel);

    connect(m_basket, &Basket::reloaded, this, [this] { onReloaded(); });
    connect(m_basket, &Basket::marksChanged, this, [this] {
        m_grid->model()->valuesChanged();
        showTotals();
    });
    showTotals();
    connect(&m_context.host, &PageHost::itemChosen, this,
            [this](const std::shared_ptr<const DataTable> &list, std::size_t row) {
                BasketLineEditor(m_context, *m_basket, window()).chooseFromStockList(*list, row);
                // The clerk types the next part number at once.
                m_context.host.focusSearch();
            });
}

QWidget *BasketPage::buildSelectionBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("panelsec"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    m_markAll = new QPushButton(QStringLiteral("Hepsini Seç"), bar);
    m_unmarkAll = new QPushButton(QStringLiteral("Seçimleri Kaldır"), bar);
    for (QPushButton *button : {m_markAll, m_unmarkAll}) {
        button->setFixedWidth(150);
        row->addWidget(button);
    }
    connect(m_markAll, &QPushButton::clicked, this, [this] { onMarkAll(); });
    connect(m_unmarkAll, &QPushButton::clicked, this, [this] { onUnmarkAll(); });
    // A long warning is cut and shown whole in its tooltip; it never widens the window.
    m_overdueWarning = new ElidedLabel(bar);
    m_overdueWarning->setObjectName(QStringLiteral("lbluyarbakiye"));
    m_overdueWarning->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_overdueWarning, 1);
    return bar;
}

QLabel *BasketPage::totalLabel(const QString &name) const {
    return findChild<QLabel *>(name);
}

void BasketPage::setColumnShown(const QString &field, bool shown) {
    GridColumns columns = m_grid->columns();
    varnel::setColumnShown(columns, field, shown);
    m_grid->setColumns(columns);
}

bool BasketPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_grid && event->type() == QEvent::Resize)
        layoutColumns();
    if (watched == m_grid->view()->viewport() && event->type() == QEvent::Resize)
        fitRowHeight();
    // From the keyboard: Space ticks or clears the line's mark, Delete deletes the line.
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const qint64 row = m_grid->currentSourceRow();
        if (key->modifiers() == Qt::NoModifier && row >= 0 && m_basket->open()) {
            if (key->key() == Qt::Key_Space) {
                toggleMark(std::size_t(row));
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                onDeleteLine();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BasketPage::layoutColumns() {
    if (!m_grid->isEnabled())
        return;
    const QScreen *shown = screen();
    m_grid->suspendUpdates();
    m_grid->applyWeightedLayout(shown ? shown->size().width() : width());
    m_grid->resumeUpdates();
}

void BasketPage::fitRowHeight() {
    const int height = m_grid->view()->viewport()->height() / kLinesInSight;
    const int rows = std::clamp(height, kCompactRowHeight, kRowHeight);
    if (rows != m_grid->defaultRowHeight())
        m_grid->setDefaultRowHeight(rows);
}

void BasketPage::shown() {
    loadOverdueWarning();
    // The basket and the order choices in one call: a server that is down costs one wait and
    // one message.
    auto answer = m_context.calls.whileBusy(
        busyTarget(), [carino = m_context.session.FCARINO](TServerMethods1Client &client) {
            DataTable lines = readBasket(client, carino);
            return std::pair{std::move(lines), readOrderChoices(client)};
        });
    if (!answer)
        return m_context.calls.report(answer);
    m_basket->replace(std::move(answer->first));
    m_order->setChoices(answer->second);
}

void BasketPage::applyUserKind(UserKind kind) {
    if (kind.isSalesperson())
        setColumnShown(QStringLiteral("KALAN"), true);
    else if (kind.code() == 3)
        setColumnShown(QStringLiteral("DURUM"), false);
    rememberGridLayout(*m_grid, m_context.session);
}

void BasketPage::reload() { m_basket->reload(); }

void BasketPage::onReloaded() {
    const auto table = m_basket->table();
    m_grid->setTable(table);
    m_context.host.setCaption(this, QString::number(table ? table->rowCount() : 0) +
                                        QStringLiteral("=Sepet"));
    showTotals();
}

void BasketPage::showTotals() {
    const auto table = m_basket->table();
    showTotals(table ? sumMarkedLines(*table) : LineTotals{});
}

void BasketPage::showTotals(const LineTotals &t) {
    m_totals->setValue(TotalsBox::Total, formatAmount(t.total));
    m_totals->setValue(TotalsBox::Discount, formatAmount(t.discount));
    m_totals->setValue(TotalsBox::Subtotal, formatAmount(t.subtotal));
    m_totals->setValue(TotalsBox::Tax, formatAmount(t.tax));
    m_totals->setValue(TotalsBox::GrandTotal, formatAmount(t.grandTotal));
    m_totals->setRowShown(TotalsBox::Discount, t.showDiscount());
    m_totals->setRowShown(TotalsBox::Tax, t.showTax());
}

std::int32_t BasketPage::lineNumber(std::size_t row) const {
    const auto table = m_basket->table();
    return table ? std::int32_t(cellNumber(*table, row, "SIRANO")) : 0;
}

// One connection for all the lines; the first failure ends the call.
CallResult<NoValue> BasketPage::sendMarks(std::vector<std::int32_t> lines, int mark) {
    return m_context.calls.whileBusy(
        busyTarget(),
        [lines = std::move(lines), mark](TServerMethods1Client &client) {
            for (const std::int32_t line : lines)
                client.SepetSecimGuncelle(line, mark);
        });
}

// A mark the server may not have taken would make the totals and the confirmation promise
// other lines than it orders: after any failure the basket is read back as the server has it.
bool BasketPage::writeMark(std::int32_t line, int mark) {
    const auto written = sendMarks({line}, mark);
    if (written)
        return true;
    m_context.calls.report(written);
    if (!written.isUnreachable()) // nothing went out when the server could not be reached
        m_basket->reload(OnFailure::Quiet);
    return false;
}

void BasketPage::onChangeLine() {
    const qint64 row = m_grid->currentSourceRow();
    if (row < 0 || !m_basket->open())
        return;
    const auto r = std::size_t(row);
    const QModelIndex focused = m_grid->view()->currentIndex();
    const bool markCell = focused.isValid() &&
                          m_grid->model()->headerData(focused.column(), Qt::Horizontal).toString() == kMarkCaption;
    if (!markCell) {
        BasketLineEditor(m_context, *m_basket, window()).changeLine(r);
        return;
    }
    toggleMark(r);
}

void BasketPage::toggleMark(std::size_t row) {
    const int after = m_basket->mark(row) == 0 ? 1 : 0;
    if (writeMark(lineNumber(row), after))
        m_basket->setMark(row, after);
}

void BasketPage::onMarkAll() { markAll(1); }
void BasketPage::onUnmarkAll() { markAll(0); }

// One background call for all lines. When it fails part-way, one message says so and the
// basket is read back, so that the marks shown are the server's.
void BasketPage::markAll(int mark) {
    if (const auto table = m_basket->table()) {
        std::vector<std::int32_t> lines;
        for (std::size_t row = 0; row < table->rowCount(); ++row)
            lines.push_back(lineNumber(row));
        const auto written = sendMarks(std::move(lines), mark);
        if (written) {
            {
                const QSignalBlocker quiet(m_basket); // one repaint and one sum at the end
                for (std::size_t row = 0; row < table->rowCount(); ++row)
                    m_basket->setMark(row, mark);
            }
            m_grid->model()->valuesChanged();
            showTotals();
        } else {
            if (written.isUnreachable()) {
                m_context.calls.report(written);
            } else {
                logFailure(messageOf(written.error()));
                message(QStringLiteral("Seçimler sunucuya yazılamadı !"), MessageKind::Error, this);
                m_basket->reload(OnFailure::Quiet);
            }
        }
    }
    m_context.host.focusSearch();
}

// What became of a deletion: the answer when it came, else what the basket read back shows.
// Nothing when that cannot be known or the server refused (the failure is said then, once).
std::optional<bool> BasketPage::deletionOutcome(const CallResult<std::int32_t> &answer,
                                                const std::function<bool()> &goneNow) {
    if (answer.isUnreachable()) {
        m_context.calls.report(answer);
        return std::nullopt;
    }
    if (answer.error() && !answer.isOutcomeUnknown()) { // the server's own refusal
        m_context.calls.report(answer);
        m_basket->reload(OnFailure::Quiet);
        return std::nullopt;
    }
    const bool reloaded = m_basket->reload(OnFailure::Quiet);
    if (answer)
        return *answer == 1;
    if (!reloaded) {
        m_context.calls.report(answer);
        return std::nullopt;
    }
    logFailure(messageOf(answer.error()));
    return goneNow();
}

void BasketPage::onDeleteLine() {
    const qint64 row = m_grid->currentSourceRow();
    const auto table = m_basket->table();
    if (row < 0 || !table)
        return;
    const auto r = std::size_t(row);
    if (!ask(QStringLiteral("Satırı silmek istiyor musunuz "), this))
        return;
    const QString description =
        cellText(*table, r, "BARKOD") + QStringLiteral("-") + cellText(*table, r, "STOKADI");
    const std::int32_t line = lineNumber(r);
    const auto answer = m_context.calls.whileBusy(
        busyTarget(), [session = m_context.session, line,
                       description = description.toStdString()](TServerMethods1Client &client) {
            return zeroOrOne(client.SepetSatirSil(session, line, description), "SepetSatirSil");
        });
    const auto deleted = deletionOutcome(answer, [&] { return !m_basket->hasLine(line); });
    if (!deleted)
        return;
    if (*deleted)
        message(QStringLiteral("Satır silindi !"), MessageKind::Information, this);
    else
        message(QStringLiteral("Satır silinemedi !"), MessageKind::Error, this);
}

void BasketPage::onDeleteAll() {
    const auto table = m_basket->table();
    if (!table || table->rowCount() == 0)
        return;
    if (!ask(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), this))
        return;
    const auto answer = m_context.calls.whileBusy(
        busyTarget(), [session = m_context.session](TServerMethods1Client &client) {
            return zeroOrOne(client.SepetHepsiniSil(session), "SepetHepsiniSil");
        });
    const auto deleted = deletionOutcome(answer, [&] {
        const auto lines = m_basket->table();
        return lines && lines->rowCount() == 0;
    });
    if (!deleted)
        return;
    if (*deleted)
        message(QStringLiteral("Sepet Silindi !"), MessageKind::Information, this);
    else
        message(QStringLiteral("Sepet silinemedi !"), MessageKind::Error, this);
}

void BasketPage::onSaveExcel() { saveGridToChosenFile(*m_grid, QStringLiteral("Sepet.xlsx"), this); }

// The warning comes in the background on its own connection copy; only the label write runs on
// the UI thread. It never shows a message: no connection leaves the label alone.
void BasketPage::loadOverdueWarning() {
    m_context.calls.inBackground(
        m_overdueWarning,
        [customer = m_context.session.FCARINO](TServerMethods1Client &client) {
            return client.CariVadeGunGecmismiBul(customer);
        },
        [label = m_overdueWarning](const CallResult<std::string> &warning) {
            if (warning)
                label->setText(QString::fromStdString(*warning));
            else if (!warning.isUnreachable())
                label->clear();
        });
}

} // namespace varnel
