#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace varnel {

class DataGridModel;

// Runs a change to the filters, keeping the grid's current row where it can.
using FilterChange = std::function<void(const std::function<void()> &change)>;

// The popup of a column's filter arrow: "(Tümü)" and the column's values (at most
// DataGridModel::kDistinctCap), checkable. Unticking a value filters it out; ticking every value
// again, or "(Tümü)", clears the column's filter.
QMenu *makeFilterMenu(DataGridModel *model, int column, QWidget *parent, FilterChange apply);

} // namespace varnel
