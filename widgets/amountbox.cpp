#include "amountbox.h"

#include "core/formats.h"

#include <QLocale>

namespace varnel {

bool parseAmount(const QString &text, double &value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    value = QLocale(QLocale::Turkish, QLocale::Turkey).toDouble(t, &ok);
    if (ok)
        return true;
    // A point as the decimal separator, as typed on a numeric keypad.
    if (!t.contains(QLatin1Char(',')) && t.count(QLatin1Char('.')) == 1) {
        value = QLocale::c().toDouble(t, &ok);
        return ok;
    }
    return false;
}

AmountBox::AmountBox(QWidget *parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setEditable(false);
    setValue(0);
    connect(this, &QLineEdit::textEdited, this, [this] { m_exact.reset(); });
}

double AmountBox::value() const {
    if (m_exact)
        return *m_exact;
    double v = 0;
    return parseAmount(text(), v) ? v : 0.0;
}

void AmountBox::setValue(double value) {
    m_exact = value;
    setText(formatAmount(value));
}

void AmountBox::clear() {
    m_exact.reset();
    QLineEdit::clear();
}

void AmountBox::setEditable(bool editable) {
    setReadOnly(!editable);
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void AmountBox::focusOutEvent(QFocusEvent *event) {
    // Show what was typed in the amount format once the user leaves the box.
    if (!isReadOnly() && !m_exact)
        setValue(value());
    QLineEdit::focusOutEvent(event);
}

} // namespace varnel
