#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;

namespace varnel {

class BusyIndicator;
class DataGrid;
class DataTable;
class TotalsBox;
class ServerCalls;
struct TSonucBilgisi;

// "Evrak Ayrıntısı": an invoice's lines, its header facts and its totals.
class InvoiceWindow : public QDialog {
    Q_OBJECT
  public:
    InvoiceWindow(const ServerCalls &calls, const TSonucBilgisi &session,
                  QWidget *parent = nullptr);

    // Reads the lines and the totals of invoice `id` in the background; a failed read closes the
    // window and is told.
    void load(std::int32_t id);

    DataGrid *grid() const { return m_grid; }
    // A header value by its object name: "_evrakcinsi", "_saticiadi", "_tarih", "_evrakno",
    // "_vadegun".
    QLabel *valueLabel(const QString &name) const;
    TotalsBox *totals() const { return m_totals; }
    QPushButton *excelButton() const { return m_excel; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    void showFacts();

    const ServerCalls &m_calls;
    const TSonucBilgisi &m_session;
    DataGrid *m_grid;
    TotalsBox *m_totals;
    QPushButton *m_excel;
    BusyIndicator *m_busy;
    std::shared_ptr<const DataTable> m_footer;
};

} // namespace varnel
