/*
 * Shows one invoice as a header box of facts, a totals box and a grid of its lines. The
 * constructor builds these from the column table and the kFacts and kTotals tables, sizes the
 * dialog to its screen and leaves every value empty. load reads the lines and the footer totals in
 * one server call, puts the lines into the grid and keeps the footer table. showFacts then copies
 * the first line's header fields into the labels named in kFacts and the footer's first row into
 * the totals box. The header labels are found again only by object name, so factsBox and showFacts
 * must agree on kFacts.
 */
#include "invoicewindow.h"

#include "accountreads.h"
#include "windowload.h"

#include "core/formats.h"
#include "core/tablecells.h"
#include "server/transferobjects.h"
#include "shell/excelsave.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"
#include "widgets/totalsbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace varnel {

namespace {

// Shown columns are visible at first; Hidden ones stay offered while not shown; Never ones are
// neither shown nor offered.
enum Show { Shown, Hidden, Never };

// The invoice lines grid, in its order: field, caption, and whether it is shown, hidden but
// offered, or never offered.
GridColumns invoiceColumns() {
    const struct {
        const char *field, *caption;
        Show show;
    } rows[] = {
        {"OEMNO", "Oem No", Shown},
        {"STOKADI", "Açıklama", Shown},
        {"FINISHKOD", "Finish Kod", Shown},
        {"MARKA", "Marka", Shown},
        {"MODEL", "Model", Shown},
        {"ANAGRUP", "Ana Grup", Shown},
        {"OZELKOD", "Özel Kod", Hidden},
        {"BIRIM", "Birim", Shown},
        {"BARKOD", "Barkod", Hidden},
        {"STOKHAR_HAREKETTARIHI", "Tarih", Hidden},
        {"STOKHAR_HAREKETTIPI2", "Türü", Hidden},
        {"EVRAKNO", "Evrak No", Hidden},
        {"STOKHAR_MIKTAR", "Miktar", Shown},
        {"STOKHAR_TLBIRIMFIYATI", "Birim Fiyat", Shown},
        {"STOKHAR_TLVERGI", "Vergi", Hidden},
        {"STOKHAR_TLTUTAR", "Tutar", Shown},
        {"STOKHAR_INDIRIM1", "%İnd1 ", Shown},
        {"STOKHAR_INDIRIM2", "%İnd2", Shown},
        {"STOKHAR_INDIRIM3", "%İnd3", Never},
        {"STOKHAR_INDIRIM4", "%İnd4", Never},
        {"STOKHAR_INDIRIM5", "%İnd5", Never},
        {"STOKHAR_INDIRIM6", "%İnd6", Never},
        {"STOKHAR_INDIRIM7", "%İnd7", Never},
        {"STOKHAR_INDIRIM8", "%İnd8", Never},
        {"STOKHAR_DOVIZBIRIMFIYATI", "Döviz Birim Fiyat", Never},
        {"STOKHAR_DOVIZVERGI", "Döviz Vergi", Never},
        {"STOKHAR_DOVIZTUTAR", "Döviz Tutar", Never},
        {"IRSALIYEEVRAKNO", "İrsaliye No", Hidden},
        {"STOKHAR_IRSTARIHI", "İrsaliye Tarihi", Hidden},
        {"KDV", "Kdv", Shown},
        {"STOKHAR_PARTI", "Parti", Never},
        {"STOKHAR_BEDEN", "Beden", Never},
        {"STOKHAR_RENK", "Renk", Never},
        {"SATIRACIKLMASI", "Açıklama", Hidden},
        {"STOKHAR_TOPLAMINDIRIM", "İndirim Tutarı", Shown},
        {"STOKHAR_MASRAF1", "%Masraf1", Never},
        {"STOKHAR_MASRAF2", "%Masraf2", Never},
        {"STOKHAR_TOPLAMMASRAF", "Masraf Toplamı", Shown},
        {"STOKHAR_DOVIZTOPLAMINDIRIM", "Döviz İndirim Tutar", Never},
        {"STOKHAR_DOVIZTOPLAMMASRAF", "Döviz Masraf Tutarı", Never},
        {"STOKHAR_SAAT", "Saat", Hidden},
        {"STOKHAR_NETTLBIRIMFIYATI", "Net Birim Fiyat", Shown},
        {"STOKHAR_NETDOVIZBIRIMFIYATI", "Net Döviz Birim Fiyat", Never},
        {"STOKHAR_NETTLTUTAR", "Net Tutar", Shown},
        {"STOKHAR_NETDOVIZTUTAR", "Net Döviz Tutar", Never},
        {"STOKHAR_KURTL", "KurTL", Never},
        {"STOKHAR_VADE", "Vade(Gün)", Hidden},
        {"SIPARISTIPI", "", Never},
        {"SIPARISEVRAKNO", "Sipariş EvrakNo", Hidden},
        {"SIPARISTARIHI", "Sipariş Tarihi", Hidden},
        {"IRSALIYETIPINO", "", Never},
        {"IRSALIYETIP2", "İrsaliye Tipi", Hidden},
        {"STOKCARIKOD", "", Never},
        {"SUBE_NO", "", Never},
        {"STOKHAR_CARINO", "", Never},
        {"KUR_KURSIMGE", "", Never},
        {"SATICIADI", "Satıcısı", Never},
        {"URETICIKODU", "", Never},
        {"DPKOD", "", Never},
        {"ENADI", "", Never},
        {"PKOD", "", Never},
        {"BELGENO", "", Never},
        {"IDNO", "", Never},
    };
    GridColumns columns;
    for (const auto &r : rows) {
        GridColumn c;
        // Field names in the table are plain ASCII, so Latin-1 is enough; the captions hold
        // Turkish letters and need UTF-8.
        c.field = QString::fromLatin1(r.field);
        c.caption = QString::fromUtf8(r.caption);
        c.shown = r.show == Shown;
        // Never is the only case that turns offered off; Hidden differs from Shown only in the
        // shown flag.
        c.offered = r.show != Never;
        // The part's name and model are the long texts of a line.
        c.weight = c.field == QLatin1String("STOKADI") ? 3
                   : c.field == QLatin1String("MODEL") ? 2
                                                       : 1;
        // This is a substring test, so any field containing one of these words becomes numeric:
        // STOKHAR_TLBIRIMFIYATI matches FIYAT and STOKHAR_INDIRIM3 matches INDIRIM, while
        // STOKHAR_VADE and EVRAKNO match none.
        for (const char *amount :
             {"MIKTAR", "FIYAT", "TUTAR", "VERGI", "INDIRIM", "MASRAF", "KDV"})
            if (c.field.contains(QLatin1String(amount)))
                c.display = ColumnDisplay::Number; // kept wide enough for its figures
        columns.append(c);
    }
    return columns;
}

// One header fact: its caption, the object name of its value label, and the line field whose
// first-row text fills that label.
struct Fact {
    const char *caption, *name, *field;
};
// Both factsBox and showFacts walk this table, so the names in it are what ties a label to its
// field.
constexpr Fact kFacts[] = {
    {"Evrak Cinsi:", "_evrakcinsi", "STOKHAR_HAREKETTIPI2"},
    {"Temsilci:", "_saticiadi", "SATICIADI"},
    {"Tarih:", "_tarih", "STOKHAR_HAREKETTARIHI"},
    {"Evrak No:", "_evrakno", "EVRAKNO"},
    {"Vade (Gün):", "_vadegun", "STOKHAR_VADE"},
};
// The totals box's rows and the footer row's fields that fill them.
constexpr struct {
    TotalsBox::Row row;
    const char *field;
} kTotals[] = {
    {TotalsBox::Total, "TOPLAM"},        {TotalsBox::Discount, "TOPLAMINDIRIM"},
    {TotalsBox::Subtotal, "MATRAH"},     {TotalsBox::Tax, "KDVTUTAR"},
    {TotalsBox::GrandTotal, "KDVDAHIL"},
};

// Builds one caption and value row per kFacts entry in a two-column grid; the value labels start
// empty and only their object names let showFacts find them later.
QGroupBox *factsBox(QWidget *parent) {
    auto *box = new QGroupBox(QStringLiteral("Evrak Bilgileri"), parent);
    auto *grid = new QGridLayout(box);
    int line = 0;
    for (const Fact &f : kFacts) {
        auto *value = new QLabel(box);
        value->setObjectName(QString::fromLatin1(f.name));
        grid->addWidget(new QLabel(QString::fromUtf8(f.caption), box), line, 0);
        grid->addWidget(value, line++, 1);
    }
    // Gives the spare width to the value column, not to the captions.
    grid->setColumnStretch(1, 1);
    return box;
}

} // namespace

