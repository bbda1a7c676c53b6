/*
 * Builds the two tool dialogs that change a balance line. The balance dialog shows the line's
 * figures as labels and asks for a new whole-number balance. The price dialog asks for a unit
 * price and a discount rate and shows the net and VAT-inclusive prices they give. Both get their
 * buttons from addButtons: the default "Değiştir" accepts and "Vazgeç" rejects. Callers read the
 * results from the accessors after exec(). In the balance dialog an event filter decides whether
 * Enter accepts; in the price dialog every value change recomputes the figures and sets whether
 * "Değiştir" is enabled.
 */
#include "balancedialogs.h"

#include "ordertotals.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace varnel {

namespace {

// "Değiştir" and "Vazgeç" under a form.
QPushButton *addButtons(QDialog *dialog, QVBoxLayout *layout) {
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *change = new QPushButton(QStringLiteral("Değiştir"), dialog);
    change->setObjectName(QStringLiteral("changeButton"));
    // As the default button it is pressed by Enter in children that don't consume the key; the
    // balance box's filter consumes it instead.
    change->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(change);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Both buttons only close the dialog; the caller acts on the exec() result.
    QObject::connect(change, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return change;
}

// Shortest text that reads back as the same double, so 12.0 shows as "12" and 2.5 as "2.5", with
// no trailing zeros.
QString shortest(double x) {
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

} // namespace

BalanceChangeDialog::BalanceChangeDialog(const BalanceLine &line, bool showStock, QWidget *parent)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("bakiyedegistir"));
    setWindowTitle(QStringLiteral("Bakiye Değiştir"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Caption, object name and text of each read-only row; the object names let field() find a
    // label later.
    const struct {
        const char *caption;
        const char *name;
        QString value;
    } fields[] = {
        {"Barkod:", "barkod", line.barcode},
        {"Açıklama:", "adi", line.description},
        {"Finish Kod:", "finishkod", line.finishCode},
        {"Marka:", "marka", line.brand},
        {"Model:", "model", line.model},
        {"Alınan sipariş:", "alinansiparis", shortest(line.ordered)},
        {"Teslim Edilen:", "teslimedilen", shortest(line.delivered)},
        {"Elimizde:", "elimizde", line.stock},
        {"Eski bakiye:", "eskibakiye", shortest(line.remaining)},
    };
    for (const auto &f : fields) {
        auto *value = new QLabel(f.value, this);
        value->setObjectName(QString::fromLatin1(f.name));
        form->addRow(QString::fromUtf8(f.caption), value);
        // The stock row is hidden, not left out, for users who are not salespeople, so
        // field("elimizde") still finds its label.
        if (value->objectName() == QLatin1String("elimizde"))
            form->setRowVisible(value, showStock);
    }
    m_balance = new QSpinBox(this);
    m_balance->setObjectName(QStringLiteral("adet"));
    // A new balance below 1 or above 1000 cannot be chosen here.
    m_balance->setRange(1, 1000);
    m_balance->setValue(1);
    // Routed through eventFilter so that Enter is judged on the typed text instead of going
    // straight to the default button.
    m_balance->installEventFilter(this);
    form->addRow(QStringLiteral("Yeni bakiye:"), m_balance);
    layout->addLayout(form);
    m_change = addButtons(this, layout);
    m_balance->setFocus();
}

int BalanceChangeDialog::newBalance() const {
    return m_balance->value();
}

QLabel *BalanceChangeDialog::field(const QString &name) const {
    return findChild<QLabel *>(name);
}

// Enter in the balance closes with OK only for a balance the box can read as above 0.
bool BalanceChangeDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_balance && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bool read = false;
            // cleanText is the typed text without prefix or suffix; toInt fails on empty or
            // non-numeric text, so an emptied box never accepts.
            const int typed = m_balance->cleanText().toInt(&read);
            if (read && typed > 0) {
                // Commits the typed text to value() before accepting, so newBalance() returns what
                // was typed rather than the last committed value.
                m_balance->interpretText();
                accept();
            }
            // Enter is consumed in every case, so an entry that is unreadable or not above 0 does
            // nothing instead of pressing Değiştir.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

PriceChangeDialog::PriceChangeDialog(double price, double rate, QWidget *parent)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("fiyatdegistir"));
    setWindowTitle(QStringLiteral("Fiyat Değiştir"));
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each money box uses Turkish number format with grouping, two decimals, a " TL" suffix and no
    // step arrows; 0 is its lowest value.
    const auto moneyBox = [this](const char *name, double maximum, double value) {
        auto *box = new QDoubleSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
        box->setGroupSeparatorShown(true);
        box->setDecimals(2);
        box->setRange(0, maximum);
        box->setSuffix(QStringLiteral(" TL"));
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Set after the range, so the start value is limited to 0..maximum rather than the spin
        // box's default range.
        box->setValue(value);
        return box;
    };
    m_price = moneyBox("_fiyat", 1e9, price);
    m_rate = moneyBox("_iskonto", 100, rate);
    form->addRow(QStringLiteral("Fiyat:"), m_price);
    form->addRow(QStringLiteral("İndirim Oranı %:"), m_rate);
    // The results show their design text until the first change.
    m_net = new QLabel(QStringLiteral("Net Fiyat:"), this);
    m_net->setObjectName(QStringLiteral("netPrice"));
    m_withVat = new QLabel(QStringLiteral("Net Fiyat:"), this);
    m_withVat->setObjectName(QStringLiteral("priceWithVat"));
    form->addRow(QStringLiteral("Net Fiyat:"), m_net);
    form->addRow(QStringLiteral("KDV Dahil Fiyat:"), m_withVat);
    layout->addLayout(form);
    m_change = addButtons(this, layout);
    // The button starts in the state the starting price and rate give, before any recompute.
    m_change->setEnabled(acceptablePriceChange(price, rate));
    // Connected only after both boxes hold their start values, so setting those values did not
    // recompute.
    for (QDoubleSpinBox *box : {m_price, m_rate})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { recompute(); });
    m_price->setFocus();
}

double PriceChangeDialog::price() const {
    return m_price->value();
}
double PriceChangeDialog::rate() const {
    return m_rate->value();
}

// Reads the committed box values: netPriceOf yields the net and VAT-inclusive figures, each shown
// with two digits, and the same pair decides through acceptablePriceChange whether Değiştir is
// enabled.
void PriceChangeDialog::recompute() {
    const NetPrice figures = netPriceOf(price(), rate());
    m_net->setText(formatTwoDigitAmount(figures.net));
    m_withVat->setText(formatTwoDigitAmount(figures.withVat));
    m_change->setEnabled(acceptablePriceChange(price(), rate()));
}

} // namespace varnel
