#pragma once

#include "widgets/gridcolumn.h"

namespace varnel {

// The previous orders list: one row per order.
GridColumns previousOrderColumns();
// The lines of one order: the basket's columns without the mark and the status, with what was
// delivered and what is left.
GridColumns orderLineColumns();
// The balance lines: the order lines' columns with the first price, the wholesaler's stock
// and the stock status.
GridColumns balanceColumns();
// The order movements: the balance columns with the first discount rate in place of the
// discount text.
GridColumns movementColumns();

// Every grid of order lines counts its lines and sums the quantity and the balance left.
class DataGrid;
void addOrderLineFooter(DataGrid &grid);

} // namespace varnel
