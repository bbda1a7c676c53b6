#pragma once

#include "server/transferobjects.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace varnel {

class BusyIndicator;
class TotalsBox;
struct LineTotals;

// The lower panel of the order detail and the balance windows: the group "Sipariş Bilgileri",
// the two messages, the "Tutar" box and the buttons "Kapat" and "Excel Kaydet".
class OrderFooterPanel : public QWidget {
    Q_OBJECT
  public:
    explicit OrderFooterPanel(QWidget *parent = nullptr);

    // Writes the order's footer details; none (an order the server does not show) leaves
    // every label and message empty. With `salespersonNote` a note that is not only blanks is
    // appended to the receiver's message.
    void showDetails(const std::optional<TSiparisDipAyrinti> &details, bool salespersonNote);
    // All five rows stay shown; the grand total keeps two digits before the separator.
    void showTotals(const LineTotals &totals);

    QLabel *detailLabel(const QString &name) const; // "_sipdurun", "_teslimcinsi", …
    QPlainTextEdit *yourMessage() const { return m_yours; }
    QPlainTextEdit *receiverMessage() const { return m_receivers; }
    TotalsBox *totals() const { return m_totals; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *excelButton() const { return m_excel; }
    // Runs under the buttons while the window's lines load.
    BusyIndicator *busy() const { return m_busy; }

  private:
    QLabel *m_status, *m_delivery, *m_cargoKind, *m_cargo, *m_placedBy;
    QPlainTextEdit *m_yours;
    QPlainTextEdit *m_receivers;
    TotalsBox *m_totals;
    QPushButton *m_close;
    QPushButton *m_excel;
    BusyIndicator *m_busy;
};

} // namespace varnel