InvoiceWindow::InvoiceWindow(const ServerCalls &calls, const TSonucBilgisi &session,
                             QWidget *parent)
    : QDialog(parent), m_calls(calls), m_session(session) {
    setObjectName(QStringLiteral("ayrinti_fatura"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntısı"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(factsBox(this), 1);
    m_totals = new TotalsBox(this);
    top->addWidget(m_totals);
    layout->addLayout(top);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("faturaGrid"));
    m_grid->setColumns(invoiceColumns());
    m_grid->setDefaultRowHeight(40);
    m_grid->keepWeightsWhenNarrow(DataGrid::kLayoutSlack);
    // The footer counts the lines under the part number column and sums the quantity column.
    m_grid->setFooterSummary(QStringLiteral("OEMNO"), DataGrid::Summary::Count);
    m_grid->setFooterSummary(QStringLiteral("STOKHAR_MIKTAR"), DataGrid::Summary::Sum);
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_busy = new BusyIndicator(QSize(28, 27), this);
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    m_excel = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    connect(m_excel, &QPushButton::clicked, this,
            [this] { saveGridToChosenFile(*m_grid, QStringLiteral("Fatura.xlsx"), this); });
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_excel);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // Falls back to the dialog's own screen when there is no parent; with no screen at all the
    // geometry is left unset.
    if (const QScreen *shown = parent ? parent->screen() : screen()) {
        const QRect area = shown->geometry();
        // Uses the full screen geometry, not the available area: on a 1920×1080 screen the window
        // starts 40 in from the left, is 1840 wide and 930 high.
        setGeometry(area.left() + 40, area.top(), area.width() - 80, area.height() - 150);
    }
}

