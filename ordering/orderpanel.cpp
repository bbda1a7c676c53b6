#include "orderpanel.h"

#include "orderconfirmation.h"

#include "shell/async.h"
#include "shell/messagedialog.h"
#include "ordering/basket.h"
#include "core/tablecells.h"
#include "server/servermethods1client.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace varnel {

namespace {

void uyari(const QString &text, QWidget *owner) {
    MesajGoster(text, MesajTuru::Uyari, Dugme::Tamam, Odak::Tamam, owner);
}

// A line counts for the order when its mark is 1, as the totals count it.
bool hasMarkedLine(const Sepet &sepet) {
    const auto table = sepet.table();
    if (!table)
        return false;
    for (std::size_t row = 0; row < table->rowCount(); ++row)
        if (sepet.sec(row) == 1)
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

} // namespace

OrderPanel::OrderPanel(Parts parts, QWidget *parent) : QWidget(parent), m_parts(std::move(parts)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto makeChoice = [this, row](const char *name, const QString &caption, int width) {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setFixedWidth(width);
        new QVBoxLayout(box);
        auto *buttons = new QButtonGroup(box);
        buttons->setExclusive(true);
        row->addWidget(box);
        return Choice{box, buttons, {}};
    };
    m_teslim = makeChoice("teslimbox", QStringLiteral("Teslim Durumu"), 135);
    m_kargoTuru = makeChoice("boxkargo", QStringLiteral("Kargo Türleri"), 208);
    m_teslimbox = m_teslim.box;
    m_boxkargo = m_kargoTuru.box;
    connect(m_kargoTuru.buttons, &QButtonGroup::buttonClicked, this, [this] { boxkargoClick(); });

    auto *kargoBox = new QGroupBox(QStringLiteral("Kargo"), this);
    auto *kargoLayout = new QVBoxLayout(kargoBox);
    m_kargocombo = new QComboBox(kargoBox);
    m_kargocombo->setObjectName(QStringLiteral("kargocombo"));
    m_kargocombo->setEditable(false);
    kargoLayout->addWidget(m_kargocombo);
    m_uyarikargo = new QLabel(kargoBox);
    m_uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    m_uyarikargo->setFixedSize(210, 59);
    m_uyarikargo->setWordWrap(true);
    m_uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kargoLayout->addWidget(m_uyarikargo);
    kargoLayout->addStretch(1);
    row->addWidget(kargoBox);
    connect(m_kargocombo, &QComboBox::currentIndexChanged, this, [this] { kargocomboChange(); });

    auto *mesajBox = new QGroupBox(QStringLiteral("Mesaj"), this);
    auto *mesajLayout = new QVBoxLayout(mesajBox);
    m_aciklamagir = new QPlainTextEdit(mesajBox);
    m_aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    mesajLayout->addWidget(m_aciklamagir);
    row->addWidget(mesajBox, 1);

    m_gonder = new QPushButton(QStringLiteral("Gönder"), this);
    m_gonder->setObjectName(QStringLiteral("Button1"));
    connect(m_gonder, &QPushButton::clicked, this, [this] { Button1Click(); });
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

QStringList OrderPanel::teslimEntries() const { return entries(m_teslim); }
QStringList OrderPanel::kargoEntries() const { return entries(m_kargoTuru); }
int OrderPanel::teslimIndex() const { return index(m_teslim); }
int OrderPanel::kargoIndex() const { return index(m_kargoTuru); }

void OrderPanel::chooseTeslim(int i) {
    if (QAbstractButton *button = m_teslim.buttons->button(i))
        button->setChecked(true);
}

void OrderPanel::chooseKargo(int i) {
    if (QAbstractButton *button = m_kargoTuru.buttons->button(i))
        button->click();
}

void OrderPanel::TeslimKargoDoldur() {
    const auto connection = m_parts.bagc->copy();
    if (!BaglantiAc(*connection, 1))
        return;
    try {
        TServerMethods1Client client(*connection);
        fill(m_teslim, client.TeslimVer());
        // The second entry is the usual choice; with a single entry that one.
        chooseTeslim(m_teslim.ids.size() > 1 ? 1 : 0);
        fill(m_kargoTuru, client.KargoVer());
    } catch (...) {
        connection->close();
        return showGeneralError(std::current_exception());
    }
    connection->close();
}

void OrderPanel::boxkargoClick() {
    m_uyarikargo->clear();
    const int chosen = kargoIndex();
    if (chosen >= 0)
        KargolarDoldur(m_kargoTuru.ids[std::size_t(chosen)]);
}

void OrderPanel::KargolarDoldur(int kargoTuru) {
    if (!BaglantiAc(*m_parts.bagc, 1))
        return;
    try {
        TServerMethods1Client client(*m_parts.bagc);
        m_kargo = client.KargolarVer(kargoTuru);
    } catch (...) {
        m_parts.bagc->close();
        return showGeneralError(std::current_exception());
    }
    m_parts.bagc->close();
    const QSignalBlocker quiet(m_kargocombo);
    m_kargocombo->clear();
    m_kargocombo->addItem(QStringLiteral(" "));
    for (std::size_t r = 0; r < m_kargo.rowCount(); ++r)
        m_kargocombo->addItem(cellText(m_kargo, r, "ADI"));
    m_kargocombo->setCurrentIndex(-1);
}

// Entry i of the list is row i − 1 of the companies: two companies of the same name stay apart.
void OrderPanel::kargocomboChange() {
    const int entry = m_kargocombo->currentIndex();
    if (entry > 0 && std::size_t(entry) <= m_kargo.rowCount())
        m_uyarikargo->setText(cellText(m_kargo, std::size_t(entry - 1), "UYARI"));
    else
        m_uyarikargo->clear();
}

void OrderPanel::Button1Click() {
    // Lines that are all unmarked would make an empty order.
    if (!hasMarkedLine(*m_parts.sepet))
        return uyari(QStringLiteral("Gönderilecek Parça Yok "), this);
    if (teslimIndex() < 0)
        return uyari(QStringLiteral("Lütfen Teslim Durumu Seçiniz !"), this);
    if (kargoIndex() < 0)
        return uyari(QStringLiteral("Lütfen Kargo Türünü Seçiniz !"), this);
    const int entry = m_kargocombo->currentIndex();
    if (entry <= 0 || std::size_t(entry) > m_kargo.rowCount()) {
        uyari(QStringLiteral("Lütfen Kargo  Seçiniz !"), this);
        m_kargocombo->setFocus();
        return;
    }
    const std::size_t company = std::size_t(entry - 1);
    const int kargo = int(cellNumber(m_kargo, company, "SIRANO"));
    const int teslim = m_teslim.ids[std::size_t(teslimIndex())];
    const int kargoTuru = m_kargoTuru.ids[std::size_t(kargoIndex())];

    SiparisOzeti ozet;
    ozet.kullanici = QString::fromStdString(m_parts.sbilgi->FADI);
    ozet.cari = QString::fromStdString(m_parts.sbilgi->FCariAdi);
    ozet.teslim = m_teslim.buttons->checkedButton()->text();
    ozet.kargoTuru = m_kargoTuru.buttons->checkedButton()->text();
    ozet.tutar = m_parts.genelToplam();
    ozet.kargo = m_kargocombo->currentText();
    ozet.aciklama = m_aciklamagir->toPlainText();
    TONAYSIP onay(ozet, window());
    if (onay.exec() != QDialog::Accepted)
        return;

    if (SiparisGonder(kargo, kargoTuru, teslim)) {
        MesajGoster(QStringLiteral("Siparişiniz Gönderildi !"), MesajTuru::Bilgi, Dugme::Tamam,
                    Odak::Tamam, this);
        m_parts.sepet->SepetGetir(*m_parts.bagc, *m_parts.sbilgi);
        m_aciklamagir->clear();
        return;
    }
    MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), MesajTuru::Hata, Dugme::Tamam,
                Odak::Tamam, this);
    // The answer may have been lost after the server stored the order: show the basket the
    // server now holds, so that nothing is sent twice by mistake. The note stays.
    m_parts.sepet->SepetGetir(*m_parts.bagc, *m_parts.sbilgi);
}

bool OrderPanel::SiparisGonder(int kargo, int kargoTuru, int teslim) {
    TSonucBilgisi bb;
    bb.Kopyala(*m_parts.sbilgi);
    if (!BaglantiAc(*m_parts.bagc, 1))
        return false;
    bool stored = false;
    try {
        TServerMethods1Client client(*m_parts.bagc);
        stored = client.SiparisKaydet(bb, m_parts.sbilgi->FCARINO, teslim, kargoTuru,
                                      m_aciklamagir->toPlainText().toStdString(),
                                      m_parts.sbilgi->FSirano, kargo);
    } catch (...) {
        // A dropped connection or a server error: say what happened, then that the order failed.
        showGeneralError(std::current_exception());
        stored = false;
    }
    m_parts.bagc->close();
    return stored;
}

} // namespace varnel
