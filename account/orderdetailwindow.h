#pragma once

#include "server/datatable.h"
#include "server/transferobjects.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>

namespace varnel {

class DataGrid;
class OrderFooterPanel;
class ServerCalls;

// "Sipariş Ayrıntısı": the lines of one order with their totals and the order's footer
// details. Modal, made for one order.
class OrderDetailWindow : public QDialog {
    Q_OBJECT
  public:
    explicit OrderDetailWindow(QWidget *parent = nullptr);

    // Loads order `order` of customer `customer` in the background: the lines and the footer
    // details, shown together once both are read. A failed load closes the window and is told.
    void load(const ServerCalls &calls, std::int32_t customer, std::int32_t order);
    // What the window shows; `details` empty: the server showed no footer.
    void showOrder(std::shared_ptr<const DataTable> lines,
                   const std::optional<TSiparisDipAyrinti> &details);

    // Opens the window for `order` over `parent`, modally.
    static void open(const ServerCalls &calls, std::int32_t customer, std::int32_t order,
                     QWidget *parent);

    DataGrid *grid() const { return m_grid; }
    OrderFooterPanel *footer() const { return m_footer; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    DataGrid *m_grid;
    OrderFooterPanel *m_footer;
};

// Places a window of the account pages: 50 pixels in from the left and the top of `parent`'s
// screen, 100 narrower and 150 lower than the screen.
void placeOnScreen(QWidget *window, QWidget *parent);

} // namespace varnel
