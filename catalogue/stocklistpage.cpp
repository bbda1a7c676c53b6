#include "stocklistpage.h"

#include "searchtext.h"
#include "stockcolumns.h"
#include "core/tablecells.h"

#include "core/formats.h"
#include "shell/messagedialog.h"
#include "shell/pageload.h"
#include "server/servermethods1client.h"
#include "widgets/datagrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace varnel {

namespace {

const QString kBaslik = QStringLiteral("Stok Listesi");
const QString kFiyatBilgisi = QStringLiteral("Fiyat Bilgisi"); // the drawn price block
const char *const kGenisKolonlar[] = {"LISTEFIYAT1", "KAMPFIYAT", "NETFIYAT", "KDVDAHIL"};

// The background part of a search, on the search's own copy of the connection.
bool StokListesiGetir(ServerConnection &connection, const std::string &text,
                      const TSonucBilgisi &bilgi, std::shared_ptr<DataTable> &result) {
    if (!BaglantiAc(connection, 0))
        return true;
    try {
        TServerMethods1Client client(connection);
        result = std::make_shared<DataTable>(client.StokAraGetir(text, bilgi));
        connection.close();
        return false;
    } catch (const std::exception &) {
        return true;
    }
}

} // namespace

StockListPage::StockListPage(Parts parts, QWidget *parent) : QWidget(parent), m_parts(parts) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("cxGrid1"));
    m_grid->setColumns(stockListColumns());
    m_grid->setFooterSummary(QStringLiteral("OEM1"), DataGrid::Summary::Count);
    m_grid->setDefaultRowHeight(40);
    m_grid->setCellPainter(
        kFiyatBilgisi,
        [this](QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) {
            const qint64 row = m_grid->model()->sourceRow(index.row());
            if (!m_stok || row < 0)
                return;
            const auto r = static_cast<std::size_t>(row);
            const QString text =
                fiyatBilgisi(cellNumber(*m_stok, r, "LISTEFIYAT1"), cellNumber(*m_stok, r, "KAMPFIYAT"),
                             cellNumber(*m_stok, r, "NETFIYAT"), cellNumber(*m_stok, r, "KDVDAHIL"));
            painter->save();
            painter->setPen(option.palette.color(QPalette::Text));
            painter->drawText(option.rect.adjusted(10, 0, -10, 0),
                              Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap,
                              QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
            painter->restore();
        });
    layout->addWidget(m_grid);

    m_popstok = new QMenu(this);
    m_popstok->setObjectName(QStringLiteral("popstok"));
    QAction *add = m_popstok->addAction(QStringLiteral("Sepete Ekle"));
    add->setObjectName(QStringLiteral("S2"));
    connect(add, &QAction::triggered, this, [this] {
        if (m_grid->currentSourceRow() >= 0)
            emit sepeteEkle(m_grid->currentSourceRow());
    });
    m_popstok->addSeparator();
    m_popstok->addAction(QStringLiteral("Sipariş Bakiyeleriniz"));
    m_popstok->addSeparator();
    QAction *orders = m_popstok->addAction(QStringLiteral("Siparişleri Göster"));
    orders->setEnabled(false); // the order movements come with the previous-orders page
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_popstok->popup(m_grid->view()->viewport()->mapToGlobal(at)); });
    connect(m_grid, &DataGrid::rowActivated, this, [this](qint64 row) { emit sepeteEkle(row); });

    m_parts.araedit->installEventFilter(this);
}

QString StockListPage::fiyatBilgisi(double liste, double kampanya, double net, double kdvli) {
    QString text = QStringLiteral("Liste Fiyatı: ") + SayiBicimi(liste) + QStringLiteral("\r\n");
    if (kampanya > 0)
        text += QStringLiteral("Kampanyalı Fiyat: ") + SayiBicimi(kampanya) + QStringLiteral("\r\n");
    text += QStringLiteral("NetFiyat: ") + SayiBicimi(net) + QStringLiteral("\r\n");
    text += QStringLiteral("KDV li Fiyat: ") + SayiBicimi(kdvli) + QStringLiteral("\r\n");
    return text;
}

bool StockListPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_parts.araedit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            aramaBaslat();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StockListPage::SpeedButton2Click() {
    if (m_parts.araedit->isEnabled())
        aramaBaslat();
}

