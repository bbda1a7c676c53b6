// The main window's controls, top to bottom: header, search row, upper banner strip, the page
// control, the status legend and the ticker row.

#include "mainwindow.h"

#include "catalogue/searchtext.h"
#include "ordering/basketlineeditor.h"
#include "catalogue/stocklistpage.h"
#include "ordering/basketpage.h"
#include "widgets/badgetabbar.h"
#include "widgets/busyindicator.h"
#include "widgets/statusicons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace varnel {

namespace {

QIcon standardIcon(QStyle::StandardPixmap pixmap) {
    return QApplication::style()->standardIcon(pixmap);
}

// Three bars: the usual sign of a menu.
QIcon menuIcon() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(179, 18, 31), 4, Qt::SolidLine, Qt::RoundCap));
    for (int y : {8, 16, 24})
        painter.drawLine(6, y, 26, y);
    return QIcon(pixmap);
}

struct TabLook {
    const char *name;
    const char *caption;
    QStyle::StandardPixmap icon;
};

const TabLook kTabs[] = {
    {"sstoklistesi", "Stok Listesi", QStyle::SP_FileDialogContentsView},
    {"ssepet", "Sepet", QStyle::SP_DialogSaveButton},
    {"sonceki", "Önceki Siparişler", QStyle::SP_FileDialogDetailedView},
    {"sccariekstre", "Cari Ekstre", QStyle::SP_FileDialogListView},
    {"syeniler", "Yeni Stoklar", QStyle::SP_FileDialogNewFolder},
    {"skampanyali", "Kampanyalı Stoklar", QStyle::SP_DialogApplyButton},
    {"sTabSheetduyuru", "Duyurular", QStyle::SP_MessageBoxInformation},
    {"sTabbakiyeler", "Bakiyeler", QStyle::SP_FileDialogInfoView},
    {"ss", "Sanal Pos", QStyle::SP_DriveNetIcon},
};

} // namespace

void TForm1::buildLayout() {
    resize(1350, 710);
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildMenu();
    column->addWidget(buildHeader());
    column->addWidget(buildSearchRow());

    auto *upperBanner = new QLabel(central);
    upperBanner->setObjectName(QStringLiteral("ustBanner"));
    upperBanner->setFixedHeight(0); // grows when a banner is loaded
    column->addWidget(upperBanner);

    m_pages = new BadgeTabWidget(central);
    m_pages->setObjectName(QStringLiteral("sPageControl1"));
    m_pages->setIconSize(QSize(20, 20));
    // All nine tabs stay in sight on a wide screen; a narrow one scrolls them rather than
    // making the window wider than the screen.
    m_pages->setUsesScrollButtons(true);
    m_stockPage = new StockListPage(
        StockListPage::Parts{m_pages, m_araedit, gifstokara, &m_bagc, &m_sbilgi}, m_pages);
    connect(m_stockPage, &StockListPage::sepeteEkle, this, [this](qint64 row) {
        if (const auto stok = m_stockPage->stok())
            SepeteEkle(this, m_bagc, m_sbilgi, m_sepet).stokListesindenSec(*stok, std::size_t(row));
    });
    m_basketPage = new BasketPage(
        BasketPage::Parts{m_pages, m_araedit, &m_bagc, &m_sbilgi, &m_sepet}, m_pages);
    for (const TabLook &look : kTabs) {
        QWidget *page = look.name == std::string_view("sstoklistesi") ? m_stockPage
                        : look.name == std::string_view("ssepet")     ? m_basketPage
                                                                      : new QWidget(m_pages);
        page->setObjectName(QString::fromLatin1(look.name));
        m_pages->addTab(page, standardIcon(look.icon), QString::fromUtf8(look.caption));
    }
    m_pages->setCurrentIndex(0);
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_pages->currentWidget() == m_basketPage)
            m_basketPage->ssepetShow();
    });
    column->addWidget(m_pages, 1);

    column->addWidget(buildLegendRow());

    auto *ticker = new QLabel(central);
    ticker->setObjectName(QStringLiteral("kayanyazi"));
    ticker->setFixedHeight(40);
    column->addWidget(ticker);
    setCentralWidget(central);
}

QWidget *TForm1::buildHeader() {
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("baslik"));
    header->setFixedHeight(100);
    auto *row = new QHBoxLayout(header);

    auto *logo = new QLabel(QStringLiteral("VARNEL B2B"), header);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedWidth(350);
    row->addWidget(logo);

    auto *labels = new QGridLayout;
    const QString captions[] = {QStringLiteral("Kullanıcı: "), QStringLiteral("Firma: "),
                                QStringLiteral("Temsilci: ")};
    QLabel **values[] = {&m_kullanicilbl, &m_cariadilbl, &m_saticilbl};
    const char *names[] = {"kullanicilbl", "cariadilbl", "saticilbl"};
    for (int i = 0; i < 3; ++i) {
        labels->addWidget(new QLabel(captions[i], header), i, 0);
        *values[i] = new QLabel(header);
        (*values[i])->setObjectName(QString::fromLatin1(names[i]));
        // A long company or representative line is cut on a narrow screen rather than
        // widening the window past it.
        (*values[i])->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        labels->addWidget(*values[i], i, 1);
    }
    labels->setColumnStretch(1, 1);
    row->addLayout(labels, 1);

    auto *banner = new QLabel(header);
    banner->setObjectName(QStringLiteral("GifResim1"));
    row->addWidget(banner);

    auto *menuButton = new QToolButton(header);
    menuButton->setObjectName(QStringLiteral("menuTus"));
    menuButton->setIcon(menuIcon());
    menuButton->setIconSize(QSize(32, 32));
    menuButton->setPopupMode(QToolButton::MenuButtonPopup);
    menuButton->setMenu(m_menu);
    connect(menuButton, &QToolButton::clicked, menuButton, &QToolButton::showMenu);
    row->addWidget(menuButton);
    return header;
}

