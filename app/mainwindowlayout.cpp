// The main window's controls, top to bottom: header, search row, upper banner strip, the page
// control, the status legend and the ticker row.

#include "mainwindow.h"

#include "account/balancesview.h"
#include "account/ordermovementswindow.h"
#include "account/reportswindow.h"
#include "app/pagetable.h"
#include "catalogue/searchtext.h"
#include "shell/page.h"
#include "shell/pagehost.h"
#include "widgets/pagetabs.h"
#include "widgets/busyindicator.h"
#include "widgets/statusicons.h"

#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace varnel {

namespace {

// Every icon from this helper comes from the style set on the QApplication at the moment it is
// called, so it follows that style rather than a fixed image set.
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

} // namespace

// Order matters here. The menu is built before the header because the header's menu button takes
// m_menu. The search row is built before the pages because buildPages hands m_searchBox to the
// PageHost. Swapping either pair would pass a null pointer.
void MainWindow::buildLayout() {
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

    m_pages = new PageTabs(central);
    m_pages->setObjectName(QStringLiteral("pages"));
    buildPages();
    // Stretch factor 1 gives the page tabs all the height left after the fixed rows: header 100,
    // search row 35 and ticker 40.
    column->addWidget(m_pages, 1);

    column->addWidget(buildLegendRow());

    auto *ticker = new QLabel(central);
    ticker->setObjectName(QStringLiteral("kayanyazi"));
    ticker->setFixedHeight(40);
    column->addWidget(ticker);
    setCentralWidget(central);
}

// One page is made per row of pageTable, in table order, so tab index i and m_pageList[i] name the
// same page; the currentChanged handler relies on that. Each page gets a context sharing the
// window's calls, session and host, plus the busy image named by its row, or null when the row
// names none.
void MainWindow::buildPages() {
    m_host = new PageHost(m_pages, m_searchBox, this);
    for (const PageRow &row : pageTable()) {
        const PageContext context{m_app, m_calls, m_session, *m_host,
                                  row.busyImage ? busyImage(QString::fromLatin1(row.busyImage)) : nullptr};
        Page *page = row.make(context, m_pages);
        page->setObjectName(QString::fromLatin1(row.name));
        m_pages->addTab(page, standardIcon(row.icon), QString::fromUtf8(row.caption));
        m_pageList.push_back(page);
    }
    // The currentChanged connection is made only below, so neither this call nor the tabs'
    // insertion reaches shown().
    m_pages->setCurrentIndex(0);
    // The stock list asks for a part's order movements or the open balances; the window opens
    // them.
    connect(m_host, &PageHost::orderMovementsRequested, this, [this](std::int32_t part) {
        OrderMovementsWindow::open(m_calls, m_session, part, this);
    });
    connect(m_host, &PageHost::orderBalancesRequested, this,
            [this] { BalancesView::openModal(m_calls, m_session, this); });
    connect(m_pages, &PageTabs::currentChanged, this, [this](int index) {
        // The range check keeps a negative index, or one past the end of m_pageList, from indexing
        // the vector.
        if (index >= 0 && std::size_t(index) < m_pageList.size())
            m_pageList[std::size_t(index)]->shown();
    });
}

// The header holds the 350-wide logo, a grid of three caption and value label pairs that takes the
// stretch, a banner label and the menu button.
QWidget *MainWindow::buildHeader() {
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
    // Pointers to the member pointers let one loop create each value label and store it in its own
    // field. captions, values and names are matched by index 0 to 2.
    QLabel **values[] = {&m_userLabel, &m_customerLabel, &m_salespersonLabel};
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
    // Only the value column takes extra width, so the captions keep their natural size.
    labels->setColumnStretch(1, 1);
    row->addLayout(labels, 1);

    auto *banner = new QLabel(header);
    banner->setObjectName(QStringLiteral("headerBanner"));
    row->addWidget(banner);

    auto *menuButton = new QToolButton(header);
    menuButton->setObjectName(QStringLiteral("menuTus"));
    menuButton->setIcon(menuIcon());
    menuButton->setIconSize(QSize(32, 32));
    // MenuButtonPopup splits the button into a main part and an arrow. The clicked connection
    // below makes the main part open the menu too, so either part shows it.
    menuButton->setPopupMode(QToolButton::MenuButtonPopup);
    menuButton->setMenu(m_menu);
    connect(menuButton, &QToolButton::clicked, menuButton, &QToolButton::showMenu);
    row->addWidget(menuButton);
    return header;
}

