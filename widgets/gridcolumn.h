#pragma once

#include <QString>
#include <QVector>

namespace varnel {

// How a grid column shows its value.
enum class ColumnDisplay { Text, Number, StatusIcon, PictureIcon, NewIcon, CampaignIcon, PriceBlock, CheckBox };

// One column of a read-only grid, as data: the grids are built from a list of these.
struct GridColumn {
    QString field;   // column of the table; empty for a drawn column
    QString caption; // empty: the field name is shown
    int weight = 1;  // share of the width in the weighted layout
    bool shown = true;
    bool offered = true; // may the user show it through the column chooser
    ColumnDisplay display = ColumnDisplay::Text;
    bool centred = false; // text centred instead of left or right
};

using GridColumns = QVector<GridColumn>;

// The columns that show an icon (their text is the tooltip and what filters compare).
bool isIconDisplay(ColumnDisplay display);

// What names a column: its field, or a drawn column's caption; upper case.
QString columnKeyOf(const GridColumn &column);

// Shows (visible and offered) or hides (neither) the column of `field`; false if none has it.
bool setColumnShown(GridColumns &columns, const QString &field, bool shown);
const GridColumn *findColumn(const GridColumns &columns, const QString &field);

} // namespace varnel
