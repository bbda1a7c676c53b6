#include "orderpanel.h"

#include "baskettotals.h"
#include "orderconfirmation.h"

#include "core/formats.h"
#include "server/methodtable.h"
#include "server/money.h"

#include "core/tablecells.h"
#include "ordering/basket.h"
#include "shell/messagedialog.h"
#include "shell/servercall.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel {

namespace {

void warn(const QString &text, QWidget *owner) {
    showMessage(text, MessageKind::Warning, MessageButton::Ok, MessageFocus::Ok, owner);
}

// A line counts for the order when its mark is 1, as the totals count it.
bool hasMarkedLine(const Basket &basket) {
    const auto table = basket.table();
    if (!table)
        return false;
    for (std::size_t row = 0; row < table->rowCount(); ++row)
        if (basket.mark(row) == 1)
            return true;
    return false;
}

// A reader's value `index` as text, whatever the column's type.
QString valueText(const DataTable &t, std::size_t row, std::size_t index) {
    if (t.isNull(row, index))
        return {};
    if (t.column(index).type == ColumnType::String)
        return QString::fromStdString(t.text(row, index));
    return QString::number(t.number(row, index));
}

void checkChoiceList(const DataTable &rows) {
    expectColumnAt(rows, 0, CellRead::Integer);
    expectColumnAt(rows, 1, CellRead::Text);
}

// A company's entry: its name, and its number beside a name another company of the kind has
// too, so the list and the confirmation tell them apart.
QString companyEntry(const DataTable &companies, std::size_t row) {
    const QString name = cellText(companies, row, "ADI");
    for (std::size_t other = 0; other < companies.rowCount(); ++other)
        if (other != row && cellText(companies, other, "ADI") == name)
            return QStringLiteral("%1 (%2)").arg(name).arg(qint64(cellNumber(companies, row, "SIRANO")));
    return name;
}

// "3,5,9": the line numbers as the order names them.
std::string lineList(const std::vector<std::int32_t> &lines) {
    std::string text;
    for (const std::int32_t line : lines) {
        if (!text.empty())
            text.push_back(',');
        text.append(std::to_string(line));
    }
    return text;
}

// A line counts as stored when the server's basket no longer has it.
bool allGone(const Basket &basket, const std::vector<std::int32_t> &lines) {
    return std::none_of(lines.begin(), lines.end(),
                        [&](std::int32_t line) { return basket.hasLine(line); });
}

} // namespace

OrderChoices readOrderChoices(TServerMethods1Client &client) {
    OrderChoices choices{client.TeslimVer(), client.KargoVer()};
    checkChoiceList(choices.delivery);
    checkChoiceList(choices.cargoKinds);
    return choices;
}

const QString OrderPanel::kOrderOutcomeUnknown = QStringLiteral(
    "Sunucudan siparişin cevabı alınamadı. Seçili satırlar şu an sepetinizde; tekrar göndermeden "
    "önce lütfen \"Önceki Siparişler\" sayfasından kontrol ediniz.");

DataTable readCargoCompanies(TServerMethods1Client &client, std::int32_t cargoKind) {
    DataTable companies = client.KargolarVer(cargoKind);
    expectColumns(companies, {{"SIRANO", CellRead::Integer}, {"ADI", CellRead::Text},
                              {"UYARI", CellRead::Text}});
    return companies;
}

