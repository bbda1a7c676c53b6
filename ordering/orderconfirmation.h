#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace varnel {

// What the order confirmation lists, one line each.
struct OrderSummary {
    QString user;
    QString customer;
    QString delivery;
    QString cargoKind;
    QString amount; // the "Genel Toplam:" text as shown
    QString company;
    QString note;
};

// The seven lines of the confirmation, labels padded so that a fixed-pitch font puts every
// colon in one column; "\r\n" between lines, none after the last.
QString orderSummaryText(const OrderSummary &summary);

// "Sipariş Onay": the summary and the question; "Evet" accepts, "Hayır" rejects.
class OrderConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    OrderConfirmationDialog(const OrderSummary &summary, QWidget *parent = nullptr);

    QLabel *summaryLabel = nullptr;
    QPushButton *yesButton = nullptr;
    QPushButton *noButton = nullptr;
};

} // namespace varnel
