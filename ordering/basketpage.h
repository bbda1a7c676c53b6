#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace varnel {

class DataGrid;
class OrderPanel;
class Sepet;
class ServerConnection;
struct SepetToplami;
struct TSonucBilgisi;

// The basket tab "Sepet": the server basket as last loaded, the marks of the lines to order
// with their totals, line changes and deletions, the spreadsheet export, the overdue warning
// and, below, the order panel.
class BasketPage : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        QTabWidget *pages; // this page is its tab "ssepet"
        QLineEdit *araedit;
        ServerConnection *bagc;
        const TSonucBilgisi *sbilgi;
        Sepet *sepet;
    };
    BasketPage(Parts parts, QWidget *parent = nullptr);

    DataGrid *grid() const { return m_grid; }
    QMenu *PopupMenu1() const { return m_popup; }
    OrderPanel *orderPanel() const { return m_order; }
    QLabel *lbluyarbakiye() const { return m_lbluyarbakiye; }
    QPushButton *hepsiniSec() const { return m_hepsiniSec; }
    QPushButton *secimleriKaldir() const { return m_secimleriKaldir; }
    QPushButton *excelKaydet() const { return m_excelKaydet; }
    // The value label of a totals row: "aratoplaml", "indiriml", "nettutarl", "vergil",
    // "geneltoplaml".
    QLabel *totalLabel(const QString &name) const;

    void ssepetShow();
    void SepetGetir();
    void SepetToplamHesapla();
    // Writes one line's mark to the server; false when it did not get there (said already).
    bool SecimGuncelle(std::int32_t sirano, int secim);
    void Deitir1Click();   // "Satır Değiştir", and a double-click on a row
    void Button4Click();   // "Hepsini Seç"
    void Button5Click();   // "Seçimleri Kaldır"
    void SatrSil1Click();  // "Satır Sil"
    void HepsiniSil1Click(); // "Hepsini Sil"
    void Button2Click();   // "Excel Kaydet"
    void CariBakiyeUyariBak();
    void KolonGenislikAyarla();
    // The user-kind rules: shown means visible and offered in the column chooser.
    void setColumnShown(const QString &field, bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Yazim { Yazildi, BaglantiYok, Hata };
    Yazim secimYaz(std::int32_t sirano, int secim, bool mesaj) const;
    void hepsiniIsaretle(int secim);
    void sepetYuklendi();
    void showTotals(const SepetToplami &t);
    QWidget *buildSelectionBar();
    QWidget *buildTotalsBox();
    std::int32_t sirano(std::size_t row) const;

    Parts m_parts;
    DataGrid *m_grid;
    QMenu *m_popup;
    OrderPanel *m_order;
    QLabel *m_lbluyarbakiye = nullptr;
    QPushButton *m_hepsiniSec = nullptr;
    QPushButton *m_secimleriKaldir = nullptr;
    QPushButton *m_excelKaydet = nullptr;
    struct TotalRow {
        QLabel *caption;
        QLabel *value;
    };
    TotalRow m_toplam, m_indirim, m_ara, m_vergi, m_genel;
};

} // namespace varnel
