#pragma once

#include <QString>

namespace varnel {

class DataGrid;

// The name to write for what the user confirmed under the "Excel|*.xls*" filter: the workbook
// is OOXML, and one named .xls makes spreadsheet programs warn or refuse to open it.
QString xlsxFileName(const QString &chosen);

// Writes the grid as the user sees it to one worksheet: its shown columns in header order with
// their captions, then every shown row in the shown order. Cells hold values, not display text:
// numbers and dates stay numbers, an icon column its status code, a mark its 0 or 1; drawn
// columns without a field are left out.
// The file appears only when complete; throws std::runtime_error naming `path` when it cannot
// be written.
void saveGridAsXlsx(const DataGrid &grid, const QString &path);

} // namespace varnel
