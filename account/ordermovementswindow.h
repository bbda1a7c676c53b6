#pragma once

#include "core/userkind.h"
#include "server/datatable.h"

#include <QDialog>

#include <cstdint>
#include <memory>

namespace varnel {

class BusyIndicator;
class DataGrid;
class ServerCalls;
struct TSonucBilgisi;

// "Sipariş Hareketleri": every order line of the customer, or of one part. Modal, made for
// one part number (0: all parts).
class OrderMovementsWindow : public QDialog {
    Q_OBJECT
  public:
    explicit OrderMovementsWindow(QWidget *parent = nullptr);

    // Salespeople (kinds 1 and 2) see the wholesaler's stock; kind 3 sees no status.
    void applyUserKind(UserKind kind);
    // Loads the lines of `part` (0: all) of `customer` in the background; a failed load closes
    // the window and is told.
    void load(const ServerCalls &calls, std::int32_t customer, std::int32_t part);
    void showLines(std::shared_ptr<const DataTable> lines);

    // Opens the window for the signed-in user's customer and `part`, modally.
    static void open(const ServerCalls &calls, const TSonucBilgisi &session, std::int32_t part,
                     QWidget *parent);

    DataGrid *grid() const { return m_grid; }

  protected:
    void resizeEvent(QResizeEvent *event) override;

  private:
    DataGrid *m_grid;
    BusyIndicator *m_busy;
};

} // namespace varnel
