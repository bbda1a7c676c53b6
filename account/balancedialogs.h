#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace varnel {

// What the balance dialogs show of one balance line.
struct BalanceLine {
    QString barcode, description, finishCode, brand, model;
    double ordered = 0;   // MIKTAR
    double delivered = 0; // TESLIMEDILEN
    double remaining = 0; // KALAN
    QString stock;        // ELDEKI, the wholesaler's stock as text
};

// "Bakiye Değiştir": the line, and the new balance from 1 to 1000.
class BalanceChangeDialog : public QDialog {
    Q_OBJECT
public:
    // `showStock`: "Elimizde:" is for salespeople only.
    BalanceChangeDialog(const BalanceLine &line, bool showStock, QWidget *parent = nullptr);

    int newBalance() const;
    QSpinBox *balanceBox() const { return m_balance; }
    QLabel *field(const QString &name) const; // "barkod", "adi", …, "elimizde", "eskibakiye"
    QPushButton *changeButton() const { return m_change; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QSpinBox *m_balance;
    QPushButton *m_change;
};

// "Fiyat Değiştir": a new unit price and first discount rate, with the net and VAT-inclusive
// price they give.
class PriceChangeDialog : public QDialog {
    Q_OBJECT
public:
    PriceChangeDialog(double price, double rate, QWidget *parent = nullptr);

    double price() const;
    double rate() const;
    QDoubleSpinBox *priceBox() const { return m_price; }
    QDoubleSpinBox *rateBox() const { return m_rate; }
    QLabel *netLabel() const { return m_net; }
    QLabel *withVatLabel() const { return m_withVat; }
    QPushButton *changeButton() const { return m_change; }

private:
    void recompute();

    QDoubleSpinBox *m_price;
    QDoubleSpinBox *m_rate;
    QLabel *m_net;
    QLabel *m_withVat;
    QPushButton *m_change;
};

} // namespace varnel
