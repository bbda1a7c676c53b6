#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;

namespace varnel {

// A date as the server methods take it: days since 1899-12-30 (a valid date; a range's second
// date stands for its whole day on the server).
double dayCount(const QDate &date);

// A date picker with a calendar, showing `today`.
QDateEdit *makeDatePicker(const QDate &today, QWidget *parent);

// "Tarih Seç": one or two dates, both starting at `today`, closed with "Seç".
class DateDialog : public QDialog {
    Q_OBJECT
  public:
    DateDialog(const QDate &today, bool twoDates, QWidget *parent = nullptr);

    QDate first() const;
    QDate second() const;
    QDateEdit *firstPicker() const { return m_first; }
    QDateEdit *secondPicker() const { return m_second; }

  private:
    QDateEdit *m_first;
    QDateEdit *m_second;
};

} // namespace varnel