OrderPanel::OrderPanel(const PageContext &context, Basket &basket, QWidget *parent)
    : QWidget(parent), m_context(context), m_basket(basket) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto makeChoice = [this, row](const char *name, const QString &caption, int width) {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        // The given width where the window has room; at 1024 pixels down to what the longest
        // choice needs, so the note and the totals keep theirs.
        box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(kBoxMargins);
        const QMargins margins = column->contentsMargins();
        column->addSpacerItem(new QSpacerItem(width - margins.left() - margins.right(), 0,
                                              QSizePolicy::Preferred, QSizePolicy::Fixed));
        auto *buttons = new QButtonGroup(box);
        buttons->setExclusive(true);
        row->addWidget(box);
        return Choice{box, buttons, {}};
    };
    m_delivery = makeChoice("teslimbox", QStringLiteral("Teslim Durumu"), 135);
    m_cargoKind = makeChoice("boxkargo", QStringLiteral("Kargo Türleri"), 208);
    m_deliveryBox = m_delivery.box;
    m_cargoKindBox = m_cargoKind.box;
    connect(m_cargoKind.buttons, &QButtonGroup::buttonClicked, this, [this] { onCargoKindChosen(); });

    auto *kargoBox = new QGroupBox(QStringLiteral("Kargo"), this);
    auto *kargoLayout = new QVBoxLayout(kargoBox);
    kargoLayout->setContentsMargins(kBoxMargins);
    m_companyBox = new QComboBox(kargoBox);
    m_companyBox->setObjectName(QStringLiteral("kargocombo"));
    m_companyBox->setEditable(false);
    // The list opens as wide as its entries; closed, it takes the group's width.
    m_companyBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_companyBox->setMinimumContentsLength(12);
    kargoLayout->addWidget(m_companyBox);
    m_companyWarning = new QLabel(kargoBox);
    m_companyWarning->setObjectName(QStringLiteral("uyarikargo"));
    m_companyWarning->setMinimumWidth(150);
    m_companyWarning->setMaximumWidth(210);
    m_companyWarning->setFixedHeight(59);
    m_companyWarning->setWordWrap(true);
    m_companyWarning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kargoLayout->addWidget(m_companyWarning);
    kargoLayout->addStretch(1);
    row->addWidget(kargoBox);
    connect(m_companyBox, &QComboBox::currentIndexChanged, this, [this] { onCompanyChanged(); });

    auto *mesajBox = new QGroupBox(QStringLiteral("Mesaj"), this);
    auto *mesajLayout = new QVBoxLayout(mesajBox);
    mesajLayout->setContentsMargins(kBoxMargins);
    m_note = new QPlainTextEdit(mesajBox);
    m_note->setObjectName(QStringLiteral("aciklamagir"));
    m_note->setTabChangesFocus(true); // Tab goes on to "Gönder" instead of into the note
    m_note->setWordWrapMode(QTextOption::WordWrap);
    // Its height is what the panel leaves, never what makes the panel taller.
    m_note->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    m_note->setMinimumHeight(2 * m_note->fontMetrics().lineSpacing() + 8);
    // Room for a line of kNoteLineCharacters characters at any window width, in the note's
    // own font.
    m_note->ensurePolished();
    m_note->setMinimumWidth(m_note->fontMetrics().averageCharWidth() * kNoteLineCharacters +
                            2 * m_note->frameWidth() + 8);
    mesajLayout->addWidget(m_note);
    m_noteCount = new QLabel(mesajBox);
    m_noteCount->setObjectName(QStringLiteral("noteCount"));
    m_noteCount->setAlignment(Qt::AlignRight);
    mesajLayout->addWidget(m_noteCount);
    row->addWidget(mesajBox, 1);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] { keepNoteWithinLimit(); });
    keepNoteWithinLimit();

    m_send = new QPushButton(QStringLiteral("Gönder"), this);
    m_send->setObjectName(QStringLiteral("sendButton"));
    connect(m_send, &QPushButton::clicked, this, [this] { onSend(); });
}

// The server takes a note of kMaxNoteCharacters: what is typed or pasted beyond is cut off
// here, and the count tells how much is used.
void OrderPanel::keepNoteWithinLimit() {
    QString text = m_note->toPlainText();
    if (text.size() > kMaxNoteCharacters) {
        const int cursor = qMin(m_note->textCursor().position(), kMaxNoteCharacters);
        text.truncate(kMaxNoteCharacters);
        const QSignalBlocker quiet(m_note);
        m_note->setPlainText(text);
        QTextCursor at = m_note->textCursor();
        at.setPosition(cursor);
        m_note->setTextCursor(at);
    }
    m_noteCount->setText(QStringLiteral("%1 / %2").arg(text.size()).arg(kMaxNoteCharacters));
}

