#pragma once

class QAbstractItemDelegate;

namespace varnel {

class DataGrid;

// The cells of a DataGrid: the house row colours whatever the style, icon columns as their icon
// alone, check boxes to read, drawn columns through the grid's painters, and a tooltip for a
// text cut short.
QAbstractItemDelegate *makeGridDelegate(DataGrid *grid);

} // namespace varnel
