/*
 * Shows one collection document's rows in a grid and, when the server reports a virtual-POS card
 * payment for it, offers that payment's receipt as a PDF. The constructor builds the grid from a
 * fixed column list and a button row whose PDF button starts hidden. load reads the document
 * through loadWindow and, once the read succeeds, stores the card payment serial, fills the grid
 * and shows the PDF button only for a positive serial. downloadReceipt works from that stored
 * serial, so it does nothing until load has delivered one above zero.
 */
#include "collectionwindow.h"

#include "accountreads.h"
#include "windowload.h"

#include "core/workstation.h"
#include "shell/excelsave.h"
#include "shell/pdfdownload.h"
#include "widgets/busyindicator.h"
#include "widgets/datagrid.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

namespace {

// The server names these fields by their captions.
GridColumns collectionColumns() {
    // Each entry gives a server field, whether it is shown at first and whether it is offered; the
    // last three entries are neither shown nor offered.
    const struct {
        const char *field;
        bool shown, offered;
    } rows[] = {
        {"Tarih", true, true},    {"Türü", true, true},    {"Cins", true, true},
        {"Vade", true, true},     {"Tutar", true, true},   {"Açıklama", true, true},
        {"EvrakNo", false, true}, {"Ref", false, true},    {"Saat", false, true},
        {"Kur", false, false},    {"KurTL", false, false}, {"Döviz Tutar", false, false},
    };
    GridColumns columns;
    for (const auto &r : rows) {
        GridColumn c;
        c.field = QString::fromUtf8(r.field);
        c.shown = r.shown;
        c.offered = r.offered;
        // Only the two amount fields get the number display; every other column keeps GridColumn's
        // default display.
        if (c.field == QLatin1String("Tutar") || c.field == QLatin1String("Döviz Tutar"))
            c.display = ColumnDisplay::Number;
        columns.append(c);
    }
    return columns;
}

} // namespace

CollectionWindow::CollectionWindow(const ServerCalls &calls, QWidget *parent)
    : QDialog(parent), m_calls(calls) {
    setObjectName(QStringLiteral("ayrinti_tahsilat"));
    setWindowTitle(QStringLiteral("Evrak Ayrıntı"));
    auto *layout = new QVBoxLayout(this);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("tahsilatGrid"));
    m_grid->setColumns(collectionColumns());
    layout->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    m_pdf = new QPushButton(QStringLiteral("PDF Al"), this);
    m_pdf->setObjectName(QStringLiteral("belgeyaz"));
    // Stays hidden until load finds a card payment serial above zero.
    m_pdf->setVisible(false);
    connect(m_pdf, &QPushButton::clicked, this, [this] { downloadReceipt(); });
    m_excel = new QPushButton(QStringLiteral("Excel Kaydet"), this);
    connect(m_excel, &QPushButton::clicked, this,
            [this] { saveGridToChosenFile(*m_grid, QStringLiteral("Tahsilat.xlsx"), this); });
    auto *close = new QPushButton(QStringLiteral("Kapat"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_pdf);
    m_busy = new BusyIndicator(QSize(28, 27), this);
    buttons->addWidget(m_busy);
    buttons->addStretch(1);
    buttons->addWidget(m_excel);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(900, 400);
}

void CollectionWindow::load(std::int32_t id) {
    loadWindow(
        m_calls, this, m_busy,
        [id](TServerMethods1Client &client) { return readCollection(client, id); },
        [this](const Collection &collection) {
            m_serial = collection.cardPayment;
            m_grid->setTable(collection.rows);
            // Spreads the columns by weight against the dialog's current width once the rows are
            // in.
            m_grid->applyWeightedLayout(width());
            // A serial of zero or below means no card payment: cardPayment 0 keeps the button
            // hidden, while 1234 shows it.
            m_pdf->setVisible(m_serial > 0);
        });
}

void CollectionWindow::downloadReceipt() {
    // Also guards a call made before load has stored a positive serial.
    if (m_serial <= 0)
        return;
    // In the background behind the busy image; the window can be closed meanwhile.
    PageLoadParts parts;
    parts.busy = m_busy;
    parts.setInput = [this](bool enabled) { m_pdf->setEnabled(enabled); };
    downloadPdf(m_calls, this, std::move(parts), documentsFolder(), receiptFileName(m_serial),
                [serial = m_serial](TServerMethods1Client &client, std::int64_t &announced) {
                    return client.SAnalPosPdfVer(serial, announced);
                });
}

} // namespace varnel
