/*
 * Lookups over a GridColumns list; field matches ignore case and stop at the first matching
 * column.
 */
#include "gridcolumn.h"

namespace varnel {

bool isIconDisplay(ColumnDisplay display) {
    return display == ColumnDisplay::StatusIcon || display == ColumnDisplay::PictureIcon ||
           display == ColumnDisplay::NewIcon || display == ColumnDisplay::CampaignIcon;
}

QString columnKeyOf(const GridColumn &column) {
    // A drawn column has no field, so its caption names it.
    return (column.field.isEmpty() ? column.caption : column.field).toUpper();
}

bool setColumnShown(GridColumns &columns, const QString &field, bool shown) {
    for (GridColumn &column : columns) {
        if (column.field.compare(field, Qt::CaseInsensitive) == 0) {
            column.shown = shown;
            // Shown and offered move together, so a hidden column also drops out of the column
            // chooser.
            column.offered = shown;
            return true;
        }
    }
    return false;
}

const GridColumn *findColumn(const GridColumns &columns, const QString &field) {
    for (const GridColumn &column : columns)
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

} // namespace varnel