QLabel *InvoiceWindow::valueLabel(const QString &name) const {
    // Searches every descendant by object name and gives null for a name it does not find.
    return findChild<QLabel *>(name);
}

void InvoiceWindow::load(std::int32_t id) {
    // One connection for both: a server that is down costs one wait and one message.
    loadWindow(
        m_calls, this, m_busy,
        [customer = m_session.FCARINO, id](TServerMethods1Client &client) {
            // The session's customer number is captured by value, so the background read does not
            // go through m_session.
            return readInvoice(client, customer, id);
        },
        [this](const Invoice &invoice) {
            m_grid->setTable(invoice.lines);
            // Kept so showFacts can read the totals after the grid has taken the lines.
            m_footer = invoice.totals;
            showFacts();
        });
}

void InvoiceWindow::showFacts() {
    // The facts are read back through the grid's model, so they show the same display text as the
    // grid's cells.
    const DataGridModel &lines = *m_grid->model();
    // An invoice with no lines blanks every header label instead of reading row 0.
    const bool any = lines.rowCount() > 0;
    for (const Fact &f : kFacts)
        valueLabel(QString::fromLatin1(f.name))
            ->setText(any ? lines.displayText(0, lines.columnOf(QString::fromLatin1(f.field)))
                          : QString());
    // A missing footer or one with no rows shows 0.0, formatted, in each totals row.
    const bool totals = m_footer && m_footer->rowCount() > 0;
    for (const auto &t : kTotals)
        m_totals->setValue(t.row, formatAmount(totals ? cellNumber(*m_footer, 0, t.field) : 0.0));
}

void InvoiceWindow::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Spreads the column widths again on every resize, measured against the grid's own width.
    m_grid->applyWeightedLayout(m_grid->width());
}

} // namespace varnel
