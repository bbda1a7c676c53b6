#include "basketpage.h"

#include "basketcolumns.h"
#include "orderpanel.h"
#include "baskettotals.h"

#include "shell/async.h"
#include "core/formats.h"
#include "core/workstation.h"
#include "shell/messagedialog.h"
#include "ordering/basket.h"
#include "ordering/basketlineeditor.h"
#include "core/tablecells.h"
#include "server/servermethods1client.h"
#include "widgets/datagrid.h"
#include "widgets/gridexport.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace varnel {

namespace {

const QString kSec = QStringLiteral("Seç");

bool soru(const QString &text, QWidget *owner) {
    return MesajGoster(text, MesajTuru::Soru, Dugme::Evet | Dugme::Hayir, Odak::Hayir, owner) == mrYes;
}

void mesaj(const QString &text, MesajTuru kind, QWidget *owner) {
    MesajGoster(text, kind, Dugme::Tamam, Odak::Tamam, owner);
}

} // namespace

BasketPage::BasketPage(Parts parts, QWidget *parent) : QWidget(parent), m_parts(parts) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid2"));
    m_grid->setColumns(basketColumns());
    m_grid->setDefaultRowHeight(40);
    m_grid->setFooterSummary(QStringLiteral("VERILISTARIHI"), DataGrid::Summary::Count);
    m_grid->setFooterSummary(QStringLiteral("MIKTAR"), DataGrid::Summary::Sum);
    m_grid->setFooterSummary(QStringLiteral("NETTUTAR"), DataGrid::Summary::Sum);
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenu1"));
    connect(m_popup->addAction(QStringLiteral("Satır Değiştir")), &QAction::triggered, this,
            [this] { Deitir1Click(); });
    m_popup->addSeparator();
    connect(m_popup->addAction(QStringLiteral("Satır Sil")), &QAction::triggered, this,
            [this] { SatrSil1Click(); });
    m_popup->addSeparator();
    connect(m_popup->addAction(QStringLiteral("Hepsini Sil")), &QAction::triggered, this,
            [this] { HepsiniSil1Click(); });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popup->popup(m_grid->view()->viewport()->mapToGlobal(at)); });
    connect(m_grid, &DataGrid::rowActivated, this, [this] { Deitir1Click(); });

    layout->addWidget(buildSelectionBar());

    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("altpanel"));
    auto *lowerRow = new QHBoxLayout(lower);
    lowerRow->setContentsMargins(4, 0, 4, 4);
    lowerRow->setSpacing(4);
    m_order = new OrderPanel(OrderPanel::Parts{m_parts.bagc, m_parts.sbilgi, m_parts.sepet,
                                               [this] { return m_genel.value->text(); }},
                             lower);
    lowerRow->addWidget(m_order, 1);
    lowerRow->addWidget(buildTotalsBox());
    auto *buttons = new QVBoxLayout;
    m_excelKaydet = new QPushButton(QStringLiteral("Excel Kaydet"), lower);
    m_excelKaydet->setObjectName(QStringLiteral("Button2"));
    connect(m_excelKaydet, &QPushButton::clicked, this, [this] { Button2Click(); });
    buttons->addWidget(m_order->gonder());
    buttons->addWidget(m_excelKaydet);
    buttons->addStretch(1);
    lowerRow->addLayout(buttons);
    lower->setFixedHeight(170);
    layout->addWidget(lower);

    connect(m_parts.sepet, &Sepet::yuklendi, this, [this] { sepetYuklendi(); });
    connect(m_parts.sepet, &Sepet::secimDegisti, this, [this] {
        m_grid->model()->valuesChanged();
        SepetToplamHesapla();
    });
    SepetToplamHesapla();
}

QWidget *BasketPage::buildSelectionBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("panelsec"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    m_hepsiniSec = new QPushButton(QStringLiteral("Hepsini Seç"), bar);
    m_secimleriKaldir = new QPushButton(QStringLiteral("Seçimleri Kaldır"), bar);
    for (QPushButton *button : {m_hepsiniSec, m_secimleriKaldir}) {
        button->setFixedWidth(150);
        row->addWidget(button);
    }
    connect(m_hepsiniSec, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(m_secimleriKaldir, &QPushButton::clicked, this, [this] { Button5Click(); });
    m_lbluyarbakiye = new QLabel(bar);
    m_lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    m_lbluyarbakiye->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_lbluyarbakiye, 1);
    return bar;
}

