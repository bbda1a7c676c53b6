#pragma once

#include "server/datatable.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace varnel {

// A table as the screens hold it: the rows, whether it is open, the current record (0-based;
// rowCount() means past the last) and a display format per column. The grids format a cell
// with its column's entry of `displayFormats` when it has one (empty or missing = none).
struct DataSet {
    DataTable table;
    bool open = false;
    std::size_t recNo = 0;
    std::vector<QString> displayFormats;
};

// Open and holding at least one row.
bool hasRecords(const DataSet &set);

// Moves to the first row whose SEC column is 1 (past the last when none is, or there is no SEC
// column) and returns true; false, leaving the set alone, when it is not hasRecords.
bool goToFirstMarked(DataSet &set);

// Gives every Float64 column the display format kAmountFormat; other columns keep theirs.
void setAmountFormat(DataSet &set);

} // namespace varnel
