#pragma once

#include "widgets/gridcolumn.h"

#include <QList>

#include <functional>

class QAction;
class QMenu;

namespace varnel {

// The header's context menu of a grid: one checkable entry per offered column (its model column
// as the entry's data), then "Varsayılan Görünüm".
class GridColumnChooser {
  public:
    explicit GridColumnChooser(QMenu *menu) : m_menu(menu) {}

    // Refills the menu for `columns`; `toggled` gets a column the user showed or hid, `reset` the
    // way back to the program's columns. Returns the reset entry.
    QAction *fill(const GridColumns &columns, std::function<void(int column, bool shown)> toggled,
                  std::function<void()> reset);
    QList<QAction *> columnActions() const;
    // Ticks or unticks a column's entry without telling `toggled`.
    void showChecked(int column, bool shown);

  private:
    QMenu *m_menu;
};

} // namespace varnel