void OrderPanel::fill(Choice &choice, const DataTable &rows) {
    for (QAbstractButton *button : choice.buttons->buttons()) {
        choice.buttons->removeButton(button);
        delete button;
    }
    choice.ids.clear();
    if (rows.columnCount() < 2)
        return;
    for (std::size_t r = 0; r < rows.rowCount(); ++r) {
        auto *button = new QRadioButton(valueText(rows, r, 1), choice.box);
        choice.box->layout()->addWidget(button);
        choice.buttons->addButton(button, int(choice.ids.size()));
        choice.ids.push_back(int(rows.integer(r, 0)));
    }
}

QStringList OrderPanel::entries(const Choice &choice) const {
    QStringList texts;
    for (QAbstractButton *button : choice.buttons->buttons())
        texts << button->text();
    return texts;
}

int OrderPanel::index(const Choice &choice) const { return choice.buttons->checkedId(); }

QStringList OrderPanel::deliveryEntries() const { return entries(m_delivery); }
QStringList OrderPanel::cargoKindEntries() const { return entries(m_cargoKind); }
int OrderPanel::deliveryIndex() const { return index(m_delivery); }
int OrderPanel::cargoKindIndex() const { return index(m_cargoKind); }

void OrderPanel::chooseDelivery(int i) {
    if (QAbstractButton *button = m_delivery.buttons->button(i))
        button->setChecked(true);
}

void OrderPanel::chooseCargoKind(int i) {
    if (QAbstractButton *button = m_cargoKind.buttons->button(i))
        button->click();
}

void OrderPanel::loadChoices() {
    // Both lists come in one call sequence, and fill together or not at all.
    const auto choices = m_context.calls.whileBusy(
        {this, nullptr}, [](TServerMethods1Client &client) { return readOrderChoices(client); });
    if (!choices)
        return m_context.calls.report(choices);
    setChoices(*choices);
}

void OrderPanel::setChoices(const OrderChoices &choices) {
    fill(m_delivery, choices.delivery);
    // The second entry is the usual choice; with a single entry that one.
    chooseDelivery(m_delivery.ids.size() > 1 ? 1 : 0);
    fill(m_cargoKind, choices.cargoKinds);
    chainTabs();
}

void OrderPanel::setTabNeighbours(QWidget *before, QWidget *after) {
    m_tabBefore = before;
    m_tabAfter = after;
    chainTabs();
}

