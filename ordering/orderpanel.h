#pragma once

#include "server/datatable.h"

#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace varnel {

class Sepet;
class ServerConnection;
struct TSonucBilgisi;

// The order part of the basket tab: delivery kind, cargo kind, cargo company, the note and
// "Gönder". The server turns the basket's marked lines into the order; no lines are sent.
class OrderPanel : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        ServerConnection *bagc;
        const TSonucBilgisi *sbilgi;
        Sepet *sepet;
        std::function<QString()> genelToplam; // the "Genel Toplam:" text as shown
    };
    OrderPanel(Parts parts, QWidget *parent = nullptr);

    QGroupBox *teslimbox() const { return m_teslimbox; }
    QGroupBox *boxkargo() const { return m_boxkargo; }
    QComboBox *kargocombo() const { return m_kargocombo; }
    QLabel *uyarikargo() const { return m_uyarikargo; }
    QPlainTextEdit *aciklamagir() const { return m_aciklamagir; }
    QPushButton *gonder() const { return m_gonder; }
    // The entries of a choice group, in order, and the chosen one (-1: none).
    QStringList teslimEntries() const;
    QStringList kargoEntries() const;
    int teslimIndex() const;
    int kargoIndex() const;
    void chooseTeslim(int index);
    void chooseKargo(int index); // as a click: loads the companies

    void TeslimKargoDoldur();
    void Button1Click(); // "Gönder"

private:
    struct Choice {
        QGroupBox *box;
        QButtonGroup *buttons;
        std::vector<int> ids;
    };
    void fill(Choice &choice, const DataTable &rows);
    QStringList entries(const Choice &choice) const;
    int index(const Choice &choice) const;
    void boxkargoClick();
    void KargolarDoldur(int kargoTuru);
    void kargocomboChange();
    bool SiparisGonder(int kargo, int kargoTuru, int teslim);

    Parts m_parts;
    QGroupBox *m_teslimbox;
    QGroupBox *m_boxkargo;
    Choice m_teslim;
    Choice m_kargoTuru;
    QComboBox *m_kargocombo;
    QLabel *m_uyarikargo;
    QPlainTextEdit *m_aciklamagir;
    QPushButton *m_gonder;
    DataTable m_kargo; // the companies of the chosen cargo kind
};

} // namespace varnel