QWidget *BasketPage::buildTotalsBox() {
    auto *box = new QGroupBox(QStringLiteral("Tutar"), this);
    box->setObjectName(QStringLiteral("toplamlar"));
    box->setMinimumWidth(180);
    auto *grid = new QGridLayout(box);
    const struct {
        TotalRow *row;
        const char *caption;
        const char *name;
    } rows[] = {
        {&m_toplam, "Toplam:", "aratoplaml"},
        {&m_indirim, "İndirim Toplam:", "indiriml"},
        {&m_ara, "Ara Toplam:", "nettutarl"},
        {&m_vergi, "Vergi:", "vergil"},
        {&m_genel, "Genel Toplam:", "geneltoplaml"},
    };
    int line = 0;
    for (const auto &r : rows) {
        r.row->caption = new QLabel(QString::fromUtf8(r.caption), box);
        r.row->value = new QLabel(box);
        r.row->value->setObjectName(QString::fromLatin1(r.name));
        r.row->value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(r.row->caption, line, 0);
        grid->addWidget(r.row->value, line, 1);
        ++line;
    }
    for (QLabel *bold : {m_genel.caption, m_genel.value}) {
        QFont font = bold->font();
        font.setBold(true);
        bold->setFont(font);
    }
    grid->setColumnStretch(1, 1);
    return box;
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
        KolonGenislikAyarla();
    return QWidget::eventFilter(watched, event);
}

void BasketPage::KolonGenislikAyarla() {
    if (!m_grid->isEnabled())
        return;
    const QScreen *shown = screen();
    m_grid->suspendUpdates();
    m_grid->applyWeightedLayout(shown ? shown->size().width() : width());
    m_grid->resumeUpdates();
}

void BasketPage::ssepetShow() {
    CariBakiyeUyariBak();
    SepetGetir();
    m_order->TeslimKargoDoldur();
}

void BasketPage::SepetGetir() { m_parts.sepet->SepetGetir(*m_parts.bagc, *m_parts.sbilgi); }

void BasketPage::sepetYuklendi() {
    const auto table = m_parts.sepet->table();
    m_grid->setTable(table);
    m_parts.pages->setTabText(m_parts.pages->indexOf(this),
                              QString::number(table ? table->rowCount() : 0) + QStringLiteral("=Sepet"));
    SepetToplamHesapla();
}

void BasketPage::SepetToplamHesapla() {
    const auto table = m_parts.sepet->table();
    showTotals(table ? varnel::SepetToplamHesapla(*table) : SepetToplami{});
}

void BasketPage::showTotals(const SepetToplami &t) {
    m_toplam.value->setText(SayiBicimi(t.toplam));
    m_indirim.value->setText(SayiBicimi(t.indirim));
    m_ara.value->setText(SayiBicimi(t.ara));
    m_vergi.value->setText(SayiBicimi(t.vergi));
    m_genel.value->setText(SayiBicimi(t.genel));
    for (QLabel *label : {m_indirim.caption, m_indirim.value})
        label->setVisible(t.indirimGoster());
    for (QLabel *label : {m_vergi.caption, m_vergi.value})
        label->setVisible(t.vergiGoster());
}

std::int32_t BasketPage::sirano(std::size_t row) const {
    const auto table = m_parts.sepet->table();
    return table ? std::int32_t(cellNumber(*table, row, "SIRANO")) : 0;
}

BasketPage::Yazim BasketPage::secimYaz(std::int32_t line, int secim, bool mesaj) const {
    const auto connection = m_parts.bagc->copy();
    if (!BaglantiAc(*connection, mesaj ? 1 : 0))
        return Yazim::BaglantiYok;
    try {
        TServerMethods1Client(*connection).SepetSecimGuncelle(line, secim);
    } catch (...) {
        connection->close();
        if (mesaj)
            showGeneralError(std::current_exception());
        return Yazim::Hata;
    }
    connection->close();
    return Yazim::Yazildi;
}

bool BasketPage::SecimGuncelle(std::int32_t line, int secim) {
    return secimYaz(line, secim, true) == Yazim::Yazildi;
}

void BasketPage::Deitir1Click() {
    const qint64 row = m_grid->currentSourceRow();
    if (row < 0 || !m_parts.sepet->open())
        return;
    const auto r = std::size_t(row);
    const QModelIndex focused = m_grid->view()->currentIndex();
    const bool secCell = focused.isValid() &&
                         m_grid->model()->headerData(focused.column(), Qt::Horizontal).toString() == kSec;
    if (!secCell) {
        SepeteEkle(window(), *m_parts.bagc, *m_parts.sbilgi, *m_parts.sepet).SepetSatirDegistir(r);
        return;
    }
    const int eski = m_parts.sepet->sec(r);
    const int yeni = eski == 0 ? 1 : 0;
    m_parts.sepet->setSec(r, yeni);
    // A mark the server did not take would make the totals promise lines it will not order.
    if (!SecimGuncelle(sirano(r), yeni))
        m_parts.sepet->setSec(r, eski);
}

void BasketPage::Button4Click() { hepsiniIsaretle(1); }
void BasketPage::Button5Click() { hepsiniIsaretle(0); }

