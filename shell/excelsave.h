#pragma once

#include <QString>

class QWidget;

namespace varnel {

class DataGrid;

// "Excel Kaydet": asks for a file name under the "Excel|*.xls*" filter, starting in the
// documents folder with `suggestedName`, and writes the grid there as a workbook. A failure is
// told in a message.
void saveGridToChosenWorkbook(const DataGrid &grid, QWidget *owner, const QString &suggestedName);

} // namespace varnel