void StockListPage::SpeedButton1Click() {
    if (!m_parts.araedit->isEnabled())
        return; // a search is running
    if (m_stok) {
        m_stok.reset();
        m_grid->setTable(std::make_shared<const DataTable>());
        setCaption(kBaslik);
    }
    m_parts.pages->setCurrentWidget(this);
    m_grid->model()->clearColumnFilters();
    m_parts.araedit->clear();
    m_parts.araedit->selectAll();
    m_parts.araedit->setFocus();
}

void StockListPage::aramaBaslat() {
    m_parts.pages->setCurrentWidget(this);
    const QString text = m_parts.araedit->text();
    if (!searchTextLongEnough(text)) {
        MesajGoster(QStringLiteral("Lütfen en az 3 harf giriniz !"), MesajTuru::Uyari,
                    Dugme::Tamam, Odak::Tamam, this);
        return;
    }
    auto result = std::make_shared<std::shared_ptr<DataTable>>();
    auto connection = std::shared_ptr<ServerConnection>(m_parts.bagc->copy());
    const TSonucBilgisi session = *m_parts.sbilgi;
    runPageLoad(
        this,
        PageLoadParts{m_parts.gifstokara, m_parts.araedit,
                      [this] {
                          m_grid->suspendUpdates();
                          m_grid->model()->clearColumnFilters();
                      },
                      [this] { m_grid->resumeUpdates(); }},
        [connection, text = text.toStdString(), session, result] {
            return StokListesiGetir(*connection, text, session, *result);
        },
        [this, result](bool hata) {
            m_parts.araedit->selectAll();
            m_parts.araedit->setFocus();
            if (hata) {
                if (m_stok) {
                    m_stok.reset();
                    m_grid->setTable(std::make_shared<const DataTable>());
                }
                setCaption(kBaslik);
                return;
            }
            m_stok = *result;
            m_grid->setTable(m_stok);
            const int kalan = m_grid->model()->columnOf(QStringLiteral("KALAN"));
            if (kalan >= 0)
                m_grid->model()->sort(kalan, Qt::DescendingOrder);
            setCaption(QStringLiteral("%1=%2").arg(m_stok->rowCount()).arg(kBaslik));
            StokKolonDuzenle(windowWidth());
        });
}

void StockListPage::setCaption(const QString &caption) {
    m_parts.pages->setTabText(m_parts.pages->indexOf(this), caption);
}

int StockListPage::windowWidth() const { return window()->width(); }

void StockListPage::setColumnShown(const QString &field, bool shown) {
    GridColumns columns = m_grid->columns();
    varnel::setColumnShown(columns, field, shown);
    m_grid->setColumns(columns);
}

void StockListPage::hideCampaignColumns() {
    m_campaignHidden = true;
    setColumnShown(QStringLiteral("KAMPFIYAT"), false);
    setColumnShown(QStringLiteral("K"), false);
}

void StockListPage::StokKolonDuzenle(int width) {
    if (!m_parts.araedit->isEnabled())
        return; // not while a search runs
    m_grid->suspendUpdates();
    const bool wide = width > DataGrid::kWideWindow;
    for (const char *field : kGenisKolonlar)
        if (!(m_campaignHidden && std::string_view(field) == "KAMPFIYAT"))
            m_grid->setColumnVisible(QString::fromLatin1(field), wide);
    m_grid->setColumnVisible(kFiyatBilgisi, !wide);
    m_grid->setDefaultRowHeight(wide ? 60 : 100);
    m_grid->applyWeightedLayout(width);
    if (!wide) {
        const struct {
            const char *field;
            int width;
        } fixed[] = {{"OEM1", 80}, {"OEM2", 70}, {"OEM3", 70}, {"OZELKOD", 60}};
        for (const auto &f : fixed) {
            const int column = m_grid->model()->columnOf(QString::fromLatin1(f.field));
            if (column >= 0)
                m_grid->view()->setColumnWidth(column, f.width);
        }
        const int block = m_grid->columnOfKey(kFiyatBilgisi);
        if (block >= 0)
            m_grid->view()->setColumnWidth(
                block, 150 - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    m_grid->resumeUpdates();
}

} // namespace varnel
