#pragma once

#include "shell/pdfdownload.h"

#include <QDate>
#include <QDialog>

#include <cstdint>

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace varnel {

class BusyIndicator;
class DataGrid;
class ServerCalls;
struct TSonucBilgisi;

// "Raporlar" (salespeople): the orders received, grouped by salesperson, and the stock sold over
// a date range, as the server computes them.
class ReportsWindow : public QDialog {
    Q_OBJECT
  public:
    ReportsWindow(const ServerCalls &calls, const TSonucBilgisi &session, const QDate &today,
                  QWidget *parent = nullptr);

    QDateEdit *firstDate() const { return m_first; }
    QDateEdit *secondDate() const { return m_second; }
    QPushButton *showButton() const { return m_show; }
    QTabWidget *tabs() const { return m_tabs; }
    DataGrid *ordersGrid() const { return m_orders; }
    DataGrid *stockGrid() const { return m_stock; }

    // "Göster": the active tab's report for the chosen dates, read in the background behind the
    // busy image ("Göster" and the tabs off meanwhile; the window can be closed). A failure is
    // told and leaves that tab empty, so that no earlier range's rows stand as its answer.
    void showReport();

  private:
    const ServerCalls &m_calls;
    const TSonucBilgisi &m_session;
    QDateEdit *m_first;
    QDateEdit *m_second;
    QPushButton *m_show;
    QTabWidget *m_tabs;
    DataGrid *m_orders;
    DataGrid *m_stock;
    BusyIndicator *m_busy;
};

// A report the server renders, by its number (the customer selection's report menu): saved as
// reportFileName(report, customer) and opened. `session`'s user is sent as the requester.
void openServerReport(const ServerCalls &calls, QWidget *owner, PageLoadParts parts,
                      const TSonucBilgisi &session, std::int32_t report, std::int32_t customer,
                      const QString &salesperson, const QDate &first, const QDate &second,
                      const QString &folder = documentsFolder(), PdfDone done = {});

} // namespace varnel