QWidget *TForm1::buildSearchRow() {
    auto *searchRow = new QWidget(this);
    searchRow->setFixedHeight(35);
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(6, 2, 6, 2);

    auto *icon = new QLabel(searchRow);
    icon->setPixmap(standardIcon(QStyle::SP_FileDialogContentsView).pixmap(20, 20));
    row->addWidget(icon);
    m_araedit = new QLineEdit(searchRow);
    m_araedit->setObjectName(QStringLiteral("araedit"));
    QFont font = m_araedit->font();
    font.setPixelSize(20);
    m_araedit->setFont(font);
    m_araedit->setMaximumWidth(420);
    m_araedit->setValidator(new SearchTextValidator(m_araedit));
    row->addWidget(m_araedit);

    auto *ara = new QToolButton(searchRow);
    ara->setObjectName(QStringLiteral("SpeedButton2"));
    ara->setToolTip(QStringLiteral("Ara"));
    ara->setIcon(standardIcon(QStyle::SP_ArrowRight));
    auto *temizle = new QToolButton(searchRow);
    temizle->setObjectName(QStringLiteral("SpeedButton1"));
    temizle->setToolTip(QStringLiteral("Temizle"));
    temizle->setIcon(standardIcon(QStyle::SP_DialogResetButton));
    row->addWidget(ara);
    row->addWidget(temizle);
    // The stock page is made after this row; the buttons reach it through the window.
    connect(ara, &QToolButton::clicked, this, [this] { m_stockPage->SpeedButton2Click(); });
    connect(temizle, &QToolButton::clicked, this, [this] { m_stockPage->SpeedButton1Click(); });

    m_musteritus = new QPushButton(QStringLiteral("Başka Cari Seç"), searchRow);
    m_musteritus->setObjectName(QStringLiteral("musteritus"));
    m_musteritus->setVisible(false);
    row->addWidget(m_musteritus);

    BusyIndicator **busy[] = {&gifstokara,    &gifyeniler,   &gifkampanyali,
                              &gifduyuru,     &gifoncekiler, &gifekstre};
    const char *names[] = {"gifstokara", "gifyeniler",  "gifkampanyali",
                           "gifduyuru",  "gifoncekiler", "gifekstre"};
    for (int i = 0; i < 6; ++i) {
        *busy[i] = new BusyIndicator(QSize(28, 27), searchRow);
        (*busy[i])->setObjectName(QString::fromLatin1(names[i]));
        row->addWidget(*busy[i]);
    }
    row->addStretch();
    return searchRow;
}

QWidget *TForm1::buildLegendRow() {
    auto *legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("durumAciklamasi"));
    legend->setFixedHeight(27);
    auto *row = new QHBoxLayout(legend);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);
    row->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    "), legend));
    const struct {
        int code;
        const char *caption;
    } entries[] = {{1, " Stok mevcut  "}, {6, "  Az var    "},  {2, " Telefon Açınız  "},
                   {3, " Yolda  "},       {5, " Tedarik Sürecinde "}, {4, " Özel Sipariş  "},
                   {0, " Yok  "}};
    for (const auto &entry : entries) {
        auto *icon = new QLabel(legend);
        icon->setPixmap(stockStatusIcon(entry.code).pixmap(18, 18));
        row->addWidget(icon);
        row->addWidget(new QLabel(QString::fromUtf8(entry.caption), legend));
    }
    row->addStretch();
    return legend;
}

void TForm1::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("Genelmenu"));
    // The mail and password forms come with their own windows; until then they are shown
    // but cannot be chosen.
    QAction *mail = m_menu->addAction(QStringLiteral("Mail Gönder"));
    mail->setObjectName(QStringLiteral("M1"));
    mail->setEnabled(false);
    m_menu->addSeparator();
    QAction *password = m_menu->addAction(QStringLiteral("Şifre Değiştirme İsteği"));
    password->setObjectName(QStringLiteral("N4"));
    password->setEnabled(false);
    m_menu->addSeparator();
    m_webSite = m_menu->addAction(QString());
    m_webSite->setObjectName(QStringLiteral("webSitesi"));
    connect(m_webSite, &QAction::triggered, this, [this] {
        QDesktopServices::openUrl(QUrl(m_webSite->text()));
        m_araedit->selectAll();
        m_araedit->setFocus();
    });
    m_menu->addSeparator();
    QAction *exit = m_menu->addAction(QStringLiteral("Çıkış"));
    exit->setObjectName(QStringLiteral("G1"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    m_menu->addSeparator();
    m_raporlar = m_menu->addAction(QStringLiteral("Raporlar"));
    m_raporlar->setObjectName(QStringLiteral("R1"));
    m_raporlar->setVisible(false);
    m_raporlar->setEnabled(false); // the reports window comes with its own work
}

} // namespace varnel
