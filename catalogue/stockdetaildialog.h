#pragma once

#include <QDialog>

#include <array>
#include <optional>

class QLabel;
class QPushButton;
class QSpinBox;

namespace varnel {

class AmountBox;
struct AppContext;
struct LineFigures;

// The stock detail dialog: the item, its picture, a quantity and the prices, recomputed while
// the user types. The flows that open it fill it and read it back.
class StockDetailDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockDetailDialog(const AppContext &app, QWidget *parent = nullptr);

    // The item's identity in the top panel.
    void setItem(const QString &barcode, const QString &itemName, const QString &finishCode,
                 const QString &brand, const QString &modelLabel);

    QLabel *barcode;
    QLabel *itemName;
    QLabel *finishCode;
    QLabel *brand;
    QLabel *modelLabel;
    QLabel *picture;
    QSpinBox *quantity;
    QLabel *quantityHint; // says why a quantity cannot be sent
    QLabel *priceCaption;
    AmountBox *unitPrice;
    QLabel *discountCaption;
    AmountBox *discountAmountBox;
    AmountBox *priceWithVatBox;
    AmountBox *totalBox;
    QPushButton *addButton;
    QPushButton *cancelButton;

    double vatRate = 0;
    std::array<double, 4> discountRates{}; // the four discount rates in order
    int stockNumber = 0;

    void recompute();
    void showTotalForQuantity();
    // Closes as confirmed when the quantity box holds a quantity that can be sent; otherwise the
    // box stays marked and the dialog stays open.
    void confirm();
    // Puts picture bytes in place of the current picture; bytes that do not decode change
    // nothing. False when they did not decode.
    bool showPicture(const QByteArray &bytes, const char *format = nullptr);
    // Starts the web picture load for stockNumber; runs each time the dialog becomes active.
    void loadWebPicture();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int quantityValue() const;
    std::optional<LineFigures> figures() const;
    void markQuantity();

    const AppContext &m_app;
};

// Fetches the item's picture from the web site in the background: an answer of fewer than
// 1200 bytes, or one that does not decode, leaves the picture as it is.
inline constexpr int kSmallestPicture = 1200;

} // namespace varnel
