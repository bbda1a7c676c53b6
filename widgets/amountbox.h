#pragma once

#include <QLineEdit>

namespace varnel {

// A box for an amount, shown as "#,###,##0.00" with Turkish separators. Read-only unless
// made editable; an edited text is read back in the Turkish number format.
class AmountBox : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountBox(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    void setEditable(bool editable);

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

// "1.234,56", "1234,56" or "1234.56" → 1234.56; false when the text is no number.
bool parseAmount(const QString &text, double &value);

} // namespace varnel