QWidget *MainWindow::buildSearchRow() {
    auto *searchRow = new QWidget(this);
    searchRow->setFixedHeight(35);
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(6, 2, 6, 2);

    auto *icon = new QLabel(searchRow);
    icon->setPixmap(standardIcon(QStyle::SP_FileDialogContentsView).pixmap(20, 20));
    row->addWidget(icon);
    m_searchBox = new QLineEdit(searchRow);
    m_searchBox->setObjectName(QStringLiteral("araedit"));
    QFont font = m_searchBox->font();
    font.setPixelSize(20);
    m_searchBox->setFont(font);
    // The validator and kMaxSearchTextLength both bound what the user can type into the box.
    m_searchBox->setMaximumWidth(420);
    m_searchBox->setValidator(new SearchTextValidator(m_searchBox));
    m_searchBox->setMaxLength(kMaxSearchTextLength);
    row->addWidget(m_searchBox);

    auto *searchButton = new QToolButton(searchRow);
    searchButton->setObjectName(QStringLiteral("searchButton"));
    searchButton->setToolTip(QStringLiteral("Ara"));
    searchButton->setIcon(standardIcon(QStyle::SP_ArrowRight));
    auto *clearButton = new QToolButton(searchRow);
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setToolTip(QStringLiteral("Temizle"));
    clearButton->setIcon(standardIcon(QStyle::SP_DialogResetButton));
    row->addWidget(searchButton);
    row->addWidget(clearButton);
    // The pages are made after this row; the window only says what was asked for.
    connect(searchButton, &QToolButton::clicked, this, [this] { m_host->requestSearch(); });
    connect(clearButton, &QToolButton::clicked, this, [this] { m_host->requestClear(); });
    connect(m_searchBox, &QLineEdit::returnPressed, this, [this] { m_host->requestSearch(); });
    // From here on the window's eventFilter sees the search box's events.
    m_searchBox->installEventFilter(this);
    // F3 and Ctrl+F reach the search box from anywhere in the window.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F3), QKeySequence(QKeySequence::Find)})
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] { m_host->focusSearch(); });

    m_otherCustomer = new QPushButton(QStringLiteral("Başka Cari Seç"), searchRow);
    m_otherCustomer->setObjectName(QStringLiteral("musteritus"));
    // Starts hidden; otherCustomerButton() hands it out to whatever shows it.
    m_otherCustomer->setVisible(false);
    row->addWidget(m_otherCustomer);

    // Each busy image is filed in m_busyImages under its object name. Each of these six names is
    // the one a page table row gives as its busy image.
    for (const char *name : {"stockSearchBusy", "newItemsBusy", "campaignsBusy", "announcementsBusy",
                             "previousOrdersBusy", "statementBusy"}) {
        auto *busy = new BusyIndicator(QSize(28, 27), searchRow);
        busy->setObjectName(QString::fromLatin1(name));
        row->addWidget(busy);
        m_busyImages[busy->objectName()] = busy;
    }
    // The stretch packs everything in the row to the left.
    row->addStretch();
    return searchRow;
}

QWidget *MainWindow::buildLegendRow() {
    // Each entry pairs a stock status number with its caption. The blanks inside the captions are
    // part of the text.
    return makeStatusLegend({{1, " Stok mevcut  "},
                             {6, "  Az var    "},
                             {2, " Telefon Açınız  "},
                             {3, " Yolda  "},
                             {5, " Tedarik Sürecinde "},
                             {4, " Özel Sipariş  "},
                             {0, " Yok  "}},
                            this);
}

// The web site action starts with empty text, and its handler opens whatever URL that text holds,
// so the text must be set before the action is useful. After opening, focus goes back to the
// search box with its text selected.
void MainWindow::buildMenu() {
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("mainMenu"));
    // The mail and password forms come with their own windows; until then they are shown
    // but cannot be chosen.
    QAction *mail = m_menu->addAction(QStringLiteral("Mail Gönder"));
    mail->setObjectName(QStringLiteral("mailAction"));
    mail->setEnabled(false);
    m_menu->addSeparator();
    QAction *password = m_menu->addAction(QStringLiteral("Şifre Değiştirme İsteği"));
    password->setObjectName(QStringLiteral("passwordRequestAction"));
    password->setEnabled(false);
    m_menu->addSeparator();
    m_webSite = m_menu->addAction(QString());
    m_webSite->setObjectName(QStringLiteral("webSitesi"));
    connect(m_webSite, &QAction::triggered, this, [this] {
        QDesktopServices::openUrl(QUrl(m_webSite->text()));
        m_searchBox->selectAll();
        m_searchBox->setFocus();
    });
    m_menu->addSeparator();
    QAction *exit = m_menu->addAction(QStringLiteral("Çıkış"));
    exit->setObjectName(QStringLiteral("exitAction"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    m_menu->addSeparator();
    m_reports = m_menu->addAction(QStringLiteral("Raporlar"));
    m_reports->setObjectName(QStringLiteral("reportsAction"));
    // Starts hidden; reportsAction() hands it out.
    m_reports->setVisible(false);
    connect(m_reports, &QAction::triggered, this, [this] {
        // The reports dialog lives on the stack, runs modally and maximized with today's date, and
        // is destroyed when exec returns.
        ReportsWindow reports(m_calls, m_session, QDate::currentDate(), this);
        reports.setWindowState(Qt::WindowMaximized);
        reports.exec();
    });
}

} // namespace varnel
