#pragma once

#include <QDialog>

#include <cstdint>

class QPushButton;

namespace varnel {

class BusyIndicator;
class DataGrid;
class ServerCalls;

// "Evrak Ayrıntı": a collection's or payment's rows, and the receipt of its virtual-POS card
// payment when it has one.
class CollectionWindow : public QDialog {
    Q_OBJECT
  public:
    CollectionWindow(const ServerCalls &calls, QWidget *parent = nullptr);

    // Reads document `id`'s rows and its virtual-POS serial in the background; a failed read
    // closes the window and is told.
    void load(std::int32_t id);

    DataGrid *grid() const { return m_grid; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *excelButton() const { return m_excel; }
    std::int32_t serial() const { return m_serial; }

    // "PDF Al": the receipt downloaded in the background into the documents folder and opened.
    void downloadReceipt();

  private:
    const ServerCalls &m_calls;
    DataGrid *m_grid;
    QPushButton *m_pdf;
    QPushButton *m_excel;
    BusyIndicator *m_busy;
    std::int32_t m_serial = 0;
};

} // namespace varnel
