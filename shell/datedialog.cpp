/*
 * Converts dates to the day counts that server methods take, and builds the date dialog from one
 * or two calendar pickers, the second shown only for a range.
 */
#include "datedialog.h"

#include "widgets/typeddateedit.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnel {

double dayCount(const QDate &date) {
    // Computed once; 1899-12-31 gives 1, and 1970-01-01 gives 25569.
    static const qint64 dayZero = QDate(1899, 12, 30).toJulianDay();
    return double(date.toJulianDay() - dayZero);
}

QDateEdit *makeDatePicker(const QDate &today, QWidget *parent) {
    auto *picker = new TypedDateEdit(today, parent);
    picker->setCalendarPopup(true);
    return picker;
}

DateDialog::DateDialog(const QDate &today, bool twoDates, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("tarihsec"));
    setWindowTitle(QStringLiteral("Tarih Seç"));
    setWindowFlag(Qt::Tool);
    auto *layout = new QVBoxLayout(this);
    auto *rows = new QFormLayout;
    m_first = makeDatePicker(today, this);
    m_first->setObjectName(QStringLiteral("firstDate"));
    m_second = makeDatePicker(today, this);
    m_second->setObjectName(QStringLiteral("lastDate"));
    // Both rows carry the same caption, as the window was designed.
    rows->addRow(QStringLiteral("Tarih 1:"), m_first);
    rows->addRow(QStringLiteral("Tarih 1:"), m_second);
    // Row 1 is only hidden, not removed, so second() still returns `today` when twoDates is false.
    rows->setRowVisible(1, twoDates);
    layout->addLayout(rows);
    auto *choose = new QPushButton(QStringLiteral("Seç"), this);
    // As the default button, it also accepts the dialog when Enter is pressed.
    choose->setDefault(true);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(choose, 0, Qt::AlignRight);
    m_first->setFocus();
}

QDate DateDialog::first() const {
    return m_first->date();
}
QDate DateDialog::second() const {
    return m_second->date();
}

} // namespace varnel