// Choices made after the window would otherwise come last in its tab chain: the panel reads
// left to right, as it is drawn.
void OrderPanel::chainTabs() {
    QList<QWidget *> chain;
    if (m_tabBefore)
        chain << m_tabBefore;
    for (const Choice *choice : {&m_delivery, &m_cargoKind})
        for (QAbstractButton *button : choice->buttons->buttons())
            chain << button;
    chain << m_companyBox << m_note << m_send;
    if (m_tabAfter)
        chain << m_tabAfter;
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void OrderPanel::onCargoKindChosen() {
    m_companyWarning->clear();
    const int chosen = cargoKindIndex();
    if (chosen >= 0)
        loadCompanies(m_cargoKind.ids[std::size_t(chosen)]);
}

void OrderPanel::loadCompanies(int cargoKind) {
    auto companies = m_context.calls.whileBusy(
        {this, nullptr},
        [cargoKind](TServerMethods1Client &client) { return readCargoCompanies(client, cargoKind); });
    if (!companies)
        return m_context.calls.report(companies);
    m_companies = std::move(*companies);
    const QSignalBlocker quiet(m_companyBox);
    m_companyBox->clear();
    m_companyBox->addItem(QStringLiteral(" "));
    for (std::size_t r = 0; r < m_companies.rowCount(); ++r)
        m_companyBox->addItem(companyEntry(m_companies, r));
    m_companyBox->setCurrentIndex(-1);
}

// Entry i of the list is row i − 1 of the companies: two companies of the same name stay apart.
void OrderPanel::onCompanyChanged() {
    const int entry = m_companyBox->currentIndex();
    if (entry > 0 && std::size_t(entry) <= m_companies.rowCount())
        m_companyWarning->setText(cellText(m_companies, std::size_t(entry - 1), "UYARI"));
    else
        m_companyWarning->clear();
}

void OrderPanel::onSend() {
    // Lines that are all unmarked would make an empty order.
    if (!hasMarkedLine(m_basket))
        return warn(QStringLiteral("Gönderilecek Parça Yok "), this);
    if (deliveryIndex() < 0)
        return warn(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"), this);
    if (cargoKindIndex() < 0)
        return warn(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"), this);
    const int entry = m_companyBox->currentIndex();
    if (entry <= 0 || std::size_t(entry) > m_companies.rowCount()) {
        warn(QStringLiteral("Lütfen Kargo  Seçiniz !"), this);
        m_companyBox->setFocus();
        return;
    }
    const int company = int(cellNumber(m_companies, std::size_t(entry - 1), "SIRANO"));
    const int delivery = m_delivery.ids[std::size_t(deliveryIndex())];
    const int cargoKind = m_cargoKind.ids[std::size_t(cargoKindIndex())];

    // The confirmation shows what the server will order: its basket read just before asking.
    // The order names those lines and their total, so that a mark arriving late can never make
    // the server order anything but what was confirmed.
    if (!m_basket.reload())
        return;
    const std::vector<std::int32_t> ordered = m_basket.markedLines();
    if (ordered.empty())
        return warn(QStringLiteral("Gönderilecek Parça Yok "), this);
    const LineTotals totals = sumMarkedLines(*m_basket.table());
    const auto totalCents = priceCentsOf(totals.grandTotal);
    if (!totalCents)
        return warn(QStringLiteral("Sipariş tutarı çok büyük; lütfen siparişi bölünüz."), this);

    OrderSummary summary;
    summary.user = QString::fromStdString(m_context.session.FADI);
    summary.customer = QString::fromStdString(m_context.session.FCariAdi);
    summary.delivery = m_delivery.buttons->checkedButton()->text();
    summary.cargoKind = m_cargoKind.buttons->checkedButton()->text();
    summary.amount = formatAmount(totals.grandTotal);
    summary.company = m_companyBox->currentText();
    summary.note = m_note->toPlainText();
    OrderConfirmationDialog confirmation(summary, window());
    if (confirmation.exec() != QDialog::Accepted)
        return;

    ServerConnection::Headers confirmed{{std::string(kOrderLinesField), lineList(ordered)},
                                        {std::string(kOrderTotalField), std::to_string(*totalCents)}};
    const auto stored = m_context.calls.whileBusy(
        {this, nullptr}, [session = m_context.session, delivery, cargoKind, company, confirmed,
                          note = summary.note.toStdString()](TServerMethods1Client &client) {
            client.connection().setNextCallHeaders(confirmed);
            return client.SiparisKaydet(session, session.FCARINO, delivery, cargoKind, note,
                                        session.FSirano, company);
        });
    if (stored.isUnreachable() || (stored.error() && !stored.isOutcomeUnknown())) {
        // Nothing was sent, or the server refused it with its own message (the basket changed
        // since it was confirmed, among others): nothing stored.
        m_context.calls.report(stored);
        m_basket.reload(OnFailure::Quiet);
        return;
    }
    // A lost answer was sent again with its key until the server's answer came; only when none
    // came does the basket read back speak, and then only of what it shows.
    const bool reloaded = m_basket.reload(OnFailure::Quiet);
    if (!stored) {
        logFailure(messageOf(stored.error()));
        if (!reloaded)
            return m_context.calls.report(stored);
        if (!allGone(m_basket, ordered))
            return warn(kOrderOutcomeUnknown, this);
    } else if (!*stored) {
        // The note stays for another try.
        showMessage(QStringLiteral("Sipariş Göndermede Hata"), MessageKind::Error,
                    MessageButton::Ok, MessageFocus::Ok, this);
        return;
    }
    showMessage(QStringLiteral("Siparişiniz Gönderildi !"), MessageKind::Information,
                MessageButton::Ok, MessageFocus::Ok, this);
    m_note->clear();
}

} // namespace varnel
