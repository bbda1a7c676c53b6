#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace varnel {

// What a user changed in a grid's columns, by column key (a field, or a drawn column's
// caption, upper case): their order, which offered columns are shown, and widths dragged by
// hand. Whatever is not named here stays as the program sets it.
struct GridUserLayout {
    QStringList order;           // every column, in the order shown
    QHash<QString, bool> shown;  // offered columns the user showed or hid
    QHash<QString, int> widths;  // pixels

    bool isEmpty() const { return order.isEmpty() && shown.isEmpty() && widths.isEmpty(); }
};

// One group per grid and user in an INI file of the settings folder. An unreadable or
// damaged group reads as no changes; widths outside 8..4000 pixels are dropped.
GridUserLayout readGridLayout(const QString &file, const QString &group);
// False when the file could not be written; the grid goes on with what it shows.
bool writeGridLayout(const QString &file, const QString &group, const GridUserLayout &layout);
bool forgetGridLayout(const QString &file, const QString &group);

} // namespace varnel
