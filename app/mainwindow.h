#pragma once

#include "server/connection.h"
#include "server/transferobjects.h"
#include "ordering/basket.h"
#include "widgets/gridcolumn.h"

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace varnel {

class BasketPage;
class BusyIndicator;
class StockListPage;

// The main window: header, search row, the nine tabs, the status legend and the ticker. It
// owns the server connection and the session object that every page shares.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    // Signs in and adapts the window to the user; false when the program is to end.
    bool FormCreate();

    ServerConnection &bagc() { return m_bagc; }
    const TSonucBilgisi &sbilgi() const { return m_sbilgi; }

    QTabWidget *sPageControl1() const { return m_pages; }
    QMenu *Genelmenu() const { return m_menu; }
    QAction *R1() const { return m_raporlar; }
    QPushButton *musteritus() const { return m_musteritus; }
    QLineEdit *araedit() const { return m_araedit; }
    const GridColumns &stockColumns() const;
    StockListPage *stockListPage() const { return m_stockPage; }
    BasketPage *basketPage() const { return m_basketPage; }
    Sepet &sepet() { return m_sepet; }
    QWidget *tab(const QString &name) const;


protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLayout();
    QWidget *buildHeader();
    QWidget *buildSearchRow();
    QWidget *buildLegendRow();
    void buildMenu();
    bool GirisYap();
    void adaptToUserKind(int kind);
    void startupLoads();
    static void AnaBilgiAl(const QPointer<TForm1> &window, const TSonucBilgisi &s);

    ServerConnection m_bagc;
    TSonucBilgisi m_sbilgi;
    int _acilisadet = 0;
    bool _acilisgoruldu = false;
    Sepet m_sepet;
    StockListPage *m_stockPage = nullptr;
    BasketPage *m_basketPage = nullptr;

    QLabel *m_kullanicilbl = nullptr;
    QLabel *m_cariadilbl = nullptr;
    QLabel *m_saticilbl = nullptr;
    QLineEdit *m_araedit = nullptr;
    QPushButton *m_musteritus = nullptr;
    QTabWidget *m_pages = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_raporlar = nullptr;
    QAction *m_webSite = nullptr;

public:
    BusyIndicator *gifstokara = nullptr;
    BusyIndicator *gifyeniler = nullptr;
    BusyIndicator *gifkampanyali = nullptr;
    BusyIndicator *gifduyuru = nullptr;
    BusyIndicator *gifoncekiler = nullptr;
    BusyIndicator *gifekstre = nullptr;
};

} // namespace varnel
