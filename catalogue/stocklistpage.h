#pragma once

#include "server/datatable.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QTabWidget;

namespace varnel {

class BusyIndicator;
class DataGrid;
class ServerConnection;
struct TSonucBilgisi;

// The stock list tab: the search typed into the main window's search box, its result in the
// shared grid with the status icons and the price block, and the add-to-basket entry points.
class StockListPage : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QTabWidget *pages;        // sPageControl1; this page is its tab "sstoklistesi"
        QLineEdit *araedit;       // the search box
        BusyIndicator *gifstokara;
        ServerConnection *bagc;
        const TSonucBilgisi *sbilgi;
    };
    StockListPage(Parts parts, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QMenu *popstok() const { return m_popstok; }
    const std::shared_ptr<const DataTable> &stok() const { return m_stok; }

    void SpeedButton2Click(); // "Ara"
    void SpeedButton1Click(); // "Temizle"
    // The column layout for a main window of `windowWidth` pixels.
    void StokKolonDuzenle(int windowWidth);
    // The user-kind rules of the main window, applied to this page's columns: shown means
    // visible and offered in the column chooser, hidden neither.
    void setColumnShown(const QString &field, bool shown);
    // Campaign price and flag hidden, also in the wide layout.
    void hideCampaignColumns();

    // Lines of the price block for one row; "\r\n" ends each.
    static QString fiyatBilgisi(double liste, double kampanya, double net, double kdvli);

signals:
    // The user asked to put the focused item into the basket (double-click, "Sepete Ekle").
    void sepeteEkle(qint64 tableRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void aramaBaslat();
    void setCaption(const QString &caption);
    int windowWidth() const;

    Parts m_parts;
    DataGrid *m_grid;
    QMenu *m_popstok;
    std::shared_ptr<const DataTable> m_stok;
    bool m_campaignHidden = false;
};

} // namespace varnel