// One server call per line, each on its own connection copy. At the first line the server
// does not take, that line keeps its old mark, the rest are left alone and one message says why.
void BasketPage::hepsiniIsaretle(int secim) {
    const auto table = m_parts.sepet->table();
    if (table) {
        Yazim sonuc = Yazim::Yazildi;
        {
            const QSignalBlocker quiet(m_parts.sepet); // one repaint and one sum at the end
            for (std::size_t row = 0; row < table->rowCount() && sonuc == Yazim::Yazildi; ++row) {
                const int eski = m_parts.sepet->sec(row);
                m_parts.sepet->setSec(row, secim);
                sonuc = secimYaz(sirano(row), secim, false);
                if (sonuc != Yazim::Yazildi)
                    m_parts.sepet->setSec(row, eski);
            }
        }
        m_grid->model()->valuesChanged();
        SepetToplamHesapla();
        if (sonuc == Yazim::BaglantiYok)
            m_parts.bagc->showFailureMessage();
        else if (sonuc == Yazim::Hata)
            mesaj(QStringLiteral("Seçimler sunucuya yazılamadı !"), MesajTuru::Hata, this);
    }
    if (m_parts.araedit->isEnabled()) {
        m_parts.araedit->selectAll();
        m_parts.araedit->setFocus();
    }
}

void BasketPage::SatrSil1Click() {
    const qint64 row = m_grid->currentSourceRow();
    const auto table = m_parts.sepet->table();
    if (row < 0 || !table)
        return;
    const auto r = std::size_t(row);
    if (!soru(QStringLiteral("Satırı silmek istiyor musunuz "), this))
        return;
    if (!BaglantiAc(*m_parts.bagc, 1))
        return;
    TSonucBilgisi bilgi;
    bilgi.Kopyala(*m_parts.sbilgi);
    const QString aciklama = cellText(*table, r, "BARKOD") + QStringLiteral("-") + cellText(*table, r, "STOKADI");
    std::int32_t answer = 0;
    try {
        answer = TServerMethods1Client(*m_parts.bagc).SepetSatirSil(bilgi, sirano(r), aciklama.toStdString());
    } catch (...) {
        m_parts.bagc->close();
        SepetGetir();
        return showGeneralError(std::current_exception());
    }
    m_parts.bagc->close();
    SepetGetir();
    if (answer == 1)
        mesaj(QStringLiteral("Satır silindi !"), MesajTuru::Bilgi, this);
    else
        mesaj(QStringLiteral("Satır silinemedi !"), MesajTuru::Hata, this);
}

void BasketPage::HepsiniSil1Click() {
    const auto table = m_parts.sepet->table();
    if (!table || table->rowCount() == 0)
        return;
    if (!soru(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), this))
        return;
    if (!BaglantiAc(*m_parts.bagc, 1))
        return;
    TSonucBilgisi bilgi;
    bilgi.Kopyala(*m_parts.sbilgi);
    std::int32_t answer = 0;
    try {
        answer = TServerMethods1Client(*m_parts.bagc).SepetHepsiniSil(bilgi);
    } catch (...) {
        m_parts.bagc->close();
        SepetGetir();
        return showGeneralError(std::current_exception());
    }
    if (answer == 1)
        mesaj(QStringLiteral("Sepet Silindi !"), MesajTuru::Bilgi, this);
    else
        mesaj(QStringLiteral("Sepet silinemedi !"), MesajTuru::Hata, this);
    m_parts.bagc->close();
    SepetGetir();
}

void BasketPage::Button2Click() {
    // A folder that is not there would be offered as the file's name.
    QString folder = BelgelerKlasoru();
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Excel Kaydet"),
                                                        folder + QStringLiteral("/Sepet.xlsx"),
                                                        QStringLiteral("Excel (*.xls*)"));
    if (chosen.isEmpty())
        return;
    try {
        saveGridAsXlsx(*m_grid, xlsxFileName(chosen));
    } catch (const std::exception &error) {
        mesaj(QString::fromStdString(error.what()), MesajTuru::Hata, this);
    }
}

// The warning comes on its own short-lived task with its own connection copy; only the label
// write runs on the UI thread. It never shows a message: no connection leaves the label alone.
void BasketPage::CariBakiyeUyariBak() {
    std::shared_ptr<ServerConnection> connection = m_parts.bagc->copy();
    const std::int32_t carino = m_parts.sbilgi->FCARINO;
    auto uyari = std::make_shared<std::optional<QString>>();
    Async([connection, carino, uyari] {
        if (!BaglantiAc(*connection, 0))
            return;
        try {
            *uyari = QString::fromStdString(TServerMethods1Client(*connection).CariVadeGunGecmismiBul(carino));
        } catch (...) {
            *uyari = QString();
        }
        connection->close();
    }).Await(m_lbluyarbakiye, [label = m_lbluyarbakiye, uyari] {
        if (uyari->has_value())
            label->setText(**uyari);
    });
}

} // namespace varnel
