#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace varnel {

class DataGrid;

// The footer of a DataGrid: the summaries in `texts` (by model column) drawn under their
// columns, following the header's sections as they move, resize and scroll.
QWidget *makeGridFooter(DataGrid *grid, const QHash<int, QString> *texts);

} // namespace varnel
