/*
 * Builds the lower panel of an order window: five labelled order facts, the customer's and the
 * receiver's messages as read-only text, a totals box, and a column of buttons with a busy
 * indicator. The owning window connects the buttons and fills the panel through showDetails and
 * showTotals. The constructor calls showTotals with a default LineTotals so the box shows figures
 * before any load.
 */
#include "orderfooterpanel.h"

#include "ordertotals.h"

#include "core/formats.h"
#include "ordering/baskettotals.h"
#include "widgets/busyindicator.h"
#include "widgets/totalsbox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

namespace {

// Adds a caption and, under it, a read-only text box to `into`; the box gets the layout's stretch,
// so it takes the spare height.
QPlainTextEdit *messageBox(const QString &caption, QWidget *parent, QVBoxLayout *into) {
    into->addWidget(new QLabel(caption, parent));
    auto *box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    into->addWidget(box, 1);
    return box;
}

} // namespace

OrderFooterPanel::OrderFooterPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("altpanel"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 4);

    auto *info = new QGroupBox(QStringLiteral("Sipariş Bilgileri"), this);
    auto *form = new QFormLayout(info);
    // Pairs each member label with its caption and object name, so one loop creates all five and
    // detailLabel can find them by name.
    const struct {
        QLabel **label;
        const char *caption;
        const char *name;
    } fields[] = {
        {&m_status, "Sipariş Durumu:", "_sipdurun"},
        {&m_delivery, "Teslim Cinsi:", "_teslimcinsi"},
        {&m_cargoKind, "Kargo Cinsi:", "_kargocinsi"},
        {&m_cargo, "Kargo:", "_kargo"},
        {&m_placedBy, "Veren:", "_veren"},
    };
    for (const auto &f : fields) {
        *f.label = new QLabel(info);
        (*f.label)->setObjectName(QString::fromLatin1(f.name));
        form->addRow(QString::fromUtf8(f.caption), *f.label);
    }
    row->addWidget(info, 1);

    auto *yours = new QVBoxLayout;
    m_yours = messageBox(QStringLiteral("Mesajınız:"), this, yours);
    m_yours->setObjectName(QStringLiteral("_sizin"));
    row->addLayout(yours, 1);
    auto *receivers = new QVBoxLayout;
    m_receivers = messageBox(QStringLiteral("Siparişi Alanın Notu:"), this, receivers);
    m_receivers->setObjectName(QStringLiteral("_bizim"));
    row->addLayout(receivers, 1);

    m_totals = new TotalsBox(this);
    row->addWidget(m_totals);

    auto *buttons = new QVBoxLayout;
    m_close = new QPushButton(QStringLiteral("Kapat"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_excel = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    m_excel->setObjectName(QStringLiteral("excelButton"));
    buttons->addWidget(m_close);
    buttons->addWidget(m_excel);
    m_busy = new BusyIndicator(QSize(28, 27), this);
    buttons->addWidget(m_busy, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    row->addLayout(buttons);
    // The panel's height stays at 170 pixels whatever the owning window's size.
    setFixedHeight(170);
    showTotals({});
}

QLabel *OrderFooterPanel::detailLabel(const QString &name) const {
    return findChild<QLabel *>(name);
}

void OrderFooterPanel::showDetails(const std::optional<TSiparisDipAyrinti> &details,
                                   bool salespersonNote) {
    // An empty optional becomes a default record, so every label and message is overwritten with
    // an empty string instead of keeping earlier text.
    const TSiparisDipAyrinti d = details.value_or(TSiparisDipAyrinti{});
    const auto text = [](const std::string &s) { return QString::fromStdString(s); };
    m_status->setText(text(d.FDurumu));
    m_delivery->setText(text(d.FTeslimCinsi));
    m_cargoKind->setText(text(d.FKargoCinsi));
    m_cargo->setText(text(d.FKargo));
    m_placedBy->setText(text(d.FVeren));
    m_yours->setPlainText(text(d.FSizinMesaj));
    // The receiver text is replaced first, so repeated calls append the note once and do not pile
    // it up.
    m_receivers->setPlainText(text(d.FBizimMesaj));
    const QString note = text(d.FSaticiNotu);
    // A note of only blanks is skipped; otherwise a dashed line and the "Satıcı Notu:" heading
    // come before it.
    if (salespersonNote && !note.trimmed().isEmpty()) {
        m_receivers->appendPlainText(QStringLiteral("----------------------"));
        m_receivers->appendPlainText(QStringLiteral("Satıcı Notu:"));
        m_receivers->appendPlainText(note);
    }
}

void OrderFooterPanel::showTotals(const LineTotals &t) {
    // Every row but the grand total goes through formatAmount.
    m_totals->setValue(TotalsBox::Total, formatAmount(t.total));
    m_totals->setValue(TotalsBox::Discount, formatAmount(t.discount));
    m_totals->setValue(TotalsBox::Subtotal, formatAmount(t.subtotal));
    m_totals->setValue(TotalsBox::Tax, formatAmount(t.tax));
    m_totals->setValue(TotalsBox::GrandTotal, formatTwoDigitAmount(t.grandTotal));
}

} // namespace varnel
