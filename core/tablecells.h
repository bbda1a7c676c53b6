#pragma once

#include "server/datatable.h"

#include <QString>

namespace varnel {

// Cell readers by column name that take a missing column or a null cell as 0 or empty text,
// as the grids show them.
inline double cellNumber(const DataTable &t, std::size_t row, const char *field) {
    const auto c = t.columnIndex(field);
    return c && !t.isNull(row, *c) ? t.number(row, *c) : 0.0;
}

inline QString cellText(const DataTable &t, std::size_t row, const char *field) {
    const auto c = t.columnIndex(field);
    if (!c || t.isNull(row, *c))
        return QString();
    if (t.column(*c).type == ColumnType::String)
        return QString::fromStdString(t.text(row, *c));
    return QString::number(t.number(row, *c));
}

} // namespace varnel
