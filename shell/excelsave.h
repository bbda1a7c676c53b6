#pragma once

#include <QString>

class QWidget;

namespace varnel {

class DataGrid;

// "Excel Kaydet": asks where to write `grid` (the save dialog with the "Excel|*.xls*" filter,
// starting in the documents folder with `suggestedName`), asks before replacing a workbook,
// writes it and tells a failure in a "Hata" message.
void saveGridToChosenFile(const DataGrid &grid, const QString &suggestedName, QWidget *owner);

} // namespace varnel
