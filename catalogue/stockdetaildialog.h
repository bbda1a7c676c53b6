#pragma once

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QSpinBox;

namespace varnel {

class AmountBox;

// The stock detail dialog: the item, its picture, a quantity and the prices, recomputed while
// the user types. The flows that open it fill it and read it back.
class Tstokayarinti : public QDialog {
    Q_OBJECT
public:
    explicit Tstokayarinti(QWidget *parent = nullptr);

    // The item's identity in the top panel.
    void setItem(const QString &barkod, const QString &adi, const QString &finishkod,
                 const QString &marka, const QString &model);

    QLabel *barkod;
    QLabel *adi;
    QLabel *finishkod;
    QLabel *marka;
    QLabel *model;
    QLabel *Image1;
    QSpinBox *adet;
    QLabel *Label2;
    AmountBox *birimfiyat;
    QLabel *indirimoran;
    AmountBox *indtutar;
    AmountBox *kdvdahiltutar;
    AmountBox *geneltutar;
    QPushButton *ParcaliTus1;
    QPushButton *ParcaliTus2;

    double kdvlifiyat = 0;
    double kdvoran = 0;
    std::array<double, 4> ind{}; // ind1 … ind4
    int _stokno = 0;

    void Hesapla();
    void TutarYaz();
    // Puts picture bytes in place of the current picture; bytes that do not decode change
    // nothing. False when they did not decode.
    bool resmiYukle(const QByteArray &bytes, const char *format = nullptr);
    // Starts the web picture load for _stokno; runs each time the dialog becomes active.
    void ResimGoster();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int miktar() const;
};

// Fetches the item's picture from the web site in the background: an answer of fewer than
// 1200 bytes, or one that does not decode, leaves the picture as it is.
inline constexpr int kEnKucukResim = 1200;

} // namespace varnel
