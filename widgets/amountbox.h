#pragma once

#include <QLineEdit>

#include <optional>

namespace varnel {

// A box for an amount, shown as "#,###,##0.00" with Turkish separators. Read-only unless
// made editable. The value set is kept exactly (a price of 12.3456 is shown as 12,35 and read
// back as 12.3456) until the user edits the text, which is then read in the Turkish number
// format; a cleared box reads 0.
class AmountBox : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountBox(QWidget *parent = nullptr);

    double value() const;
    void setValue(double value);
    void clear();
    void setEditable(bool editable);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::optional<double> m_exact;
};

// "1.234,56", "1234,56" or "1234.56" → 1234.56; false when the text is no number.
bool parseAmount(const QString &text, double &value);

} // namespace varnel
