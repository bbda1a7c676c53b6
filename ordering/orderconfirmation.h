#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace varnel {

// What the order confirmation lists, one line each.
struct SiparisOzeti {
    QString kullanici;
    QString cari;
    QString teslim;
    QString kargoTuru;
    QString tutar; // the "Genel Toplam:" text as shown
    QString kargo;
    QString aciklama;
};

// The seven lines of the confirmation, labels padded so that a fixed-pitch font puts every
// colon in one column; "\r\n" between lines, none after the last.
QString siparisOzetiYazisi(const SiparisOzeti &ozet);

// "Sipariş Onay": the summary and the question; "Evet" accepts, "Hayır" rejects.
class TONAYSIP : public QDialog {
    Q_OBJECT
public:
    TONAYSIP(const SiparisOzeti &ozet, QWidget *parent = nullptr);

    QLabel *Label2 = nullptr;
    QPushButton *evet = nullptr;
    QPushButton *hayir = nullptr;
};

} // namespace varnel
